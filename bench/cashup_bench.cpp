// A cash-up of one user over ZELKO_BENCH_CASHUP_SALES uncounted closed sales
// (default 2,000) and a quarter as many lay-buy payments, among
// ZELKO_BENCH_SALES sales (default 5,000) of other users and dates: "Start
// Cash Up" and "Accept Cash Up", in time and statements. Each has its floor:
// the same statements over the bare client library.

#include "BenchDb.h"

#include "cashup/CashDrawer.h"
#include "cashup/CashUpLogic.h"
#include "core/Helpers.h"
#include "pos/Receipts.h"
#include "core/Statement.h"
#include "support/Pty.h"
#include "support/TestServer.h"

#include <QDate>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <termios.h>

using namespace Qt::StringLiterals;

namespace {

using zelko::bench::SilentPrompts;

// Uncounted sales of the cash-up user, taken from the environment with a default of 2000.
int userSales() { return zelko::bench::Size("ZELKO_BENCH_CASHUP_SALES", 2000); }

// Cash-up windows with no effect: the drawer never opens and nothing is printed.
struct NoDrawer : zelko::CashUpWindows {
    void OpenDrawer() override {}
    void PrintPages(const QString&, const std::function<void(zelko::PageWriter&)>&) override {}
};

const QString kTag = u"cashup"_s;

// Sends the rows at most 2000 per statement; for example, 5000 rows take three statements. An
// empty list sends nothing.
void insertRows(const QString& db, const QString& head, const QStringList& rows) {
    for (qsizetype from = 0; from < rows.size(); from += 2000)
        zelko::test::ExecOn(db, head + rows.mid(from, 2000).join(u','));
}

zelko::TDataForm2& cashUpData() {
    zelko::TDataForm2& data = zelko::bench::Database(kTag, [](const QString& db) {
        const char16_t* types[] = {u"Cash", u"CreditCard", u"Cheques", u"Other", u"DoubleCR"};
        QStringList sales, payments;
        // All of these sales belong to "anna", are dated 20261212 and have a null CUSet, and their
        // tender types cycle through the five entries in order.
        for (int i = 0; i < userSales(); ++i)
            sales.append(u"('anna', '%1', 100, 80, 30, 'Close', NULL, 20261212)"_s.arg(QString::fromUtf16(types[i % 5])));
        // Even i gives "anna" with CUSet set to i%500+1, which is already counted; odd i gives
        // "ben" with a null CUSet. For example, i=4 becomes anna, CUSet 5, date 20250515.
        for (int i = 0; i < zelko::bench::SaleCount(); ++i) // counted long ago, or another user's
            sales.append(u"('%1', 'Cash', 50, 0, 0, 'Close', %2, 2025%3)"_s.arg(i % 2 ? u"ben"_s : u"anna"_s)
                             .arg(i % 2 ? u"NULL"_s : QString::number(i % 500 + 1))
                             .arg(QString::number(i % 12 + 1).rightJustified(2, u'0') + u"15"_s));
        insertRows(db, u"insert into invoice_db (InvBy, InvoiceType, InvTotal, AmmTendered, Premium, InvClose, "
                       "CUSet, InvDate) values "_s, sales);
        // A quarter as many payments, all by anna, alternating between Cheque and Cash.
        for (int i = 0; i < userSales() / 4; ++i)
            payments.append(u"('Payment', 25, 20261212, %1, '%2', 'anna')"_s.arg(i).arg(i % 2 ? u"Cash"_s : u"Cheque"_s));
        insertRows(db, u"insert into trans_db (Description, Ammount, Date, LinkID, PaymentType, PaymentBy) values "_s,
                   payments);
    });
    // The form is shared by tag, so settings are attached only once, to a path that does not
    // exist. The user, however, is set again on every call.
    if (!data.Settings)
        data.Settings = std::make_unique<zelko::SettingsFile>(QStringLiteral("/nonexistent/bench.ini"));
    data.LoggedInUser = u"anna"_s;
    return data;
}

// A connection of its own to the cash-up database, separate from the form's.
zelko::bench::BareClient& bare() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    return client;
}

// What an accepted cash-up stamped is counted again.
void uncount() {
    // Only the benchmark day's sales are reset. The 2025 sales that were counted in the fill keep
    // their stamp.
    bare().Query("update invoice_db set CUSet = NULL where InvBy = 'anna' and InvDate = 20261212");
    bare().Query("update trans_db set CUSet = NULL where PaymentBy = 'anna'");
    // Every stored cash-up is deleted.
    bare().Query("delete from cashup_db");
}

// The four tender sums from both tables, then the keys of the rows to count, all in one
// transaction. The floor sends 4×2+2 = 10 statements.
void startFloor() {
    bare().Query("begin");
    const char* sale[] = {"Cash", "CreditCard", "Cheques", "Other"};
    const char* pay[] = {"Cash", "CreditCard", "Cheque", "Other"};
    for (int t = 0; t < 4; ++t) {
        bare().Query(QByteArray("SELECT Sum(InvTotal) as Total FROM invoice_db where (InvoiceType = '") + sale[t] +
                     "') and (CUSet is null) and (InvBy = 'anna') and (Invclose = \"Close\")");
        bare().Query(QByteArray("SELECT Sum(Ammount) as Total FROM trans_db where (PaymentType = '") + pay[t] +
                     "') and (CUSet is null) and (PaymentBy = 'anna')");
    }
    bare().Query("SELECT Nr, InvTotal, Premium, AmmTendered, InvoiceType FROM invoice_db where (CUSet is null) "
                 "and (InvBy = 'anna') and (Invclose = \"Close\")");
    bare().Query("SELECT Nr FROM trans_db where (CUSet is null) and (PaymentBy = 'anna')");
    bare().Query("commit");
}

void BM_CashUpStart(benchmark::State& state) {
    zelko::TDataForm2& data = cashUpData();
    SilentPrompts prompts(true);
    NoDrawer drawer;
    zelko::CashUpLogic logic(data, prompts, drawer);
    logic.Open();
    logic.view().user = u"anna"_s;
    qlonglong statements = 0, runs = 0;
    for (auto _ : state) {
        // The SHOW that Questions sends is itself counted. Before reads, for example, 100 (its own
        // statement included); StartCashUp sends k statements; after then reads 100+k+1.
        // Subtracting 1 leaves k.
        const qlonglong before = zelko::bench::Questions(data);
        logic.StartCashUp();
        statements += zelko::bench::Questions(data) - before - 1;
        ++runs;
    }
    // Discards what the last StartCashUp left in CashUpTable, once the loop has ended.
    data.CashUpTable.Cancel();
    state.counters["statements"] = double(statements) / double(runs);
    // Reports userSales() only when CashUpTable is still active after the Cancel; otherwise it
    // reports 0.
    state.counters["sales"] = data.CashUpTable.Active() ? userSales() : 0;
}
BENCHMARK(BM_CashUpStart)->Unit(benchmark::kMillisecond);

void BM_CashUpStart_Floor(benchmark::State& state) {
    cashUpData();
    for (auto _ : state) startFloor();
}
BENCHMARK(BM_CashUpStart_Floor)->Unit(benchmark::kMillisecond);

// Each accept stamps the rows, so every iteration must first uncount them and start a fresh
// cash-up. That setup is why the run is fixed at 20 iterations.
void BM_CashUpAccept(benchmark::State& state) {
    zelko::TDataForm2& data = cashUpData();
    SilentPrompts prompts(true);
    NoDrawer drawer;
    zelko::CashUpLogic logic(data, prompts, drawer);
    logic.Open();
    logic.view().user = u"anna"_s;
    qlonglong statements = 0, runs = 0;
    for (auto _ : state) {
        // uncount, StartCashUp and SetCounted all happen while timing is paused, so only
        // AcceptCashUp is timed.
        state.PauseTiming();
        uncount();
        logic.StartCashUp();
        logic.SetCounted(zelko::CashUpLogic::Tender::Cash, u"100"_s);
        state.ResumeTiming();
        const qlonglong before = zelko::bench::Questions(data);
        logic.AcceptCashUp();
        statements += zelko::bench::Questions(data) - before - 1;
        ++runs;
    }
    // Leaves the rows uncounted for whichever benchmark runs next.
    uncount();
    state.counters["statements"] = double(statements) / double(runs);
}
BENCHMARK(BM_CashUpAccept)->Unit(benchmark::kMillisecond)->Iterations(20);

// Stores the cash-up, reads it back and stamps the rows counted by key.
void BM_CashUpAccept_Floor(benchmark::State& state) {
    // The keys are read through the application's own Statement while timing is paused, so only
    // the bare statements are timed.
    cashUpData();
    for (auto _ : state) {
        state.PauseTiming();
        uncount();
        // The keys the cash-up counted, as Start read them.
        QList<QByteArray> s, p;
        {
            zelko::TDataForm2& data = cashUpData();
            for (const zelko::Row& row : zelko::Statement(data.Connection, u"SELECT Nr FROM invoice_db where (CUSet "
                                                                           "is null) and (InvBy = 'anna') and (Invclose = 'Close')"_s)
                                             .Rows())
                s.append(QByteArray::number(row.Long(0)));
            for (const zelko::Row& row :
                 zelko::Statement(data.Connection, u"SELECT Nr FROM trans_db where (CUSet is null) and (PaymentBy = 'anna')"_s)
                     .Rows())
                p.append(QByteArray::number(row.Long(0)));
        }
        state.ResumeTiming();
        bare().Query("begin");
        bare().Query("insert into `cashup_db` (`Date`, `User`, `RealCashTotal`, `RealChequesTotal`, "
                     "`RealCreditCardTotal`, `RealOtherTotal`, `CountCashTotal`, `TotalInvoices`, `TimeStamp`) "
                     "values (20261212, 'anna', 1, 1, 1, 1, 100, 1, '2026/12/12 10:00:00')");
        // The new cash-up's Nr is used as the stamp for the invoices.
        const QByteArray nr = QByteArray::number(bare().LastInsertId());
        bare().Query("select * from `cashup_db` where Nr in (" + nr + ")");
        // Invoices are stamped with the new Nr and payments with the date, 1000 keys per update.
        // For example, 2000 invoice keys take two updates and 500 payment keys take one.
        for (const auto& [table, value, keys] : {std::tuple{QByteArray("invoice_db"), nr, &s},
                                                 std::tuple{QByteArray("trans_db"), QByteArray("20261212"), &p}})
            for (qsizetype from = 0; from < keys->size(); from += 1000)
                bare().Query("update " + table + " set CUSet = " + value + " where CUSet is null and Nr in (" +
                             keys->mid(from, 1000).join(',') + ")");
        bare().Query("commit");
    }
    uncount();
}
BENCHMARK(BM_CashUpAccept_Floor)->Unit(benchmark::kMillisecond)->Iterations(20);



// The X report of a shift of ZELKO_BENCH_XREPORT_SALES sales (default 5,000,
// two lines each, a lay-buy payment every tenth, a float and paid-outs),
// printed on a serial receipt printer (a pseudo-terminal): the time until
// the whole report has left, which bounds its first byte. The floor: the
// same four statements over the bare client and the same bytes written.
namespace xreport {

// Sales in the X report shift, taken from the environment with a default of 5000.
int sales() { return zelko::bench::Size("ZELKO_BENCH_XREPORT_SALES", 5000); }

// The printer is passed in because the pseudo-terminal device differs for each benchmark, while
// the database is built only once.
zelko::TDataForm2& shiftData(zelko::test::Pty& printer) {
    zelko::TDataForm2& data = zelko::bench::Database(u"xreport"_s, [](const QString& db) {
        const char16_t* types[] = {u"Cash", u"CreditCard", u"Cheques", u"DoubleCR"};
        QStringList invoices, lines, payments, moves;
        for (int i = 1; i <= sales(); ++i) {
            // Invoices 1..sales() are xena's uncounted sales for 20261213. Their type starts at
            // types[1], so invoice 1 is CreditCard.
            invoices.append(u"(%1, 'xena', '%2', 95.5, 80, 30, 'Close', 20261213)"_s.arg(i).arg(
                QString::fromUtf16(types[i % 4])));
            // Each sale gets two lines: 100 × 1 at 10% discount, and −2.25 × 2, which is a
            // negative line.
            lines.append(u"(%1, 100, 1, 10), (%1, -2.25, 2, 0)"_s.arg(i));
            // One cash payment of 25 for every tenth sale; for example, 5000 sales give 500
            // payments.
            if (i % 10 == 0) payments.append(u"('Payment', 25, 20261213, %1, 'Cash', 'xena')"_s.arg(i));
        }
        // These take the Nr values after the shift's own. Even i belongs to xena and odd i to ben,
        // dated 2025MM15.
        for (int i = 0; i < sales(); ++i) // counted before, or another user's
            invoices.append(u"(%1, '%2', 'Cash', 50, 0, 0, 'Close', 2025%3)"_s.arg(sales() + 1 + i)
                                .arg(i % 2 ? u"ben"_s : u"xena"_s)
                                .arg(QString::number(i % 12 + 1).rightJustified(2, u'0') + u"15"_s));
        insertRows(db, u"insert into invoice_db (Nr, InvBy, InvoiceType, InvTotal, AmmTendered, Premium, InvClose, "
                       "InvDate) values "_s, invoices);
        // Marks xena's 2025 sales as counted, leaving only ben's older sales uncounted, and those
        // belong to another user.
        zelko::test::ExecOn(db, u"update invoice_db set CUSet = 1 where InvDate < 20260000 and InvBy = 'xena'"_s);
        insertRows(db, u"insert into invoiceitem_db (LinkId, Price, Qty, Discount) values "_s, lines);
        insertRows(db, u"insert into trans_db (Description, Ammount, Date, LinkID, PaymentType, PaymentBy) values "_s,
                   payments);
        // A float of 500 and twenty paid-outs of 5, all on xena's day.
        moves << u"('Float', 500, 'xena', 20261213, '08:00:00')"_s;
        for (int i = 0; i < 20; ++i) moves << u"('PaidOut', 5, 'xena', 20261213, '12:00:00')"_s;
        insertRows(db, u"insert into cashmove_db (Kind, Amount, `User`, `Date`, `Time`) values "_s, moves);
        // User 77 with rights 5 matches the login set below.
        zelko::test::ExecOn(db, u"insert into user_db (Nr, UserName, Rights) values (77, 'xena', 5)"_s);
    });
    if (!data.Settings)
        data.Settings = std::make_unique<zelko::SettingsFile>(QStringLiteral("/tmp/zelko-bench-xreport.ini"));
    // Rewritten on every call so that COM3 points at this benchmark's pseudo-terminal.
    data.Settings->WriteString(u"PortDevices"_s, u"COM3"_s, printer.device());
    data.Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"COM3"_s);
    data.LoggedInUser = u"xena"_s;
    data.LoggedInUserNr = 77;
    data.LoggedInRights = 5;
    return data;
}

void BM_XReport(benchmark::State& state) {
    zelko::test::Pty printer;
    zelko::TDataForm2& data = shiftData(printer);
    SilentPrompts prompts(true);
    NoDrawer drawer;
    zelko::CashDrawer logic(data, prompts, drawer);
    qlonglong bytes = 0;
    for (auto _ : state) {
        // Only the report is timed; reading what reached the pseudo-terminal happens while timing
        // is paused.
        logic.XReport(u"xena"_s);
        state.PauseTiming();
        // Draining the device keeps one iteration's output from mixing with the next. bytes keeps
        // the size of the last report.
        bytes = printer.read(0).size();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["sales"] = sales();
    // Any message the report raised is treated as a failure, and the message becomes the error
    // text.
    if (!prompts.last.isEmpty()) state.SkipWithError(qPrintable(prompts.last));
}
BENCHMARK(BM_XReport)->Unit(benchmark::kMillisecond);

void BM_XReport_Floor(benchmark::State& state) {
    zelko::test::Pty printer;
    zelko::TDataForm2& data = shiftData(printer);
    // Static, so one connection serves every run of this floor.
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(u"xreport"_s));
    // The same bytes as the report's.
    zelko::ShiftReportHead head;
    head.title = u"X REPORT"_s;
    head.user = u"xena"_s;
    head.printedAt = u"2026/12/13 12:00:00"_s;
    head.otherCaption = u"Other"_s;
    // The bytes are built once, before the loop, from the same figures reader and head. Only the
    // statements and the write are timed.
    const QByteArray report =
        zelko::RawText(zelko::ShiftReportLines(head, zelko::ReadShiftFigures(data.Connection, u"xena"_s, u"Other"_s)),
                       false);
    for (auto _ : state) {
        // The four figure queries run in one transaction; their rows are only counted.
        client.Query("begin");
        client.Query("select InvoiceType, count(*), sum(InvTotal), sum(Premium), sum(AmmTendered) from invoice_db "
                     "where InvBy = 'xena' and CUSet is null and InvClose = 'Close' group by InvoiceType");
        client.Query("select PaymentType, Description, count(*), sum(Ammount) from trans_db where PaymentBy = "
                     "'xena' and CUSet is null group by PaymentType, Description");
        client.Query("select sum(round(l.Price * l.Qty * ifnull(l.Discount, 0) / 100, 2)), sum(l.Price * l.Qty < "
                     "0), sum(if(l.Price * l.Qty < 0, round(l.Price * l.Qty - l.Price * l.Qty * ifnull(l.Discount, "
                     "0) / 100, 2), 0)) from invoice_db i join invoiceitem_db l on l.LinkId = i.Nr where i.InvBy = "
                     "'xena' and i.CUSet is null and i.InvClose = 'Close'");
        client.Query("select Kind, count(*), sum(Amount) from cashmove_db where `User` = 'xena' and CUSet is null "
                     "group by Kind");
        client.Query("commit");
        // The device is opened fresh each time. O_NOCTTY keeps it from becoming the process's
        // controlling terminal, and tcdrain waits until the bytes have been transmitted.
        const int fd = ::open(printer.device().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        if (fd >= 0) {
            (void)!::write(fd, report.constData(), size_t(report.size()));
            ::tcdrain(fd);
            ::close(fd);
        }
        // Drains the pseudo-terminal outside the timing, as the benchmark itself does.
        state.PauseTiming();
        printer.read(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_XReport_Floor)->Unit(benchmark::kMillisecond);

} // namespace xreport

} // namespace
