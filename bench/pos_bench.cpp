// The till over ZELKO_BENCH_ITEMS stock items and ZELKO_BENCH_SALES stored
// sales: scanning a barcode onto the sale (lookup, new line, totals) and
// closing a 50-line sale, in time and in SQL statements sent to the server
// per operation. Each has its floor: the same statements over the bare
// client library, measured in the same run.

#include "BenchDb.h"
#include "backup/DailyBackup.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Program.h"
#include "core/Prompts.h"
#include "core/Sql.h"
#include "pos/InvoiceLogic.h"
#include "pos/ItemCache.h"
#include "app/AppWindows.h"
#include "pos/ui/InvoiceForm.h"
#include "support/TestServer.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using zelko::bench::SilentPrompts;

int kStock = 0, kInvoices = 0; // set by Till from the benchmark sizes



struct Till {
    zelko::TDataForm2& data;
    QTemporaryDir dir;
    SilentPrompts prompts;
    zelko::bench::NoInvoiceWindows windows;
    std::unique_ptr<zelko::InvoiceLogic> logic;
    int next = 0;

    Till() : data(zelko::bench::StockDatabase(zelko::bench::ItemCount())) {
        kStock = zelko::bench::ItemCount();
        kInvoices = zelko::bench::SaleCount();
        fillInvoices();
        data.Settings = std::make_unique<zelko::SettingsFile>(dir.filePath(u"zelkopos.ini"_s));
        data.LoggedInUser = u"bench"_s;
        data.LoggedInRights = 3;
        // The till as a shop runs it: its item cache filled, followed from
        // then on by a refresh now and then.
        zelko::bench::FillTillCache(data, dir.path());
        logic = std::make_unique<zelko::InvoiceLogic>(data, prompts, windows);
        logic->Open();
    }
    void fillInvoices() {
        const QString db = data.Connection.Database();
        const QDate today = QDate::currentDate();
        for (int from = 1; from <= kInvoices; from += 2000) {
            QStringList invoices, lines;
            for (int i = from; i < from + 2000 && i <= kInvoices; ++i) {
                const int date = zelko::DateToInt(today.addDays(-(i % 730)));
                invoices.append(u"(%1, \"Cash\", %2, \"bench\", \"Close\", %1, 0, 25.00, 25.00, \"Cash\", \"\")"_s
                                    .arg(i)
                                    .arg(date));
                lines.append(u"(%1, \"Item\", 12.50, 2, 0, 5, %2, \"IT%2\")"_s.arg(i).arg(i % kStock + 1));
            }
            zelko::test::ExecOn(db, u"insert into invoice_db (Nr, ClientName, InvDate, InvBy, InvClose, InvNo, "
                                    "BranchNo, InvTotal, AmmTendered, InvoiceType, ShiftSet) values "_s +
                                        invoices.join(u','));
            zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, Description, Price, Qty, Discount, "
                                    "CostPrice, StockNo, LMStockNo) values "_s +
                                        lines.join(u','));
        }
    }
    QString nextBarcode() { return zelko::bench::NextStockBarcode(next); }
    void newSale() {
        logic->NewInvoice();
        logic->BarcodeFocused();
    }
    void scan() {
        logic->view().barcode = nextBarcode();
        logic->BarcodeEnter();
    }
};

Till& till() {
    static Till t;
    return t;
}

// Scans for as long as the benchmark runs, on a new sale every 50 lines.
void scanOnSales(benchmark::State& state, Till& t) {
    t.newSale();
    int onSale = 0;
    for (auto _ : state) {
        if (onSale == 50) {
            state.PauseTiming();
            t.newSale();
            onSale = 0;
            state.ResumeTiming();
        }
        t.scan();
        ++onSale;
    }
}

void BM_ScanToLine(benchmark::State& state) {
    Till& t = till();
    qlonglong statements = 0, scans = 0;
    scanOnSales(state, t);
    for (int i = 0; i < 20; ++i, ++scans) {
        const qlonglong before = zelko::bench::Questions(t.data);
        t.scan();
        statements += zelko::bench::Questions(t.data) - before - 1;
    }
    if (!t.prompts.last.isEmpty()) state.SkipWithError(t.prompts.last.toUtf8().constData());
    state.counters["statements"] = double(statements) / double(scans);
}
BENCHMARK(BM_ScanToLine)->Unit(benchmark::kMillisecond);

// The same while the till's item cache fills from the server on its own
// thread and connection (a fresh cache each repetition).
void BM_ScanToLine_WhileCacheFills(benchmark::State& state) {
    Till& t = till();
    QTemporaryDir dir;
    zelko::ItemCacheFollower follower(dir.filePath(u"items.db"_s), t.data.Connection, std::chrono::seconds(1));
    scanOnSales(state, t);
    if (!t.prompts.last.isEmpty()) state.SkipWithError(t.prompts.last.toUtf8().constData());
    state.counters["fill_steps"] = follower.Steps();
    state.counters["filled"] = follower.Filled() ? 1 : 0;
}
BENCHMARK(BM_ScanToLine_WhileCacheFills)->Unit(benchmark::kMillisecond);

// The same at head office's server while a chain's day arrives there
// (every branch sending at once, hq_chain_bench); compare with BM_ScanToLine.
void BM_ScanToLine_DuringChainIngest(benchmark::State& state) {
    Till& t = till();
    zelko::bench::ChainIngest ingest;
    // The branches connected and sending before the first scan.
    QThread::sleep(5);
    scanOnSales(state, t);
    if (!t.prompts.last.isEmpty()) state.SkipWithError(t.prompts.last.toUtf8().constData());
}
BENCHMARK(BM_ScanToLine_DuringChainIngest)->Unit(benchmark::kMillisecond)->MinTime(20)->UseRealTime();

// One sale closed before the measured ones, so they show the steady state;
// BM_FirstCloseOfATill shows the first close after the till opens.
void closeOneSale(Till& t) {
    t.newSale();
    for (int i = 0; i < 50; ++i) t.scan();
    t.logic->CloseInvoice();
    t.logic->TenderEntered(zelko::Tender::Cash);
    t.logic->TenderReturn(zelko::Tender::Cash);
}

void BM_FirstCloseOfATill(benchmark::State& state) {
    Till& t = till();
    for (auto _ : state) {
        state.PauseTiming();
        t.logic->Open(); // a till opened afresh
        state.ResumeTiming();
        closeOneSale(t);
    }
}
BENCHMARK(BM_FirstCloseOfATill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseFiftyLineSale(benchmark::State& state) {
    Till& t = till();
    closeOneSale(t);
    // What asking the counters reads itself.
    const qlonglong asked = -zelko::bench::HandlerReads(t.data) + zelko::bench::HandlerReads(t.data);
    qlonglong statements = 0, closes = 0, reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.newSale();
        for (int i = 0; i < 50; ++i) t.scan();
        t.logic->CloseInvoice();
        t.logic->TenderEntered(zelko::Tender::Cash); // the total is offered
        const qlonglong readBefore = zelko::bench::HandlerReads(t.data);
        const qlonglong before = zelko::bench::Questions(t.data);
        state.ResumeTiming();
        t.logic->TenderReturn(zelko::Tender::Cash);
        state.PauseTiming();
        statements += zelko::bench::Questions(t.data) - before - 1;
        reads += zelko::bench::HandlerReads(t.data) - readBefore - asked;
        ++closes;
        if (t.data.InvoiceTable.Text(u"InvClose"_s) != u"Close")
            state.SkipWithError("the sale did not close");
        state.ResumeTiming();
    }
    state.counters["statements"] = double(statements) / double(closes);
    state.counters["rows_read"] = double(reads) / double(closes);
}
BENCHMARK(BM_CloseFiftyLineSale)->Unit(benchmark::kMillisecond)->Iterations(30);

// Opening the sale window: this month's invoices of the cashier, the last
// one's lines and total. The stock is not read.
void BM_OpenSaleWindow(benchmark::State& state) {
    Till& t = till();
    for (auto _ : state) t.logic->Open();
    state.counters["invoices"] = t.data.InvoiceTable.RecordCount();
}
BENCHMARK(BM_OpenSaleWindow)->Unit(benchmark::kMillisecond);

void BM_OpenSaleWindow_Floor(benchmark::State& state) {
    Till& t = till();
    zelko::bench::BareClient bare(t.data.Connection.Database());
    const QDate today = QDate::currentDate();
    const QByteArray first = QByteArray::number(zelko::DateToInt(QDate(today.year(), today.month(), 1)));
    const QByteArray last = QByteArray::number(t.data.InvoiceTable.Integer(u"Nr"_s));
    for (auto _ : state) {
        bare.Query("select * from invoice_db where ((InvClose='Open') or (InvClose='Close') or "
                   "(InvClose='LaybO') or (InvClose='LaybC')) and InvDate > " + first +
                   " and InvBy = \"bench\"");
        bare.Query("select * from invoiceitem_db where `LinkId` = " + last + " order by Nr");
        bare.Query("SELECT SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * (Discount / 100))) as Total "
                   "FROM invoiceitem_db where LinkId = " + last);
    }
}
BENCHMARK(BM_OpenSaleWindow_Floor)->Unit(benchmark::kMillisecond);

// Ctrl+Page Down and Ctrl+Page Up through this month's invoice list of
// ZELKO_BENCH_MONTH_SALES more sales (default 5,000; a busy shop's month is
// 50,000): the next invoice with its lines and total, back and forth in the
// middle of the list.
void BM_PageThroughInvoices(benchmark::State& state) {
    Till& t = till();
    static const bool added = [&t] {
        const QString db = t.data.Connection.Database();
        const QString first = QString::number(zelko::DateToInt(QDate::currentDate().addDays(1 - QDate::currentDate().day())));
        const QString n = QString::number(zelko::bench::Size("ZELKO_BENCH_MONTH_SALES", 5000));
        zelko::test::ExecOn(db, u"insert into invoice_db (Nr, ClientName, InvDate, InvBy, InvClose, InvNo, BranchNo, "
                                "InvTotal, AmmTendered, InvoiceType, ShiftSet) select 10000000 + seq, 'Cash', "_s +
                                    first + u" + 1, 'bench', 'Close', 10000000 + seq, 0, 25, 25, 'Cash', '' from seq_1_to_"_s + n);
        zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, Description, Price, Qty, Discount, CostPrice, "
                                "StockNo, LMStockNo) select 10000000 + seq, 'Item', 12.50, 2, 0, 5, 1, 'IT1' from seq_1_to_"_s + n);
        return true;
    }();
    Q_UNUSED(added);
    // A cashier of the shop's users, whose rights are read at each move.
    zelko::test::ExecOn(t.data.Connection.Database(),
                        u"insert ignore into user_db (Nr, UserName, Rights) values (77, 'bench', 3)"_s);
    t.data.LoggedInUserNr = 77;
    t.logic->Open();
    zelko::Dataset& inv = t.data.InvoiceTable;
    inv.MoveTo(inv.RecordCount() / 2);
    bool forward = true;
    qlonglong statements = 0, moves = 0;
    for (auto _ : state) {
        const qlonglong before = zelko::bench::Questions(t.data);
        forward ? t.logic->NextInvoice() : t.logic->PreviousInvoice();
        statements += zelko::bench::Questions(t.data) - before - 1;
        ++moves;
        forward = !forward;
    }
    if (!t.prompts.last.isEmpty()) state.SkipWithError(t.prompts.last.toUtf8().constData());
    state.counters["invoices"] = inv.RecordCount();
    state.counters["statements"] = double(statements) / double(moves);
    t.data.LoggedInUserNr = 0;
}
BENCHMARK(BM_PageThroughInvoices)->Unit(benchmark::kMillisecond);

// The same through the sale window itself: Ctrl+Page Down and Ctrl+Page Up
// pressed on the shown window, its fields and lines painted.
void BM_PageThroughInvoicesWindow(benchmark::State& state) {
    Till& t = till();
    t.data.LoggedInUserNr = 77;
    QMainWindow* noMainWindow = nullptr;
    zelko::AppWindows windows(t.data, t.prompts, noMainWindow);
    zelko::TInvoiceForm form(t.data, t.prompts, windows);
    form.Open();
    form.show();
    QTest::qWaitForWindowExposed(&form);
    t.data.InvoiceTable.MoveTo(t.data.InvoiceTable.RecordCount() / 2);
    const int middle = t.data.InvoiceTable.RecNo();
    bool forward = true;
    for (auto _ : state) {
        QTest::keyClick(&form, forward ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
        QCoreApplication::processEvents();
        form.repaint();
        if (t.data.InvoiceTable.RecNo() != (forward ? middle + 1 : middle)) state.SkipWithError("did not move");
        forward = !forward;
    }
    if (!t.prompts.last.isEmpty()) state.SkipWithError(t.prompts.last.toUtf8().constData());
    state.counters["invoices"] = t.data.InvoiceTable.RecordCount();
    t.data.LoggedInUserNr = 0;
}
BENCHMARK(BM_PageThroughInvoicesWindow)->Unit(benchmark::kMillisecond);

void BM_PageThroughInvoices_Floor(benchmark::State& state) {
    Till& t = till();
    zelko::bench::BareClient bare(t.data.Connection.Database());
    const QByteArray nr = QByteArray::number(t.data.InvoiceTable.Integer(u"Nr"_s));
    for (auto _ : state) {
        bare.Query("select Rights from user_db where Nr = 77");
        bare.Query("select * from invoiceitem_db where `LinkId` = " + nr + " order by Nr");
        bare.Query("SELECT SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * (Discount / 100))) as Total "
                   "FROM invoiceitem_db where LinkId = " + nr);
    }
}
BENCHMARK(BM_PageThroughInvoices_Floor)->Unit(benchmark::kMillisecond);

// The floors: the till's statements over the bare client.

// A new sale: its row.
QByteArray newSaleFloor(zelko::bench::BareClient& bare) {
    bare.Query("insert into invoice_db (InvClose, InvBy) values ('Open', 'floor')");
    return QByteArray::number(bare.LastInsertId());
}

// A scan: find the item by its barcode, store the line (with the sale's
// state read under lock in the same transaction), read it back, sum the
// invoice.
void scanFloor(zelko::bench::BareClient& bare, const QByteArray& code, const QByteArray& invoice) {
    bare.Query("select Nr, Description, SalesPrice, SalesPrice2, CostPrice, LMStockNo, ModelNo "
               "from stock_db where Barcode = '" + code + "' and BranchNo is null order by Nr limit 1");
    bare.Query("start transaction");
    bare.Query("select InvClose from invoice_db where Nr = " + invoice + " for update");
    bare.Query("insert into invoiceitem_db (Description, StockNo, LinkId, Qty, Price, CostPrice, "
               "Discount, LMStockNo, ModelNo) values ('Item', 1, " + invoice +
               ", 1, 10.00, 5.00, 0, 'IT1', 'M1')");
    bare.Query("commit");
    bare.Query("select * from invoiceitem_db where Nr in (" + QByteArray::number(bare.LastInsertId()) + ")");
    bare.Query("SELECT SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * (Discount / 100))) as Total "
               "FROM invoiceitem_db where LinkId = " + invoice);
}

// The item a bench barcode names ("6001" and its number).
QByteArray itemOf(const QString& barcode) {
    return QByteArray::number(barcode.mid(4).toLongLong());
}

// A close: the stored status read under lock, the number, the invoice, the
// stock updates of its items and the sale's time and cost in one
// transaction, and the invoice read back. The items are those of the sale, as the till's close takes off:
// random among all, so at a million items their index pages are as cold as
// the till's.
void closeFloor(zelko::bench::BareClient& bare, const QByteArray& invoice, QList<QByteArray> items) {
    std::sort(items.begin(), items.end(), [](const QByteArray& a, const QByteArray& b) {
        return a.toLongLong() < b.toLongLong();
    });
    bare.Query("start transaction");
    bare.Query("select InvClose, InvNo from invoice_db where Nr = " + invoice + " for update");
    bare.Query("select GREATEST("
               "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'Close'), 0), "
               "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybC'), 0), "
               "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybO'), 0)) as MaxNo");
    bare.Query("update global_db set InvNo = LAST_INSERT_ID(GREATEST(IFNULL(InvNo, 0), 1) + 1) "
               "order by Nr limit 1");
    bare.Query("update invoice_db set InvTotal = 500.00, AmmTendered = 500.00, Premium = 0, "
               "InvoiceType = 'Cash' where Nr = " + invoice);
    for (const QByteArray& nr : items)
        bare.Query("update stock_db set Qty = Qty - 1, LastSold = greatest(ifnull(LastSold, 0), 20261213) where Nr = " +
                   nr + " and NonStockItem = \"False\"");
    bare.Query("update invoice_db d join (select ifnull(sum(round(CostPrice * Qty, 2)), 0) as Cost, "
               "ifnull(sum(if(Price * Qty < 0, round(Price * Qty - Price * Qty * ifnull(Discount, 0) / 100, 2), "
               "0)), 0) as Refunds from invoiceitem_db where LinkId = " +
               invoice + ") l set d.CloseTime = '10:00:00', d.CostTotal = l.Cost, d.RefundTotal = l.Refunds where d.Nr = " +
               invoice);
    bare.Query("commit");
    bare.Query("select * from invoice_db where Nr in (" + invoice + ")");
}

void BM_ScanToLine_Floor(benchmark::State& state) {
    Till& t = till();
    zelko::bench::BareClient bare(t.data.Connection.Database());
    QByteArray invoice;
    int onSale = 50;
    for (auto _ : state) {
        if (onSale == 50) { // a new sale every 50 lines, as at the till
            state.PauseTiming();
            invoice = newSaleFloor(bare);
            onSale = 0;
            state.ResumeTiming();
        }
        ++onSale;
        scanFloor(bare, t.nextBarcode().toUtf8(), invoice);
    }
    state.counters["statements"] = 7;
}
BENCHMARK(BM_ScanToLine_Floor)->Unit(benchmark::kMillisecond);

void BM_CloseFiftyLineSale_Floor(benchmark::State& state) {
    Till& t = till();
    zelko::bench::BareClient bare(t.data.Connection.Database());
    const QByteArray invoice = newSaleFloor(bare);
    for (auto _ : state) {
        // The sale's 50 items, found by their codes as the scans find them.
        state.PauseTiming();
        QList<QByteArray> items;
        for (int i = 0; i < 50; ++i) {
            const QString code = t.nextBarcode();
            bare.Query("select Nr, Description, SalesPrice, SalesPrice2, CostPrice, LMStockNo, ModelNo "
                       "from stock_db where Barcode = '" + code.toUtf8() + "' and BranchNo is null order by Nr limit 1");
            items.append(itemOf(code));
        }
        state.ResumeTiming();
        closeFloor(bare, invoice, items);
    }
    state.counters["statements"] = 57;
}
BENCHMARK(BM_CloseFiftyLineSale_Floor)->Unit(benchmark::kMillisecond)->Iterations(30);

// The first sale of a till: a new sale, 50 scans and the close.
void BM_FirstCloseOfATill_Floor(benchmark::State& state) {
    Till& t = till();
    zelko::bench::BareClient bare(t.data.Connection.Database());
    for (auto _ : state) {
        const QByteArray invoice = newSaleFloor(bare);
        QList<QByteArray> items;
        for (int i = 0; i < 50; ++i) {
            const QString code = t.nextBarcode();
            scanFloor(bare, code.toUtf8(), invoice);
            items.append(itemOf(code));
        }
        closeFloor(bare, invoice, items);
    }
}
BENCHMARK(BM_FirstCloseOfATill_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The till while the daily backup runs: backups made one after another in
// a thread of their own for as long as the till is measured, so every scan
// and close below meets a dump reading the whole database. Compare with
// BM_ScanToLine and BM_CloseFiftyLineSale of the same run (no backup).
class BackupsRunning {
public:
    explicit BackupsRunning(zelko::DbConnection& connection)
        : m_backup(connection, settings(m_dir.path())) {
        m_thread.reset(QThread::create([this] {
            // At the lower priority the program gives its backups (`nice -n
            // 10 zelkopos --backup`); the dump program it starts inherits it.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
            while (!m_stop) {
                QElapsedTimer took;
                took.start();
                const zelko::BackupResult r = m_backup.Make();
                if (!r.ok) {
                    m_error = r.message;
                    return;
                }
                m_seconds += double(took.elapsed()) / 1000.0;
                m_megabytes = double(QFileInfo(r.file).size()) / (1 << 20);
                ++m_made;
            }
        }));
        m_thread->start();
        QThread::msleep(300); // the dump under way
    }
    ~BackupsRunning() { stop(); }
    // After the measured loop: the backup under way ends first.
    void Report(benchmark::State& state) {
        stop();
        state.counters["backups_made"] = m_made.load();
        if (m_made > 0) state.counters["backup_s"] = m_seconds / m_made;
        state.counters["backup_mb"] = m_megabytes;
        if (!m_error.isEmpty()) state.SkipWithError(m_error.toUtf8().constData());
    }

private:
    void stop() {
        m_stop = true;
        m_thread->wait();
    }
    static zelko::BackupSettings settings(const QString& folder) {
        zelko::BackupSettings b;
        b.folder = folder;
        b.keep = 1;
        return b;
    }
    QTemporaryDir m_dir;
    zelko::DailyBackup m_backup;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_made{0};
    double m_seconds = 0, m_megabytes = 0;
    QString m_error;
};

void BM_ScanToLine_DuringBackup(benchmark::State& state) {
    Till& t = till();
    BackupsRunning backups(t.data.Connection);
    scanOnSales(state, t);
    backups.Report(state);
}
BENCHMARK(BM_ScanToLine_DuringBackup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CloseFiftyLineSale_DuringBackup(benchmark::State& state) {
    Till& t = till();
    closeOneSale(t);
    BackupsRunning backups(t.data.Connection);
    for (auto _ : state) {
        state.PauseTiming();
        t.newSale();
        for (int i = 0; i < 50; ++i)
            t.scan();
        t.logic->CloseInvoice();
        t.logic->TenderEntered(zelko::Tender::Cash);
        state.ResumeTiming();
        t.logic->TenderReturn(zelko::Tender::Cash);
    }
    backups.Report(state);
}
BENCHMARK(BM_CloseFiftyLineSale_DuringBackup)->Unit(benchmark::kMillisecond)->Iterations(30);

// The backup itself, and its floor: the same dump through a shell pipe
// into gzip at the same level.
void BM_DailyBackup(benchmark::State& state) {
    Till& t = till();
    QTemporaryDir dir;
    zelko::BackupSettings settings;
    settings.folder = dir.path();
    settings.keep = 1;
    zelko::DailyBackup backup(t.data.Connection, settings);
    zelko::BackupResult r;
    for (auto _ : state)
        r = backup.Make();
    if (!r.ok) state.SkipWithError(r.message.toUtf8().constData());
    state.counters["mb"] = double(QFileInfo(r.file).size()) / (1 << 20);
}
BENCHMARK(BM_DailyBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DailyBackup_Floor(benchmark::State& state) {
    Till& t = till();
    QTemporaryDir dir;
    const zelko::LoginOptions options(t.data.Connection);
    const QString login = options.Argument();
    const QString file = dir.filePath(u"floor.sql.gz"_s);
    const QString pipe = u"mariadb-dump '"_s + login +
                         u"' --single-transaction --quick --triggers --comments "
                         "--default-character-set=utf8mb4 '"_s +
                         t.data.Connection.Database() + u"' | gzip -6 > '"_s + file + u"'"_s;
    for (auto _ : state) {
        const zelko::ProgramResult r =
            zelko::RunProgram(u"bash"_s, {u"-o"_s, u"pipefail"_s, u"-c"_s, pipe});
        if (!r.ok) state.SkipWithError(r.error.toUtf8().constData());
    }
    state.counters["mb"] = double(QFileInfo(file).size()) / (1 << 20);
}
BENCHMARK(BM_DailyBackup_Floor)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
