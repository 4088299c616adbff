// The stock import of ZELKO_BENCH_IMPORT_ROWS rows (default 100,000; the
// target is under 30 s): the file read and checked, every row stored with
// its LM stock number in one transaction. Its floor: the same statements
// over the bare client.

#include "BenchDb.h"

#include "core/Progress.h"
#include "stock/StockImport.h"
#include "stock/StockLogic.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Row count for both import benchmarks, read through Size from ZELKO_BENCH_IMPORT_ROWS with 100000
// as the second argument; it is called again inside the loops, so every call must give the same
// count.
int importRows() { return zelko::bench::Size("ZELKO_BENCH_IMPORT_ROWS", 100000); }

// Function-local statics make the first call write the CSV and every later call return the same
// path. The directory lives until the process ends, so the file is still there for each benchmark
// that uses it.
const QString& importFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(u"stock.csv"_s);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("\"SuppCode\",\"Description\",\"MatlCat\",\"MatID\",\"CostPrice1\",\"ReorderLevel\"\r\n");
        // Each row has the supplier code over 97 values, a quoted description with a comma inside
        // it, a category over 13 values, MatID as "60" followed by the index, and a cost of 10 +
        // (i % 500) * 0.37 to four places. For i = 3 that gives S3,"Item 3,
        // boxed",Cat3,603,11.1100,2.
        for (int i = 0; i < importRows(); ++i)
            f.write(QStringLiteral("S%1,\"Item %2, boxed\",Cat%3,60%2,%4,2\r\n")
                        .arg(i % 97).arg(i).arg(i % 13).arg(10 + i % 500 * 0.37, 0, 'f', 4)
                        .toUtf8());
        return p;
    }();
    return path;
}

// The callback inserts user 1, 'boss', with rights 5. The session fields are set again on every
// call, so each import runs as that user.
zelko::TDataForm2& importData() {
    zelko::TDataForm2& data = zelko::bench::Database(u"import"_s, [](const QString& db) {
        zelko::test::ExecOn(db, u"insert into user_db (Nr, UserName, Password, Rights) values (1, 'boss', '', 5)"_s);
    });
    data.LoggedInUserNr = 1;
    data.LoggedInRights = 5;
    data.LoggedInUser = u"boss"_s;
    return data;
}

void BM_ImportStock(benchmark::State& state) {
    zelko::TDataForm2& data = importData();
    zelko::bench::SilentPrompts prompts(true);
    zelko::bench::NoProgress progress;
    int imported = 0;
    for (auto _ : state) {
        zelko::StockImportLogic logic(data, prompts, progress);
        if (!logic.LoadFile(importFile())) state.SkipWithError("not read");
        // Counters are read after the loop, so they hold the last pass; with Iterations(1) that is
        // the only pass.
        imported = logic.Import();
    }
    state.counters["rows"] = imported;
    state.counters["progress"] = progress.position;
}
BENCHMARK(BM_ImportStock)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportStock_Floor(benchmark::State& state) {
    // Called only so that the import database exists before the bare client connects.
    importData();
    zelko::bench::BareClient client(zelko::bench::DatabaseName(u"import"_s));
    for (auto _ : state) {
        client.Query("begin");
        // Rows of 500 to an insert, then their numbers in one update.
        for (int from = 0; from < importRows(); from += 500) {
            // The last batch is clipped to the count. With 1,234 rows the batches are 0–499,
            // 500–999 and 1000–1233.
            const int to = std::min(importRows(), from + 500);
            QByteArray insert =
                "insert into stock_db (Description, `Group`, Barcode, CostPrice, AlertQty, "
                "DateCreated, NonStockItem) values ";
            for (int i = from; i < to; ++i)
                insert += (i == from ? "" : ", ") + QByteArray("('Item ") + QByteArray::number(i) +
                          ", boxed', 'Cat1', '60" + QByteArray::number(i) +
                          "', 10.37, 2, 20261212, 'False')";
            client.Query(insert);
            // After a multi-row insert the last insert id is the first row's Nr. The update
            // assumes the batch took consecutive numbers from it, so with first = 501 row 501 gets
            // 'IT501'.
            const long long first = client.LastInsertId();
            QByteArray update = "update stock_db set LMStockNo = case Nr";
            for (int i = from; i < to; ++i) {
                const QByteArray nr = QByteArray::number(first + (i - from));
                update += " when " + nr + " then 'IT" + nr + "'";
            }
            // A CASE without ELSE gives NULL to any Nr it does not list. The BETWEEN bound keeps
            // the update to this batch, so rows from earlier batches keep their numbers.
            update += " end where Nr between " + QByteArray::number(first) + " and " +
                      QByteArray::number(first + (to - from) - 1);
            client.Query(update);
        }
        client.Query("commit");
    }
    state.counters["rows"] = importRows();
}
BENCHMARK(BM_ImportStock_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
