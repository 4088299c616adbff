// Stock from the books over ZELKO_BENCH_LM_STOCK stock records (default
// 100,000) into as many head-office items: with half of them changed
// (argument 1) and with none (argument 0, a second run right after the
// first). Its floor: the same reads and writes over the bare client library
// for the server and the bare SQLite library for the books.

#include "BenchDb.h"
#include "accounting/Books.h"
#include "accounting/StockFromBooks.h"
#include "core/SettingsFile.h"
#include "support/TestServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Count of stock records in the books and of head-office items alike. The seeding, the floor's
// paging and the expected changed count all read it.
int records() {
    return zelko::bench::Size("ZELKO_BENCH_LM_STOCK", 100000);
}
// Tag of the head-office database. syncData seeds it, and bare() opens the same database by
// DatabaseName.
const QString kTag = u"lmstock"_s;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

QString booksDir() {
    // Built on the first call only. Record i gets code S<i>, description Item i (Mi), barcode
    // 600<i>, FSellingPrice1 20 and FQtyOnHand 5, so record 7 is S7, Item 7 (M7), 6007.
    static const QString dir = [] {
        const QString d = scratch().filePath(u"books"_s);
        zelko::Books::Create(d);
        zelko::Books books(d);
        books.Attach({u"Stock.DB"_s});
        books.Begin();
        for (int i = 1; i <= records(); ++i)
            books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, SExtraDesc, "
                       u"SBarCodeNumber, "
                       "FUnitCost, FSellingPrice1, FSellingPrice2, FReorderQty, FQtyOnHand) values "
                       "(?, ?, ?, '', ?, "
                       "10, 20, 0, 1, 5)"_s,
                       {i, u"S%1"_s.arg(i), u"Item %1 (M%1)"_s.arg(i), u"600%1"_s.arg(i)});
        books.Commit();
        return d;
    }();
    return dir;
}

zelko::TDataForm2& syncData() {
    zelko::TDataForm2& data = zelko::bench::Database(kTag, [](const QString& db) {
        // Items go in by multi-row inserts of up to 5,000 rows. With 12,345 records the batches
        // start at 1, 5001 and 10001, and the last holds 2,345. Item i carries LMStockNo S<i>,
        // matching book record i.
        for (int from = 1; from <= records(); from += 5000) {
            QStringList rows;
            for (int i = from; i < from + 5000 && i <= records(); ++i)
                rows.append(
                    u"('S%1', 'Item %1 (M%1)', '', '600%1', 'M%1', 11.40, 22.80, 0, 1, 5, 5, 20200101)"_s
                        .arg(i));
            zelko::test::ExecOn(
                db, u"insert into stock_db (LMStockNo, Description, ExtraDescr, Barcode, ModelNo, "
                    "CostPrice, SalesPrice, SalesPrice2, AlertQty, Qty, StartingQty, DateChanged) "
                    "values "_s +
                        rows.join(u','));
        }
    });
    // Settings are made only when absent. Pointing LMPath at booksDir here also builds the books
    // on the first call.
    if (!data.Settings) {
        data.Settings =
            std::make_unique<zelko::SettingsFile>(scratch().filePath(u"zelkopos.ini"_s));
        data.Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, booksDir());
        data.LoggedInRights = 5;
    }
    return data;
}

zelko::bench::BareClient& bare() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    return client;
}

// Half the items away from the books (argument 1), or none.
void prepare(bool halfChanged) {
    // All items first get Qty 5 and SalesPrice 22.80, equal to FQtyOnHand 5 and to FSellingPrice1
    // 20 times the floor's 1.14. For argument 1, items with even Nr are then moved off both
    // values.
    bare().Query("update stock_db set SalesPrice = 22.80, Qty = 5");
    if (halfChanged) bare().Query("update stock_db set SalesPrice = 1, Qty = 4 where Nr % 2 = 0");
}

void BM_StockFromBooks(benchmark::State& state) {
    zelko::TDataForm2& data = syncData();
    zelko::bench::SilentPrompts prompts;
    zelko::bench::NoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(state.range(0) != 0);
        state.ResumeTiming();
        const zelko::StockSyncCounts counts = zelko::StockFromBooks(data, prompts, progress);
        // The run is valid only if the changed count is half the records for argument 1 and zero
        // for argument 0: 50,000 of 100,000.
        if (counts.changed != (state.range(0) ? records() / 2 : 0))
            state.SkipWithError("not the items expected");
    }
    state.counters["records"] = records();
}
// One iteration per argument, with argument 1 first.
BENCHMARK(BM_StockFromBooks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StockFromBooks_Floor(benchmark::State& state) {
    // Called only so the items are seeded and the books built.
    syncData();
    for (auto _ : state) {
        state.PauseTiming();
        prepare(state.range(0) != 0);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(QDir(booksDir()).filePath(u"Stock.DB"_s).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* read = nullptr;
        // Keyset paging: each page takes the next 1,000 rows after the last (WStockID, rowid)
        // pair, starting from (-1, -1). 100,000 records give 100 full pages and then an empty read
        // that ends the loop.
        sqlite3_prepare_v2(
            db,
            "select rowid, WStockID, SStockCode, SDescription, SExtraDesc, SBarCodeNumber, "
            "FUnitCost, FSellingPrice1, FSellingPrice2, FReorderQty, FQtyOnHand from DB where "
            "(WStockID, rowid) > (?, ?) order by WStockID, rowid limit 1000",
            -1, &read, nullptr);
        sqlite3_int64 last = -1, lastId = -1;
        for (;;) {
            sqlite3_bind_int64(read, 1, lastId);
            sqlite3_bind_int64(read, 2, last);
            QByteArray codes;
            std::vector<std::pair<QByteArray, double>> wanted;
            while (sqlite3_step(read) == SQLITE_ROW) {
                last = sqlite3_column_int64(read, 0);
                lastId = sqlite3_column_int64(read, 1);
                const QByteArray code(reinterpret_cast<const char*>(sqlite3_column_text(read, 2)));
                // The codes form a JSON array such as ["S1","S2"] for json_table on the server.
                codes += (codes.isEmpty() ? "[\"" : ",\"") + code + "\"";
                wanted.emplace_back(code, sqlite3_column_double(read, 7) * 1.14);
            }
            sqlite3_reset(read);
            if (wanted.empty()) break;
            // Each page is one transaction: the select locks the page's items, and the left join
            // keeps codes that have no item. For argument 1, odd positions i update Nr = last -
            // (size - 1 - i). For rowids 1 to 1000, i = 1 gives Nr 2 and i = 999 gives Nr 1000,
            // the even Nr that prepare changed, so this relies on item Nr following the books'
            // rowid.
            bare().Query("begin");
            // The codes' keys and their items, as the program asks for them.
            bare().Query("select j.code, hex(weight_string(rtrim(j.code) collate utf8mb4_general_ci)), "
                         "s.Nr, s.Description, s.ExtraDescr, s.Barcode, s.ModelNo, s.CostPrice, "
                         "s.SalesPrice, s.SalesPrice2, s.AlertQty, s.Qty, s.StartingQty from (select "
                         "convert(code using utf8mb4) collate utf8mb4_general_ci as code from "
                         "json_table('" +
                         codes + "]', '$[*]' columns (code varchar(255) path '$')) t) j left join "
                         "stock_db s on s.BranchNo is null and s.LMStockNo = j.code order by s.Nr "
                         "for update");
            // Every other item differs in two columns, as prepared.
            if (state.range(0))
                for (std::size_t i = 1; i < wanted.size(); i += 2)
                    bare().Query(
                        "update stock_db set SalesPrice = '22.80', Qty = '5.00', DateChanged = "
                        "20261213 where "
                        "Nr = " +
                        QByteArray::number(qlonglong(last) - qlonglong(wanted.size() - 1 - i)));
            bare().Query("commit");
        }
        // The file is opened and closed inside each timed iteration.
        sqlite3_finalize(read);
        sqlite3_close(db);
    }
    state.counters["records"] = records();
}
BENCHMARK(BM_StockFromBooks_Floor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
