// A till's journal of 1,000 offline sales of 5 lines replayed onto the
// server over ZELKO_BENCH_ITEMS stock items, against its floor: the same
// statements (the id looked up, the number taken, the invoice, its lines in
// one insert, five stock updates, the commit) sent by the bare client.

#include "BenchDb.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "pos/InvoiceLogic.h"
#include "pos/ItemCache.h"
#include "pos/OfflineJournal.h"
#include "pos/OfflineTill.h"
#include "support/Relay.h"
#include "support/TestServer.h"

#include <QCoreApplication>

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Each replay stores 1,000 sales of 5 lines: 5,000 line rows and 5,000 stock updates.
constexpr int kSales = 1000;
constexpr int kLines = 5;

int itemOf(int sale, int line) {
    return int((qint64(sale) * 7919 + line * 104729) % zelko::bench::ItemCount()) + 1;
}

// A journal of kSales waiting sales, made once; each run gives every sale
// a fresh id of the run's own workstation and marks it waiting again.
struct Journal {
    // Declared before path because members are built in declaration order, and path's initialiser
    // calls dir.filePath.
    QTemporaryDir dir;
    QString path = dir.filePath(u"journal.db"_s);
    // Counts nextRun calls, so the runs use workstations B1, B2 and on. B0 is only used while the
    // journal is built.
    int runs = 0;
    Journal() {
        // Built once: 1,000 sales, each of five lines at price 1250 and cost 500. The total adds
        // up to 6250 and is tendered exactly; the floor writes the same sums as '12.50' and
        // '62.50'.
        zelko::OfflineJournal journal(path, u"B0"_s);
        for (int s = 0; s < kSales; ++s) {
            zelko::OfflineSale sale;
            sale.branchNo = 0;
            sale.invDate = 20200101; // apart from the till benchmarks' month
            sale.invBy = u"replay"_s;
            sale.invoiceType = u"Cash"_s;
            for (int l = 0; l < kLines; ++l) {
                zelko::OfflineLine line;
                line.stockNo = itemOf(s, l);
                line.description = u"Item"_s;
                line.price = 1250;
                line.costPrice = 500;
                sale.lines.push_back(line);
                sale.total += line.price;
            }
            sale.firstTender = sale.total;
            journal.Store(sale);
        }
    }
    // The workstation of the next run, its sales waiting.
    QString nextRun() {
        // Pre-increment, so the first run is B1.
        const QString workstation = u"B"_s + QString::number(++runs);
        sqlite3* db = nullptr;
        // The file is opened directly with SQLite to rewrite every row of the sale table. Clearing
        // StoredInvNo makes each sale wait again, and OfflineId becomes the workstation, a dash
        // and Seq: run 2, Seq 7 gives 'B2-7'.
        sqlite3_open(path.toUtf8().constData(), &db);
        const QByteArray sql = "update sale set StoredInvNo = null, OfflineId = '" + workstation.toUtf8() +
                               "-' || Seq";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return workstation;
    }
};

Journal& journal() {
    // One journal per process, built on first call; its runs count carries on across repetitions.
    static Journal j;
    return j;
}

void BM_OfflineReplay(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    Journal& j = journal();
    for (auto _ : state) {
        state.PauseTiming();
        // While the timer is paused, the journal is reset and opened under the run's workstation.
        // Only the replay is timed.
        const QString workstation = j.nextRun();
        // This local name hides the function journal() for the rest of the loop body.
        zelko::OfflineJournal journal(j.path, workstation);
        state.ResumeTiming();
        // The replay must report every one of the 1,000 sales as stored.
        if (zelko::ReplayOfflineSales(data.Connection, journal) != kSales) state.SkipWithError("not all stored");
    }
    state.counters["sales"] = kSales;
}
// Three runs, each replaying all sales again under a new workstation.
BENCHMARK(BM_OfflineReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OfflineReplay_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    zelko::bench::BareClient bare(data.Connection.Database());
    static int run = 0; // across repetitions: every id is new
    for (auto _ : state) {
        // Ids run F1-1 to F1-1000 in the first run, then F2-1 and on, apart from the replay's B
        // ids.
        const QByteArray workstation = "F" + QByteArray::number(++run) + "-";
        for (int s = 0; s < kSales; ++s) {
            const QByteArray id = workstation + QByteArray::number(s + 1);
            // Each sale is its own transaction, from the id look-up to the commit.
            bare.Query("start transaction");
            bare.Query("select InvNo, OfflineKey from invoice_db where OfflineId = '" + id + "'");
            // Sent as the same statement the replay issues. Its result is not read here.
            bare.Query("select GREATEST("
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'Close'), 0), "
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybC'), 0), "
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybO'), 0), "
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybX'), 0)) as MaxNo");
            // LAST_INSERT_ID(expr) stores the new counter value as the session's last insert id,
            // so the insert below picks it up without a select. GREATEST(IFNULL(InvNo, 0), 1) + 1
            // turns 41 into 42, and NULL or 0 into 2.
            bare.Query("update global_db set InvNo = LAST_INSERT_ID(GREATEST(IFNULL(InvNo, 0), 1) + 1) "
                       "order by Nr limit 1");
            bare.Query("insert into invoice_db (ClientName, InvDate, InvBy, BranchNo, InvNo, InvTotal, "
                       "AmmTendered, Premium, InvoiceType, OfflineId, OfflineKey, InvClose, ShiftSet) values "
                       "('Cash', 20200101, 'replay', 0, LAST_INSERT_ID(), '62.50', '62.50', '0.00', 'Cash', '" +
                       id + "', '0123456789abcdef', 'Close', '')");
            const QByteArray nr = QByteArray::number(bare.LastInsertId());
            QByteArray lines = "insert into invoiceitem_db (LinkId, StockNo, Description, Price, Price2, Qty, "
                               "Discount, CostPrice, Barcode) values ";
            std::vector<int> items;
            // All five lines go into one multi-row insert; only the first tuple has no leading
            // comma.
            for (int l = 0; l < kLines; ++l) {
                items.push_back(itemOf(s, l));
                lines += (l ? ", (" : "(") + nr + ", " + QByteArray::number(items.back()) +
                         ", 'Item', '12.50', '0.00', '1.00', '0.00', '5.00', '')";
            }
            bare.Query(lines);
            // The stock rows are updated, and so locked, in ascending Nr.
            std::sort(items.begin(), items.end());
            // Rows with NonStockItem other than "False" are left alone. LastSold is only ever
            // raised, to at least 20261213.
            for (const int item : items)
                bare.Query("update stock_db set Qty = Qty - '1.00', LastSold = greatest(ifnull(LastSold, 0), "
                           "20261213) where Nr = " +
                           QByteArray::number(item) + " and NonStockItem = \"False\"");
            // The derived table sums the cost and the negative, discounted line values of the
            // lines just inserted. Five lines of cost 5.00 and quantity 1 give Cost 25.00 and
            // Refunds 0.
            bare.Query("update invoice_db d join (select ifnull(sum(round(CostPrice * Qty, 2)), 0) as Cost, "
                       "ifnull(sum(if(Price * Qty < 0, round(Price * Qty - Price * Qty * ifnull(Discount, 0) / "
                       "100, 2), 0)), 0) as Refunds from invoiceitem_db where LinkId = " +
                       nr + ") l set d.CloseTime = null, d.CostTotal = l.Cost, d.RefundTotal = l.Refunds where d.Nr = " +
                       nr);
            bare.Query("commit");
        }
    }
    state.counters["sales"] = kSales;
}
BENCHMARK(BM_OfflineReplay_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// The till's item cache over ZELKO_BENCH_ITEMS items: its first fill (all
// pages, one Follow step each) and a refresh after 1,000 items changed,
// each against the same server reads by the bare client and the same
// inserts by the bare SQLite library.
void BM_ItemCacheFirstFill(benchmark::State& state) {
    // Each iteration fills a new file, items1.db, items2.db and on, so every fill starts from an
    // empty cache. The name is built while the timer is paused.
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(u"items%1.db"_s.arg(++run));
        state.ResumeTiming();
        zelko::ItemCache cache(path);
        // Steps until Follow returns false; the cache must then hold exactly ItemCount items.
        while (cache.Follow(data.Connection)) {}
        if (cache.Count() != zelko::bench::ItemCount()) state.SkipWithError("not every item cached");
    }
    state.counters["items"] = zelko::bench::ItemCount();
}
BENCHMARK(BM_ItemCacheFirstFill)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ItemCacheFirstFill_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    zelko::bench::BareClient bare(data.Connection.Database());
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(u"floor%1.db"_s.arg(++run)).toUtf8().constData(), &db);
        // WAL journal, normal sync, the same item table, and nocase indexes on Barcode and on
        // LMStockNo, each with Nr.
        sqlite3_exec(db, "pragma journal_mode = wal; pragma synchronous = normal; "
                         "create table item (Nr integer primary key, Description text, Barcode text, "
                         "LMStockNo text, ModelNo text, SalesPrice integer, SalesPrice2 integer, CostPrice integer, "
                         "Qty integer, NonStock integer); create index item_barcode on item (Barcode collate nocase, Nr); "
                         "create index item_lmstockno on item (LMStockNo collate nocase, Nr)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* put = nullptr;
        // Prepared once and reset after each step, so every row reuses the same statement.
        sqlite3_prepare_v2(db, "insert or replace into item values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &put, nullptr);
        long long after = 0;
        for (;;) {
            // The page's rows: as many as the bare client reads, each stored.
            const long long rows = bare.Query(
                "select Nr, Description, Barcode, LMStockNo, ModelNo, SalesPrice, SalesPrice2, CostPrice, Qty, "
                "NonStockItem from stock_db where Nr > " + QByteArray::number(after) +
                " and BranchNo is null order by Nr limit 5000");
            // Each page is stored in one SQLite transaction.
            sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
            for (long long i = 0; i < rows; ++i) {
                // Only the row count comes from the server. The keys are after + 1 onward and
                // every other value is a constant.
                sqlite3_bind_int64(put, 1, after + i + 1);
                sqlite3_bind_text(put, 2, "Item description", -1, SQLITE_STATIC);
                sqlite3_bind_text(put, 3, "6001000000001", -1, SQLITE_STATIC);
                sqlite3_bind_text(put, 4, "IT1", -1, SQLITE_STATIC);
                sqlite3_bind_text(put, 5, "M1", -1, SQLITE_STATIC);
                for (int c = 6; c <= 10; ++c) sqlite3_bind_int64(put, c, 125);
                sqlite3_step(put);
                sqlite3_reset(put);
            }
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
            // Equals the last Nr read only while the stock Nr run 1, 2, 3 with no gaps.
            after += rows;
            // A short page ends the fill. An exact multiple costs one more, empty read: 10,000
            // rows gives pages of 5,000, 5,000 and 0.
            if (rows < 5000) break;
        }
        sqlite3_finalize(put);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_ItemCacheFirstFill_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 items changed today, taken by one refresh (steps until none waits).
void BM_ItemCacheRefresh(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    zelko::bench::BareClient bare(data.Connection.Database());
    QTemporaryDir dir;
    zelko::ItemCache cache(dir.filePath(u"items.db"_s));
    // The cache is filled once before timing; each iteration then measures only the catch-up.
    while (cache.Follow(data.Connection)) {}
    const QByteArray today = QByteArray::number(zelko::DateToInt(QDate::currentDate()));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        while (cache.Follow(data.Connection)) {} // today's earlier changes seen
        // Changes one in every thousand items by Nr residue: round 1 takes Nr 1, 1001, 2001 and
        // on. Each round picks a different residue, and DateChanged is set to today.
        bare.Query("update stock_db set SalesPrice = SalesPrice + 1, DateChanged = " + today +
                   " where Nr % 1000 = " + QByteArray::number(round % 1000));
        state.ResumeTiming();
        // Timed: the steps that take in this round's changes.
        while (cache.Follow(data.Connection)) {}
    }
}
BENCHMARK(BM_ItemCacheRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// The till while the server is away, over ZELKO_BENCH_ITEMS items: a scan
// looked up in its filled item cache onto the sale held in memory (a line,
// the totals), a new sale every 50 lines, each closed into the journal
// unmeasured. Its floor: the same look-ups by the bare SQLite library in the
// same cache file, a statement prepared once.

struct AwayTill {
    // The till reaches the server through a link that is cut once its
    // cache is filled and its views opened: away for good.
    zelko::test::Relay relay{u"127.251.%1.%2"_s.arg((QCoreApplication::applicationPid() >> 8) & 0xff)
                                 .arg(1 + QCoreApplication::applicationPid() % 250),
                             zelko::test::TestServer().host};
    zelko::TDataForm2 data{u"bench_away_till"_s};
    QTemporaryDir dir;
    zelko::bench::SilentPrompts prompts;
    zelko::bench::NoInvoiceWindows windows;
    // Made in the constructor, once the connection, settings and cache are ready.
    std::unique_ptr<zelko::InvoiceLogic> logic;
    int next = 0;
    // The connection goes to the relay's host, not straight to the server, so cutting the relay
    // takes the server away from this till. If the connection cannot open or the till cannot go
    // offline, the constructor throws. Because that happens inside a static's initialisation, the
    // next awayTill() call tries again.
    AwayTill() {
        zelko::bench::StockDatabase(zelko::bench::ItemCount()); // made and filled
        const zelko::test::ServerInfo s = zelko::test::TestServer();
        if (!data.Connection.Open(relay.Host(), zelko::bench::DatabaseName(zelko::bench::ItemCount()), s.user,
                                  s.password))
            throw std::runtime_error(data.Connection.LastError().toStdString());
        data.Settings = std::make_unique<zelko::SettingsFile>(dir.filePath(u"zelkopos.ini"_s));
        data.ProgramDir = dir.path();
        data.LoggedInUser = u"bench"_s;
        data.LoggedInRights = 3;
        zelko::bench::FillTillCache(data, dir.path());
        logic = std::make_unique<zelko::InvoiceLogic>(data, prompts, windows);
        logic->Open();
        relay.CutAfter(0);
        if (!logic->GoOffline()) throw std::runtime_error("the till cannot sell offline");
    }
    // Both scan benchmarks take barcodes from this one counter, so the floor carries on the till's
    // sequence.
    QString nextBarcode() { return zelko::bench::NextStockBarcode(next); }
    void scan() {
        logic->view().barcode = nextBarcode();
        logic->BarcodeEnter();
    }
    // Closes as a cashier does: close, enter cash, then return on the cash tender.
    void closeSale() {
        logic->CloseInvoice();
        logic->TenderEntered(zelko::Tender::Cash);
        logic->TenderReturn(zelko::Tender::Cash);
    }
    void newSale() {
        logic->NewInvoice();
        logic->BarcodeFocused();
    }
};

AwayTill& awayTill() {
    // One away till per process, built on first use and shared by the scan benchmark and its
    // floor.
    static AwayTill t;
    return t;
}

void BM_OfflineScanToLine(benchmark::State& state) {
    AwayTill& t = awayTill();
    t.newSale();
    int onSale = 0;
    for (auto _ : state) {
        // Checked before the scan, so the 51st iteration first closes the sale of 50 lines while
        // the timer is paused.
        if (onSale == 50) {
            state.PauseTiming();
            t.closeSale();
            t.newSale();
            onSale = 0;
            state.ResumeTiming();
        }
        t.scan();
        ++onSale;
    }
    // After the loop, unmeasured: the last sale closed into the journal.
    if (onSale > 0) t.closeSale();
    // After the last close, the current invoice must read 'Close' and the till must still be
    // offline. Otherwise the last prompt text is reported.
    if (t.data.InvoiceTable.Text(u"InvClose"_s) != u"Close" || !t.logic->Offline())
        state.SkipWithError((u"the offline sale did not close: "_s + t.prompts.last).toUtf8().constData());
}
BENCHMARK(BM_OfflineScanToLine)->Unit(benchmark::kMillisecond);

void BM_OfflineScanToLine_Floor(benchmark::State& state) {
    AwayTill& t = awayTill();
    sqlite3* db = nullptr;
    // The till's own cache file, opened read-only.
    sqlite3_open_v2(zelko::ItemCachePath(t.data).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* find = nullptr;
    // Prepared once: the lowest Nr whose barcode matches, ignoring case.
    sqlite3_prepare_v2(db, "select Nr, Description, Barcode, LMStockNo, ModelNo, SalesPrice, SalesPrice2, CostPrice, "
                           "Qty, NonStock from item where Barcode = ? collate nocase order by Nr limit 1",
                       -1, &find, nullptr);
    int found = 0;
    for (auto _ : state) {
        const QByteArray code = t.nextBarcode().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because code is destroyed at the end of
        // each iteration.
        sqlite3_bind_text(find, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(find) == SQLITE_ROW) {
            ++found;
            // Column 1 is the description.
            benchmark::DoNotOptimize(sqlite3_column_text(find, 1));
        }
        // Reset so the statement can be bound and stepped again on the next scan.
        sqlite3_reset(find);
    }
    // Every iteration must have found its barcode.
    if (found != int(state.iterations())) state.SkipWithError("an item was not found");
    sqlite3_finalize(find);
    sqlite3_close(db);
}
BENCHMARK(BM_OfflineScanToLine_Floor)->Unit(benchmark::kMillisecond);

} // namespace
