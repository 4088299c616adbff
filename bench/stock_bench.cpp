// The stock view over ZELKO_BENCH_ITEMS own stock rows: opening it, and locating a row
// by Nr once it is open.

#include "BenchDb.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const int kRows = zelko::bench::ItemCount();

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
        nr = int(qint64(nr) * 7919 % kRows) + 1; // spread over the whole file
        if (!stock.Locate(u"Nr"_s, nr)) state.SkipWithError("row not found");
    }
}
BENCHMARK(BM_LocateStockByNr)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- the stock window and the stock search over the same 100,000 rows ----

#include "stock/StockLogic.h"
#include "stock/StockSearchLogic.h"
#include "core/Prompts.h"

namespace {

struct SilentPrompts : zelko::Prompts {
    void Message(const QString&) override {}
    bool YesNo(const QString&) override { return false; }
    bool OkCancel(const QString&) override { return false; }
    QString SaveFileName(const zelko::FileDialogOptions&) override { return {}; }
    QString OpenFileName(const zelko::FileDialogOptions&) override { return {}; }
    void Beep() override {}
};

struct NoStockWindows : zelko::StockWindows {
    void OpenStockSearch() override {}
    void OpenFullBarcodeList() override {}
    void OpenItemLabels(bool) override {}
    void OpenImportStock() override {}
    void UpdateToLM() override {}
};

zelko::TDataForm2& stockWindowData() {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(kRows);
    if (!data.Settings)
        data.Settings = std::make_unique<zelko::SettingsFile>(QStringLiteral("/nonexistent/bench.ini"));
    return data;
}

void BM_StockWindowOpen(benchmark::State& state) {
    zelko::TDataForm2& data = stockWindowData();
    SilentPrompts prompts;
    NoStockWindows windows;
    zelko::StockLogic logic(data, prompts, windows);
    for (auto _ : state) logic.Open();
}
BENCHMARK(BM_StockWindowOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StockResortByColumn(benchmark::State& state) {
    zelko::TDataForm2& data = stockWindowData();
    SilentPrompts prompts;
    NoStockWindows windows;
    zelko::StockLogic logic(data, prompts, windows);
    logic.Open();
    for (auto _ : state) logic.SortByColumn(4); // Qty, alternating ascending and descending
}
BENCHMARK(BM_StockResortByColumn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SearchForwardToLastRecord(benchmark::State& state) {
    zelko::TDataForm2& data = stockWindowData();
    zelko::StockSearchLogic search(data);
    search.Show();
    search.ReloadOrdered(); // by Description
    const QString last =
        data.StockTable.ValueAt(data.StockTable.RecordCount() - 1, QStringLiteral("Description")).toString();
    for (auto _ : state) {
        data.StockTable.First();
        if (!search.SearchDescription(last)) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_SearchForwardToLastRecord)->Unit(benchmark::kMillisecond);

void BM_SearchTypingJump(benchmark::State& state) {
    zelko::TDataForm2& data = stockWindowData();
    zelko::StockSearchLogic search(data);
    search.Show();
    search.TypingJump(zelko::StockSearchLogic::Kind::Description, QString()); // sorted once
    int i = 0;
    for (auto _ : state) {
        i = int((qint64(i) * 7919 + 13) % kRows) + 1;
        search.TypingJump(zelko::StockSearchLogic::Kind::Description, QStringLiteral("item %1").arg(i));
    }
}
BENCHMARK(BM_SearchTypingJump)->Unit(benchmark::kMillisecond);

void BM_SearchColourScreenful(benchmark::State& state) {
    zelko::TDataForm2& data = stockWindowData();
    data.Settings->WriteBool(QStringLiteral("LayBuySetup"), QStringLiteral("Enable"), true);
    zelko::StockSearchLogic search(data);
    search.Show();
    int first = 0;
    for (auto _ : state) {
        // one repaint: 40 visible rows × 4 columns
        for (int row = first; row < first + 40; ++row)
            for (int col = 0; col < 4; ++col) benchmark::DoNotOptimize(search.ColourOf(row));
        first = (first + 40) % (kRows - 40);
    }
}
BENCHMARK(BM_SearchColourScreenful)->Unit(benchmark::kMicrosecond);

} // namespace
