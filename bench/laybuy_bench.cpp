// The lay-buy window over ZELKO_BENCH_LAYBUYS lay-buys (default 10,000) with
// five payments each: opening it in mode "MAIN", and "Do Payment". Each has
// its floor: the same statements over the bare client library.

#include "BenchDb.h"

#include "core/Prompts.h"
#include "laybuy/LayBuyLogic.h"
#include "support/TestServer.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

using zelko::bench::SilentPrompts;

// Lay-buy count read through Size from ZELKO_BENCH_LAYBUYS with 10000 as the second argument. Both
// the seed and the floor's Nr cycle use it.
int layBuyCount() { return zelko::bench::Size("ZELKO_BENCH_LAYBUYS", 10000); }

// Drawer, receipt and page printing do nothing, so the timings cover only the logic and its
// statements.
struct NoDevices : zelko::LayBuyWindows {
    void OpenDrawer() override {}
    void PrintSale(const QString&) override {}
    void PrintPages(const QString&, const std::function<void(zelko::PageWriter&)>&) override {}
};

const QString kTag = u"laybuy"_s;

zelko::TDataForm2& layBuyData() {
    const int n = layBuyCount();
    // The seed runs in batches of up to 1,000 lay-buys, and the i <= n check clips the last batch:
    // n = 2,500 gives 1–1000, 1001–2000 and 2001–2500. Lay-buy i has Nr and InvNo both equal to i,
    // status 'LaybO', one item line with LinkId i, and five payments of 10 with LinkID i.
    zelko::TDataForm2& data = zelko::bench::Database(kTag, [n](const QString& db) {
        for (int from = 1; from <= n; from += 1000) {
            QStringList invoices, lines, payments;
            for (int i = from; i < from + 1000 && i <= n; ++i) {
                invoices.append(u"(%1, %1, 'LaybO', 100000, 100000, 1000, 'LayBuy', 'Client %1', 'R-%1', "
                                "20260101, 'anna', 3)"_s.arg(i));
                lines.append(u"('Bed', 1, %1, 1, 100000, 50000, 0)"_s.arg(i));
                for (int p = 0; p < 5; ++p) payments.append(u"('Payment', 10, 20260101, %1, 'Cash', 'anna')"_s.arg(i));
            }
            zelko::test::ExecOn(db, u"insert into invoice_db (Nr, InvNo, InvClose, InvTotal, AmmTendered, "
                                    "Premium, InvoiceType, ClientName, ClientVatNo, InvDate, InvBy, TermMonths) "
                                    "values "_s + invoices.join(u','));
            zelko::test::ExecOn(db, u"insert into invoiceitem_db (Description, StockNo, LinkId, Qty, Price, "
                                    "CostPrice, Discount) values "_s + lines.join(u','));
            zelko::test::ExecOn(db, u"insert into trans_db (Description, Ammount, Date, LinkID, PaymentType, "
                                    "PaymentBy) values "_s + payments.join(u','));
        }
    });
    // Only set when absent, so repeated calls keep the first settings object.
    if (!data.Settings)
        data.Settings = std::make_unique<zelko::SettingsFile>(QStringLiteral("/nonexistent/bench.ini"));
    // Matches the InvBy and PaymentBy of the seeded rows.
    data.LoggedInUser = u"anna"_s;
    return data;
}

// One client for all floors, connected on first use to the lay-buy database and kept for the rest
// of the process.
zelko::bench::BareClient& bare() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    return client;
}

// Payments, paid, owing of the current lay-buy.
void refreshFloor(const QByteArray& invNo) {
    // The id is pasted into the SQL unquoted, so it must be a plain number. Callers pass Nr, which
    // the seed makes equal to InvNo.
    bare().Query("select * from trans_db where LinkID = " + invNo + " order by Nr");
    bare().Query("SELECT Sum(Ammount) as Total FROM trans_db where LinkID = " + invNo);
}

void BM_LayBuyWindowOpen(benchmark::State& state) {
    zelko::TDataForm2& data = layBuyData();
    SilentPrompts prompts(true);
    NoDevices devices;
    // The logic is built once, and each iteration reopens the main view on it.
    zelko::LayBuyLogic logic(data, prompts, devices);
    for (auto _ : state) logic.OpenMain();
    state.counters["laybuys"] = data.InvoiceTable.RecordCount();
}
BENCHMARK(BM_LayBuyWindowOpen)->Unit(benchmark::kMillisecond);

void BM_LayBuyWindowOpen_Floor(benchmark::State& state) {
    layBuyData();
    for (auto _ : state) {
        // The same reads as the opening: open and closed lay-buys by InvNo, the first lay-buy's
        // items, then its payments and their sum.
        bare().Query("select * from invoice_db where InvClose='LaybO' or InvClose='LaybC' order by InvNo");
        bare().Query("select * from invoiceitem_db\nwhere LinkId = 1");
        refreshFloor("1");
    }
}
BENCHMARK(BM_LayBuyWindowOpen_Floor)->Unit(benchmark::kMillisecond);

void BM_LayBuyPayment(benchmark::State& state) {
    zelko::TDataForm2& data = layBuyData();
    SilentPrompts prompts(true);
    NoDevices devices;
    zelko::LayBuyLogic logic(data, prompts, devices);
    // Opened once before timing, so InvoiceTable already holds the lay-buys the loop walks.
    logic.OpenMain();
    int row = 0;
    for (auto _ : state) {
        // Each payment to another lay-buy, as a shop takes them.
        state.PauseTiming();
        // Cycles over every loaded record: with 10,000 records, pass 10,000 goes back to record 0.
        // The move and the Refresh happen while the timer is paused, so only the payment is
        // measured.
        data.InvoiceTable.MoveTo(row++ % data.InvoiceTable.RecordCount());
        logic.Refresh();
        state.ResumeTiming();
        // One cent in cash on each pass.
        logic.view().amountToPay = u"0.01"_s;
        logic.ChoosePaymentType(u"Cash"_s);
        logic.DoPayment();
    }
}
BENCHMARK(BM_LayBuyPayment)->Unit(benchmark::kMillisecond);

void BM_LayBuyPayment_Floor(benchmark::State& state) {
    layBuyData();
    int i = 0;
    for (auto _ : state) {
        // Walks Nr 1 to n and then wraps: with n = 10,000, pass 10,000 is Nr 1 again.
        const QByteArray nr = QByteArray::number(i++ % layBuyCount() + 1); // Nr and InvNo alike
        bare().Query("SELECT Sum(Ammount) as Total FROM trans_db where LinkID = " + nr);
        bare().Query("begin");
        // The for update locks the invoice row until the commit below. The payment insert and the
        // Days30 write happen under that lock.
        bare().Query("select InvClose, InvNo, InvTotal, BranchNo, Days30, Days60, Days90, Days120 "
                     "from invoice_db where Nr = " + nr + " for update");
        bare().Query("SELECT Sum(Ammount) as Total FROM trans_db where LinkID = " + nr);
        bare().Query("insert into trans_db(Description,Ammount,Date,LinkID,PaymentType,PaymentBy,BranchNo) "
                     "values ('Payment', 0.01, 20261212, " + nr + ", 'Cash', 'anna', NULL)");
        // The floor writes a constant -0.01 rather than a computed balance.
        bare().Query("update `invoice_db` set `Days30` = -0.01 where Nr = " + nr);
        bare().Query("commit");
        // After the commit, the same two reads that the window's refresh sends.
        refreshFloor(nr);
    }
}
BENCHMARK(BM_LayBuyPayment_Floor)->Unit(benchmark::kMillisecond);

} // namespace
