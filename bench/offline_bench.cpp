// A till's journal of 1,000 offline sales of 5 lines replayed onto the
// server over ZELKO_BENCH_ITEMS stock items, against its floor: the same
// statements (the id looked up, the number taken, the invoice, its lines in
// one insert, five stock updates, the commit) sent by the bare client.

#include "BenchDb.h"
#include "core/DataForm2.h"
#include "pos/OfflineJournal.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSales = 1000;
constexpr int kLines = 5;

int itemOf(int sale, int line) {
    return int((qint64(sale) * 7919 + line * 104729) % zelko::bench::ItemCount()) + 1;
}

// A journal of kSales waiting sales, made once; each run gives every sale
// a fresh id of the run's own workstation and marks it waiting again.
struct Journal {
    QTemporaryDir dir;
    QString path = dir.filePath(u"journal.db"_s);
    int runs = 0;
    Journal() {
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
        const QString workstation = u"B"_s + QString::number(++runs);
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        const QByteArray sql = "update sale set StoredInvNo = null, OfflineId = '" + workstation.toUtf8() +
                               "-' || Seq";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return workstation;
    }
};

Journal& journal() {
    static Journal j;
    return j;
}

void BM_OfflineReplay(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    Journal& j = journal();
    for (auto _ : state) {
        state.PauseTiming();
        const QString workstation = j.nextRun();
        zelko::OfflineJournal journal(j.path, workstation);
        state.ResumeTiming();
        if (zelko::ReplayOfflineSales(data.Connection, journal) != kSales) state.SkipWithError("not all stored");
    }
    state.counters["sales"] = kSales;
}
BENCHMARK(BM_OfflineReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OfflineReplay_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(zelko::bench::ItemCount());
    zelko::bench::BareClient bare(data.Connection.Database());
    static int run = 0; // across repetitions: every id is new
    for (auto _ : state) {
        const QByteArray workstation = "F" + QByteArray::number(++run) + "-";
        for (int s = 0; s < kSales; ++s) {
            const QByteArray id = workstation + QByteArray::number(s + 1);
            bare.Query("start transaction");
            bare.Query("select InvNo, OfflineKey from invoice_db where OfflineId = '" + id + "'");
            bare.Query("select GREATEST("
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'Close'), 0), "
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybC'), 0), "
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybO'), 0), "
                       "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybX'), 0)) as MaxNo");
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
            for (int l = 0; l < kLines; ++l) {
                items.push_back(itemOf(s, l));
                lines += (l ? ", (" : "(") + nr + ", " + QByteArray::number(items.back()) +
                         ", 'Item', '12.50', '0.00', '1.00', '0.00', '5.00', '')";
            }
            bare.Query(lines);
            std::sort(items.begin(), items.end());
            for (const int item : items)
                bare.Query("update stock_db set Qty = Qty - '1.00' where Nr = " + QByteArray::number(item) +
                           " and NonStockItem = \"False\"");
            bare.Query("commit");
        }
    }
    state.counters["sales"] = kSales;
}
BENCHMARK(BM_OfflineReplay_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
