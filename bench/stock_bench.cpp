// The stock view over 100,000 own stock rows: opening it, and locating a row
// by Nr once it is open.

#include "BenchDb.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 100000;

void BM_OpenStockView(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(kRows);
    zelko::Dataset& stock = data.StockTable;
    for (auto _ : state) {
        stock.Close();
        stock.SetSql(u"select * from stock_db\nwhere BranchNo is null"_s);
        stock.Open();
        benchmark::DoNotOptimize(stock.RecordCount());
    }
    state.counters["rows"] = stock.RecordCount();
}
BENCHMARK(BM_OpenStockView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LocateStockByNr(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(kRows);
    zelko::Dataset& stock = data.StockTable;
    if (!stock.Active()) {
        stock.SetSql(u"select * from stock_db\nwhere BranchNo is null"_s);
        stock.Open();
    }
    int nr = 1;
    for (auto _ : state) {
        nr = (nr * 7919) % kRows + 1; // spread over the whole file
        if (!stock.Locate(u"Nr"_s, nr)) state.SkipWithError("row not found");
    }
}
BENCHMARK(BM_LocateStockByNr)->Unit(benchmark::kMicrosecond);

} // namespace
