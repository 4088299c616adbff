// The stock list over ZELKO_BENCH_ITEMS own items (default 10,000; a
// million is the target): the time until the preview shows its first page
// (the count, the first page's rows and their transfers, the page drawn on
// a screen image), and a page in the middle. Its floor: the same
// statements over the bare client.

#include "BenchDb.h"

#include "print/BandedList.h"
#include "print/PageWriter.h"
#include "stock/StockReports.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

int items() { return zelko::bench::ItemCount(); }

// Draws the page as the preview does: on an A4 image at 110 dpi.
void drawPage(zelko::StockListReport& report, int page, int* pages) {
    zelko::ImagePage image(QSizeF(8.27, 11.69), 110);
    *pages = report.PageCount(image.Writer());
    report.RenderPage(page < 0 ? *pages / 2 : page, image.Writer());
}

void BM_StockListFirstPage(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(items());
    int pages = 0;
    for (auto _ : state) {
        zelko::StockListReport report(data.Connection, zelko::StockListReport::Kind::Stock, std::nullopt, true,
                                      QDate(2026, 12, 12));
        drawPage(report, state.range(0) ? -1 : 0, &pages);
    }
    state.counters["items"] = items();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StockListFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StockListFirstPage_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(items());
    zelko::bench::BareClient client(zelko::bench::DatabaseName(items()));
    // The same page as the report's: its place from the same layout.
    long long offset = 0;
    if (state.range(0)) {
        zelko::StockListReport report(data.Connection, zelko::StockListReport::Kind::Stock, std::nullopt, true,
                                      QDate(2026, 12, 12));
        zelko::ImagePage image(QSizeF(8.27, 11.69), 110);
        zelko::PageWriter& writer = image.Writer();
        const int pages = report.PageCount(writer);
        offset = zelko::BandedList::LinesPerPage(writer, true) +
                 (pages / 2 - 1) * zelko::BandedList::LinesPerPage(writer, false);
    }
    for (auto _ : state) {
        client.Query("select count(*) from stock_db where BranchNo is null and Qty <> 0");
        client.Query("select Nr, Description, Qty, BranchNo, LMStockNo, Barcode from stock_db where BranchNo is null "
                     "and Qty <> 0 Order by LMStockNo, Nr limit 70 offset " + QByteArray::number(offset));
        client.Query("SELECT stocktrnsferitem_db.StockNo, Sum(stocktrnsferitem_db.Qty) FROM stocktrnsferitem_db, "
                     "stocktrnsfer_db where stocktrnsferitem_db.LinkID = stocktrnsfer_db.Nr and "
                     "stocktrnsfer_db.Closed = 'True' and StockNo in (1,2,3,4,5,6,7,8,9,10) group by StockNo");
    }
}
BENCHMARK(BM_StockListFirstPage_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
