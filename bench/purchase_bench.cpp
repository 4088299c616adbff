// Closing a purchase invoice of 200 lines against ZELKO_BENCH_ITEMS own
// stock items (default 10,000; a million is the target): 180 lines match
// items, 20 make new ones. Time and statements. Its floor: the same
// statements over the bare client, in the same run.

#include "BenchDb.h"

#include "core/Statement.h"
#include "purchasing/PurchaseDocuments.h"
#include "support/TestServer.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Each invoice has 200 lines, and the last 20 carry no stock code, so 180 lines name existing
// items and 20 make new ones.
constexpr int kLines = 200, kNew = 20;

// The stock size is read on each call; it is the modulus that keeps every picked item number
// within 1..items().
int items() { return zelko::bench::ItemCount(); }

// A new open purchase invoice with its lines; its Nr.
qlonglong openInvoice(zelko::TDataForm2& data, int round) {
    // The invoice starts open ('PurcO') with InvNo 0; closing it is what gives it its number and
    // the closed state.
    zelko::Statement insert(data.Connection, u"insert into invoice_db (InvNo, InvClose, ClientName, InvDate, "
                                             "ShiftSet) values (0, 'PurcO', 'Supplier', 20261212, '')"_s);
    insert.Execute();
    // The new row's Nr becomes the LinkId of every line inserted below.
    const qlonglong nr = insert.LastInsertId().toLongLong();
    QStringList lines;
    for (int i = 0; i < kLines; ++i) {
        const int item = 1 + (round * 7919 + i * 4999) % items();
        const QString code = i < kLines - kNew ? u"IT%1"_s.arg(item) : QString();
        // Columns in order: LinkId, code, description, CostPrice 10.5, Qty 2, Discount 0, Price
        // 15, Price2 14, StockNo 0.
        lines << u"(%1, '%2', 'Line %3', 10.5, 2, 0, 15, 14, 0)"_s.arg(nr).arg(code).arg(i);
    }
    // All 200 lines go in one multi-row insert; it runs while timing is paused.
    zelko::Statement(data.Connection, u"insert into invoiceitem_db (LinkId, LMStockNo, Description, CostPrice, Qty, "
                                      "Discount, Price, Price2, StockNo) values "_s +
                                          lines.join(u','))
        .Execute();
    return nr;
}

void BM_ClosePurchaseInvoice(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(items());
    // The round advances each iteration, so every invoice picks a different set of items.
    int round = 0;
    qlonglong statements = 0;
    for (auto _ : state) {
        // Building the invoice and reading the counter stay outside the measured time; only
        // ClosePurchaseDocument is timed.
        state.PauseTiming();
        const qlonglong nr = openInvoice(data, ++round);
        const qlonglong before = zelko::bench::Questions(data);
        state.ResumeTiming();
        zelko::ClosePurchaseDocument(data, nr, false);
        state.PauseTiming();
        // The counter's difference less one is reported as the closing's statement count, and only
        // the last iteration's value survives the loop.
        statements = zelko::bench::Questions(data) - before - 1;
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
    state.counters["statements"] = double(statements);
}
// A fixed 20 iterations, so each run closes 20 fresh invoices.
BENCHMARK(BM_ClosePurchaseInvoice)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ClosePurchaseInvoice_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(items());
    // The bare client works on the same stock database that StockDatabase prepared.
    zelko::bench::BareClient c(zelko::bench::DatabaseName(items()));
    // Starting at 1000 keeps this benchmark's item picks apart from the rounds of
    // BM_ClosePurchaseInvoice in the same run.
    int round = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const qlonglong nr = openInvoice(data, ++round);
        const QByteArray n = QByteArray::number(nr);
        state.ResumeTiming();
        // Everything from begin to commit is one transaction, timed as a whole, in the order the
        // closing sends its statements.
        c.Query("begin");
        c.Query("select InvNo, InvClose, InvTotal from invoice_db where Nr = " + n + " for update");
        // The higher of the largest closed and the largest open purchase invoice number.
        c.Query("select GREATEST(IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'PurcC'), 0), "
                "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'PurcO'), 0))");
        // LAST_INSERT_ID(expr) stores the incremented counter for this connection, so the next
        // statement can use it without another select; order by Nr limit 1 touches only the first
        // global_db row.
        c.Query("update global_db set PurchaseInvNo = LAST_INSERT_ID(GREATEST(IFNULL(PurchaseInvNo, 0), 0) + 1) order "
                "by Nr limit 1");
        c.Query("update invoice_db set InvNo = LAST_INSERT_ID() where Nr = " + n);
        c.Query("select Nr, StockNo, Description, ExtraDescr, ModelNo, LMStockNo, Barcode, CostPrice, Price, Price2, "
                "Qty from invoiceitem_db where LinkId = " + n + " order by Nr");
        // The lines' items locked in the order of their numbers first.
        QByteArray codes, nrs;
        // Only the 180 coded lines take part in the lookup and the lock.
        for (int i = 0; i < kLines - kNew; ++i) {
            const int item = 1 + (round * 7919 + i * 4999) % items();
            codes += (i ? ",'IT" : "'IT") + QByteArray::number(item) + "'";
            nrs += (i ? "," : "") + QByteArray::number(item);
        }
        c.Query("select Nr from stock_db where BranchNo is null and LMStockNo in (" + codes + ")");
        // Items are locked in ascending Nr order, whatever order the lines list them in.
        c.Query("select Nr from stock_db where Nr in (" + nrs + ") order by Nr for update");
        for (int i = 0; i < kLines; ++i) {
            const int item = 1 + (round * 7919 + i * 4999) % items();
            const QByteArray code = i < kLines - kNew ? "IT" + QByteArray::number(item) : QByteArray();
            // Query's return value decides the branch: a non-zero result counts as an item found.
            // For the 20 uncoded lines the code is empty.
            const long long found = c.Query("select Nr, CostPrice, SalesPrice, SalesPrice2, Description, ExtraDescr "
                                            "from stock_db where LMStockNo = '" + code +
                                            "' and BranchNo is null order by Nr limit 1 for update");
            if (found) {
                c.Query("update stock_db set CostPrice = 11.97, SalesPrice = 15, SalesPrice2 = 14, Description = "
                        "'Line', Qty = IFNULL(Qty, 0) + 2 where Nr = " + QByteArray::number(item));
            } else {
                // A new item is inserted with a blank code, and the next statement gives it the
                // code 'LI' followed by its own Nr.
                c.Query("insert into stock_db (DateCreated, DateChanged, Qty, AlertQty, CostPrice, SalesPrice, "
                        "SalesPrice2, Barcode, ExtraDescr, ModelNo, Description, StartingQty, LMStockNo, NonStockItem, "
                        "Changed, BranchNo) values (20261212, 20261212, 2, 1, 11.97, 15, 14, '', '', '', 'Line', 0, "
                        "'', 'False', 'N', NULL)");
                c.Query("update stock_db set LMStockNo = concat('LI', LAST_INSERT_ID()) where Nr = LAST_INSERT_ID()");
            }
            c.Query("update invoiceitem_db set StockNo = " + QByteArray::number(item) + ", LMStockNo = '" + code +
                    "' where LinkId = " + n + " limit 1");
        }
        // Each line counts as Round(CostPrice*Qty,2) less its discount percent. Here that is 10.5
        // * 2 = 21.00 with discount 0, so 200 lines total 4200, the figure written on the next
        // line.
        c.Query("SELECT SUM(Round(CostPrice * Qty,2) - if(Discount is null or Discount = 0.00,0,(Round(CostPrice * "
                "Qty,2) * (Discount / 100)))) as Total FROM invoiceitem_db where LinkId = " + n);
        c.Query("update invoice_db set InvClose = 'PurcC', InvTotal = 4200 where Nr = " + n);
        c.Query("commit");
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_ClosePurchaseInvoice_Floor)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
