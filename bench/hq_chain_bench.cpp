// A chain's day at head office: ZELKO_BENCH_CHAIN_BRANCHES branches (50)
// each send a day of 200 five-line sales, 2 cash-ups and 20 lay-buy
// payments at once, each over its own link with a round trip of 50 ms, to
// one head-office server (argument 0: a database on the test server) or to
// a three-node Galera cluster (argument 1: scripts/galera.sh on
// 127.0.0.151-153, the branches spread over the nodes). Reported: documents
// per second at head office, the runs head office refused (a deadlock or
// a conflict that retries did not get through) and head office's servers'
// processor time per document. The branches' own databases are on a server
// of their own (127.0.0.160) at the lowest share of this machine. Its floor: the same rows
// inserted by the bare client library with the same concurrency (one
// transaction a document: its header, lines and branch stock; a cash-up and
// its documents' numbers; a payment), through the same links.
// BM_ScanToLine_DuringChainIngest (pos_bench) is the till at head office's
// server while the day arrives.

#include "BenchDb.h"
#include "core/SettingsFile.h"
#include "core/UserAction.h"
#include "hq/HqLink.h"
#include "hq/SendToHq.h"
#include "support/Relay.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <benchmark/benchmark.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelko::bench {

namespace {

constexpr int kSales = 200, kLines = 5, kCashUps = 2, kPayments = 20, kCodes = 50, kDelayMs = 25;

int branches() {
    return Size("ZELKO_BENCH_CHAIN_BRANCHES", 50);
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

QString hqDatabase() {
    return DatabaseName(u"chainhq"_s);
}

QString branchDatabase(int b) {
    return DatabaseName(u"chain"_s + QString::number(b));
}

// The branches' own databases live on a server of their own at the lowest
// priority, as if on machines of their own: head office's server, where
// the till of BM_ScanToLine_DuringChainIngest works, does only head
// office's part of the day.
QString branchHost() {
    static const QString host = [] {
        const QString address = u"127.0.0.160"_s;
        qputenv("ZELKO_DB_SCRATCH", "1");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"nice"_s, {u"-n"_s, u"19"_s, u"bash"_s, QStringLiteral(ZELKO_SOURCE_DIR) + u"/scripts/db.sh"_s,
                            u"start"_s, u"--addr"_s, address, u"--datadir"_s,
                            scratch().filePath(u"branches"_s), u"--fast"_s});
        p.waitForFinished(600000);
        if (p.exitCode() != 0) qFatal("db.sh start: %s", p.readAll().constData());
        // The server runs in a session of its own: where the kernel shares
        // the processors between sessions first, the session's own share is
        // lowered too.
        QFile pid(scratch().filePath(u"branches/mysqld.pid"_s));
        if (pid.open(QIODevice::ReadOnly)) {
            QFile group(u"/proc/%1/autogroup"_s.arg(QString::fromLatin1(pid.readAll().trimmed())));
            if (group.open(QIODevice::WriteOnly)) group.write("19");
        }
        // Stopped when the benchmarks end, however far they got.
        static struct Stop {
            QString address;
            ~Stop() {
                QProcess stop;
                stop.start(u"bash"_s, {QStringLiteral(ZELKO_SOURCE_DIR) + u"/scripts/db.sh"_s, u"stop"_s,
                                       u"--addr"_s, address, u"--datadir"_s, scratch().filePath(u"branches"_s)});
                stop.waitForFinished(600000);
            }
        } stop{address};
        return address;
    }();
    return host;
}

void execAtBranch(const QString& db, const QString& sql) {
    test::ExecOnHost(branchHost(), db, sql);
}

// The branches' own databases, each with its day, made once per process.
void makeBranches() {
    static bool made = false;
    if (made) return;
    for (int b = 1; b <= branches(); ++b) {
        const QString db = branchDatabase(b);
        test::CreateFreshDatabaseOn(branchHost(), db);
        QStringList heads, lines, items, cashUps, payments;
        for (int i = 1; i <= kSales; ++i)
            heads.append(u"(%1, %1, %2, 'anna', 'Close', %3, 28.50, 'Customer %1', 20261213, '')"_s.arg(i).arg(b).arg(
                1 + i % kCashUps));
        execAtBranch(db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvBy, InvClose, CUSet, InvTotal, "
                         "ClientName, InvDate, ShiftSet) values "_s +
                             heads.join(u','));
        for (int i = 1; i <= kSales; ++i)
            for (int l = 0; l < kLines; ++l)
                lines.append(u"(%1, 'Item %2', 'S%2', 1, 5.70, 0, 3)"_s.arg(i).arg((i + l) % kCodes));
        execAtBranch(db, u"insert into invoiceitem_db (LinkId, Description, LMStockNo, Qty, Price, Discount, "
                         "CostPrice) values "_s +
                             lines.join(u','));
        for (int c = 0; c < kCodes; ++c)
            items.append(u"('S%1', 'Item %1', 100, 5.70)"_s.arg(c));
        execAtBranch(db,
                     u"insert into stock_db (LMStockNo, Description, Qty, SalesPrice) values "_s + items.join(u','));
        for (int c = 1; c <= kCashUps; ++c)
            cashUps.append(u"(%1, 'anna', '2026/12/13 1%1:00', %2, 100)"_s.arg(c).arg(kSales / kCashUps));
        execAtBranch(db, u"insert into cashup_db (Nr, `User`, `TimeStamp`, TotalInvoices, CountCashTotal) values "_s +
                             cashUps.join(u','));
        for (int p = 1; p <= kPayments; ++p)
            payments.append(u"('Payment', 10, 20261213, %1, 'Cash', 'anna', %2)"_s.arg(p).arg(b));
        execAtBranch(db, u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, "
                         "BranchNo) values "_s +
                             payments.join(u','));
    }
    made = true;
}

// Head office: one server, or a cluster of three nodes, each reached
// through a relay of its own that delays every byte.
struct HeadOffice {
    QStringList nodes;                              // the servers' addresses
    std::vector<std::unique_ptr<test::Relay>> links; // one per node, in front of it
    QString dir;
};

void stopCluster();

HeadOffice& headOffice(bool cluster) {
    static HeadOffice server, nodes;
    HeadOffice& h = cluster ? nodes : server;
    if (!h.nodes.isEmpty()) return h;
    if (!cluster) {
        h.nodes.append(test::TestServer().host);
    } else {
        h.dir = scratch().filePath(u"galera"_s);
        for (int i = 1; i <= 3; ++i) h.nodes.append(u"127.0.0.15"_s + QString::number(i));
        qputenv("ZELKO_DB_SCRATCH", "1");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"bash"_s, {QStringLiteral(ZELKO_SOURCE_DIR) + u"/scripts/galera.sh"_s, u"start"_s, u"--base"_s,
                            h.nodes[0], u"--datadir"_s, h.dir});
        p.waitForFinished(600000);
        if (p.exitCode() != 0) qFatal("galera.sh start: %s", p.readAll().constData());
        // Stopped when the benchmarks end, however far they got.
        static struct Stop {
            ~Stop() { stopCluster(); }
        } stop;
    }
    for (qsizetype i = 0; i < h.nodes.size(); ++i) {
        h.links.push_back(std::make_unique<test::Relay>(
            u"127.102.%1.%2"_s.arg(cluster ? 1 : 0).arg(10 + i), h.nodes[i]));
        h.links.back()->SetDelay(kDelayMs);
        h.links.back()->SetLowPriority();
    }
    return h;
}

void stopCluster() {
    HeadOffice& h = headOffice(true);
    if (h.links.empty()) return;
    h.links.clear();
    QProcess p;
    p.start(u"bash"_s, {QStringLiteral(ZELKO_SOURCE_DIR) + u"/scripts/galera.sh"_s, u"stop"_s, u"--base"_s,
                        h.nodes[0], u"--datadir"_s, h.dir});
    p.waitForFinished(600000);
}

// A head office that has never heard of the branches, and branches that
// have sent nothing.
void freshDay(const HeadOffice& h) {
    test::CreateFreshDatabaseOn(h.nodes[0], hqDatabase());
    QStringList own, rows;
    for (int c = 0; c < kCodes; ++c)
        own.append(u"('S%1', 'Item %1', 1000, null)"_s.arg(c));
    for (int b = 1; b <= branches(); ++b)
        rows.append(u"(%1, 'Branch %1')"_s.arg(b));
    test::ExecOnHost(h.nodes[0], hqDatabase(),
                     u"insert into stock_db (LMStockNo, Description, Qty, BranchNo) values "_s + own.join(u','));
    test::ExecOnHost(h.nodes[0], hqDatabase(), u"insert into branch_db (Nr, Name) values "_s + rows.join(u','));
    for (int b = 1; b <= branches(); ++b)
        for (const char* table : {"invoice_db", "cashup_db", "trans_db"})
            execAtBranch(branchDatabase(b), u"update "_s + QLatin1StringView(table) + u" set SyncHQ = null"_s);
}

// Branch b's head office: its own node's link first, then the others'.
QString addressesFor(const HeadOffice& h, int b) {
    QStringList list;
    for (qsizetype i = 0; i < qsizetype(h.links.size()); ++i)
        list.append(h.links[std::size_t((b + i) % qsizetype(h.links.size()))]->Host());
    return list.join(u", "_s);
}

// The first refusal's message, for the report.
std::mutex refusalMutex;
QString refusal;

// One branch's send, on a thread of its own with connections of its own.
bool sendBranch(const HeadOffice& h, int b) {
    const QString settings = scratch().filePath(u"branch%1.ini"_s.arg(b));
    {
        SettingsFile s(settings);
        PointAtHeadOffice(s, hqDatabase());
        s.WriteString(u"BranchSetup"_s, u"BranchNo"_s, QString::number(b));
        s.WriteString(u"BranchSetup"_s, u"HQAddress"_s, addressesFor(h, b));
        s.WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
    }
    TDataForm2 data(u"chain-%1"_s.arg(b));
    const test::ServerInfo info = test::TestServer();
    if (!data.Connection.Open(branchHost(), branchDatabase(b), info.user, info.password)) return false;
    data.Settings = std::make_unique<SettingsFile>(settings);
    data.LoggedInUser = u"anna"_s;
    data.LoggedInRights = 5;
    SilentPrompts prompts(true);
    NoProgress progress;
    const bool ok = RunAction(prompts, [&] {
        SendToHq run(data, prompts, progress);
        TDataForm hq(u"chain-hq-%1"_s.arg(b));
        if (!OpenHqConnection(hq, data, prompts, u"no head office"_s)) return;
        run.Invoices(hq);
        run.CashUps(hq);
        run.Payments(hq);
    });
    data.Connection.Close();
    if (!ok || !prompts.last.isEmpty()) {
        const std::lock_guard lock(refusalMutex);
        if (refusal.isEmpty()) refusal = prompts.last;
    }
    return ok && prompts.last.isEmpty();
}

std::atomic<int> floorRetries{0};

// The floor of one branch: the same rows, over the bare client.
bool floorBranch(const HeadOffice& h, int b) {
    BareClient hq(hqDatabase(), h.links[std::size_t(b % qsizetype(h.links.size()))]->Host());
    BareClient local(branchDatabase(b), branchHost());
    const QString br = QString::number(b);
    // Two branches making their first stock rows meet in the index's gaps,
    // and at a cluster two nodes' commits may conflict: the loser does its
    // work again, as the program does.
    auto transact = [&](const std::function<void()>& work, bool single = false) {
        for (int attempt = 1;; ++attempt) {
            try {
                if (!single) hq.Query("begin");
                work();
                if (!single) hq.Query("commit");
                return;
            } catch (const std::runtime_error& e) {
                if (!single) hq.Query("rollback");
                if (attempt >= 10 || !QByteArray(e.what()).contains("Deadlock")) throw;
                ++floorRetries;
            }
        }
    };
    for (int i = 1; i <= kSales; ++i) {
        QString block = u"BEGIN NOT ATOMIC\n"_s;
        QStringList codes, rows;
        for (int l = 0; l < kLines; ++l) codes.append(u"'S%1'"_s.arg((i + l) % kCodes));
        for (const QString& code : codes)
            block += u"IF NOT EXISTS (SELECT 1 FROM stock_db WHERE LMStockNo = %1 AND BranchNo = %2) THEN "
                     "INSERT INTO stock_db (Description, Qty, LMStockNo, BranchNo) VALUES ('Item', 100, %1, %2); "
                     "END IF;\n"_s.arg(code, br);
        block += u"INSERT INTO invoice_db (ClientName, InvDate, InvBy, InvClose, CUSet, InvTotal, InvNo, BranchNo, "
                 "SyncHQ, ShiftSet) VALUES ('Customer %1', 20261213, 'anna', 'Close', %2, 28.5, %1, %3, 20261213, "
                 "'');\nSET @link = LAST_INSERT_ID();\n"_s.arg(i)
                     .arg(1 + i % kCashUps)
                     .arg(b);
        for (const QString& code : codes)
            rows.append(u"('Item', 5.7, 1, (SELECT MIN(Nr) FROM stock_db WHERE LMStockNo = %1 AND BranchNo = %2), "
                        "@link, 0, 3, %1, '')"_s.arg(code, br));
        block += u"INSERT INTO invoiceitem_db (Description, Price, Qty, StockNo, LinkId, Discount, CostPrice, "
                 "LMStockNo, Comment) VALUES "_s +
                 rows.join(u", "_s) + u";\n"_s;
        for (const QString& code : codes)
            block += u"UPDATE stock_db SET Qty = Qty - 1, LastSold = GREATEST(IFNULL(LastSold, 0), 20261213) WHERE "
                     "LMStockNo = %1 AND BranchNo = %2;\n"_s.arg(code, br);
        transact([&] { hq.Query((block + u"END"_s).toUtf8()); });
        local.Query("update invoice_db set SyncHQ = 20261213 where Nr = " + QByteArray::number(i));
    }
    for (int c = 1; c <= kCashUps; ++c) {
        const QByteArray nr = QByteArray::number(c);
        transact([&] {
            hq.Query("insert into cashup_db (`User`, TotalInvoices, `TimeStamp`, CountCashTotal, BranchNo) values "
                     "('anna', 100, '2026/12/13 1" +
                     nr + ":00', 100, " + br.toUtf8() + ")");
            hq.Query("update invoice_db set CUSet = " + QByteArray::number(hq.LastInsertId()) + " where CUSet = " +
                     nr + " and BranchNo = " + br.toUtf8());
        });
        local.Query("update cashup_db set SyncHQ = 20261213 where Nr = " + nr);
    }
    for (int p = 1; p <= kPayments; ++p) {
        transact([&] {
            hq.Query("insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, SyncHQ, "
                     "BranchNo, BranchTransNr) values ('Payment', 10, 20261213, " +
                     QByteArray::number(p) + ", 'Cash', 'anna', 20261213, " + br.toUtf8() + ", " +
                     QByteArray::number(p) + ")");
        }, true); // one statement, as the program sends it
        local.Query("update trans_db set SyncHQ = 20261213 where Nr = " + QByteArray::number(p));
    }
    return true;
}

// The CPU seconds head office's servers have used so far (read from the
// kernel's account of their processes, on this machine).
double serversCpuSeconds(const HeadOffice& h) {
    double seconds = 0;
    for (const QString& node : h.nodes) {
        QFile pidFile(test::RowsOnHost(node, hqDatabase(), u"select @@pid_file"_s).value(0));
        if (!pidFile.open(QIODevice::ReadOnly)) continue;
        QFile stat(u"/proc/%1/stat"_s.arg(QString::fromLatin1(pidFile.readAll().trimmed())));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() > 14)
            seconds += double(fields[13].toLongLong() + fields[14].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// Every branch at once; the runs that did not get through. `elsewhere`:
// the branches' own programs at the lowest priority, as if on machines of
// their own (they share this machine's cores with head office's server).
int allBranches(const HeadOffice& h, bool floor, bool elsewhere = false) {
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int b = 1; b <= branches(); ++b)
        threads.emplace_back([&h, b, floor, elsewhere, &refused] {
            if (elsewhere) setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
            if (!(floor ? floorBranch(h, b) : sendBranch(h, b))) ++refused;
        });
    for (std::thread& t : threads) t.join();
    return refused;
}

void chainDay(benchmark::State& state, bool floor) {
    const bool cluster = state.range(0) == 1;
    makeBranches();
    BareClient warm(branchDatabase(1), branchHost()); // the client library set up before the threads
    HeadOffice& h = headOffice(cluster);
    int refused = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshDay(h);
        cpu -= serversCpuSeconds(h);
        state.ResumeTiming();
        refused += allBranches(h, floor);
        state.PauseTiming();
        cpu += serversCpuSeconds(h);
        state.ResumeTiming();
    }
    const double documents = double(branches()) * (kSales + kCashUps + kPayments) * double(state.iterations());
    // Where head office's time goes: its servers' CPU for each document.
    state.counters["server_cpu_ms_per_document"] = cpu * 1000 / documents;
    state.counters["documents_per_s"] = benchmark::Counter(documents, benchmark::Counter::kIsRate);
    state.counters["refused_runs"] = refused;
    if (!refusal.isEmpty()) state.SetLabel(refusal.simplified().left(300).toStdString());
    refusal.clear();
    if (floor) state.counters["deadlocks_retried"] = floorRetries.exchange(0);
    state.counters["branches"] = branches();
    // Every document once at head office.
    const QStringList held = test::RowsOnHost(h.nodes[0], hqDatabase(), u"select count(*) from invoice_db"_s);
    state.counters["held_documents"] = held.value(0).toDouble();
}

void BM_ChainDay(benchmark::State& state) {
    chainDay(state, false);
}
void BM_ChainDay_Floor(benchmark::State& state) {
    chainDay(state, true);
}
// The server first, then the cluster.
BENCHMARK(BM_ChainDay)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChainDay_Floor)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChainDay)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChainDay_Floor)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

struct ChainIngest::State {
    std::atomic<bool> stop{false};
    std::atomic<int> days{0};
    std::thread thread;
};

ChainIngest::ChainIngest() : m(std::make_unique<State>()) {
    makeBranches();
    BareClient warm(branchDatabase(1), branchHost());
    HeadOffice& h = headOffice(false);
    freshDay(h);
    m->thread = std::thread([this, &h] {
        while (!m->stop) {
            if (allBranches(h, false, true) == 0) ++m->days;
            // The day again: what head office holds already is delivered
            // again (each copy replaced), as after a lost mark.
            for (int b = 1; b <= branches() && !m->stop; ++b) {
                BareClient branch(branchDatabase(b), branchHost());
                branch.Query("update invoice_db set SyncHQ = null");
                branch.Query("update cashup_db set SyncHQ = null");
                branch.Query("update trans_db set SyncHQ = null");
            }
        }
    });
}

ChainIngest::~ChainIngest() {
    m->stop = true;
    m->thread.join();
}

int ChainIngest::Days() const {
    return m->days;
}

} // namespace zelko::bench
