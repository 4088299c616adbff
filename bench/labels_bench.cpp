// 10,000 labels (5,000 items, a row of two labels each) printed to a PDF
// file: the stock rows read a page at a time, each row's barcode encoded and
// drawn as vectors. Reports the time and the file's size. Its floor: the
// same statements over the bare client and the same PDF pages with one
// filled rectangle per label instead of a barcode.

#include "BenchDb.h"
#include "core/SettingsFile.h"
#include "print/PageWriter.h"
#include "print/ui/PagedPreview.h"
#include "stock/BarcodePrinting.h"
#include "stock/Labels.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 5000; // Qty 2: one label row each, two labels across

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

zelko::TDataForm2& labelData() {
    zelko::TDataForm2& data = zelko::bench::Database(u"labels"_s, [](const QString& db) {
        QStringList rows;
        for (int i = 1; i <= kItems; ++i)
            rows.append(u"('Item %1 description', '6001%2', 'IT%1', 2, 'False', %3)"_s.arg(i)
                            .arg(i, 9, 10, QChar(u'0')).arg(10 + i % 90));
        zelko::test::ExecOn(db, u"insert into stock_db (Description, Barcode, LMStockNo, Qty, NonStockItem, "
                                "SalesPrice) values "_s + rows.join(u','));
    });
    if (!data.Settings) {
        data.Settings = std::make_unique<zelko::SettingsFile>(scratch().filePath(u"zelkopos.ini"_s));
        data.ProgramDir = scratch().path();
    }
    return data;
}

struct ToPdf : zelko::LabelWindows {
    void PrintLabels(const QString&, zelko::PagedReport& labels, int) override {
        zelko::WritePdf(
            path, [&labels](zelko::PageWriter& w) { zelko::RenderAllPages(labels, w); },
            zelko::Paper{false, labels.PaperSize()});
    }
    QString path = scratch().filePath(u"labels.pdf"_s);
};

void BM_LabelsToPdf(benchmark::State& state) {
    zelko::TDataForm2& data = labelData();
    zelko::bench::SilentPrompts prompts;
    ToPdf pdf;
    for (auto _ : state) {
        zelko::BarcodePrintingLogic logic(data, prompts, pdf, u"StockA"_s);
        logic.Print();
    }
    state.counters["labels"] = kItems * 2;
    state.counters["bytes"] = double(QFile(pdf.path).size());
}
BENCHMARK(BM_LabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// The label preview of 50,000 label rows (each item's quantity of 20 over
// the bench's items): the rows read and the first page shown, with the
// process's resident memory before and after. The pages are laid out when
// shown, never held.
void BM_LabelPreview50k(benchmark::State& state) {
    zelko::TDataForm2& data = labelData();
    zelko::bench::SilentPrompts prompts;
    ToPdf none;
    zelko::test::ExecOn(zelko::bench::DatabaseName(u"labels"_s), u"update stock_db set Qty = 20"_s);
    auto residentMb = [] {
        QFile status(u"/proc/self/status"_s);
        if (!status.open(QIODevice::ReadOnly)) return 0.0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return 0.0;
    };
    const double before = residentMb();
    int rows = 0;
    for (auto _ : state) {
        zelko::BarcodePrintingLogic logic(data, prompts, none, u"StockA"_s);
        zelko::LabelRowsReport labels = logic.Rows();
        zelko::PagedPreview preview(labels, prompts, u"Output Options"_s);
        rows = preview.PageCount();
        state.counters["rss_mb"] = residentMb();
    }
    state.counters["rss_before_mb"] = before;
    state.counters["rows"] = rows;
    zelko::test::ExecOn(zelko::bench::DatabaseName(u"labels"_s), u"update stock_db set Qty = 2"_s);
}
BENCHMARK(BM_LabelPreview50k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Its floor: the items read as the rows are, over the bare client.
void BM_LabelPreview50k_Floor(benchmark::State& state) {
    labelData();
    zelko::bench::BareClient client(zelko::bench::DatabaseName(u"labels"_s));
    for (auto _ : state)
        for (int after = 0; after < kItems; after += 500)
            client.Query(
                "SELECT Nr, LMStockNo, Barcode, Description, SalesPrice, Qty FROM stock_db Where "
                "NonStockItem = 'False' and Qty > 0 and Barcode <> '' and Nr > " +
                QByteArray::number(after) + " Order by Nr limit 500");
}
BENCHMARK(BM_LabelPreview50k_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LabelsToPdf_Floor(benchmark::State& state) {
    labelData();
    zelko::bench::BareClient client(zelko::bench::DatabaseName(u"labels"_s));
    const zelko::LabelLayout layout = zelko::LabelLayout::Default(true);
    const QString path = scratch().filePath(u"floor.pdf"_s);
    for (auto _ : state) {
        for (int after = 0; after < kItems; after += 500)
            client.Query("SELECT Nr, LMStockNo, Barcode, Description, SalesPrice, Qty FROM stock_db Where "
                         "NonStockItem = 'False' and Qty > 0 and Barcode <> '' and Nr > " +
                         QByteArray::number(after) + " Order by Nr limit 500");
        zelko::WritePdf(path, [&](zelko::PageWriter& w) {
            for (int row = 0; row < kItems; ++row) {
                if (row) w.NewPage();
                for (int c = 0; c < 2; ++c) {
                    const double left = c * (layout.width + layout.columnGap);
                    w.FillRect(layout.barcode.box.translated(left, 0));
                    w.DrawText(layout.name.box.translated(left, 0), u"Item description"_s, zelko::PageFont{},
                               zelko::PageAlign::Left);
                    w.DrawText(layout.price.box.translated(left, 0), u"R 12.50"_s, zelko::PageFont{},
                               zelko::PageAlign::Right);
                }
            }
        }, zelko::Paper{false, layout.RowSize()});
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_LabelsToPdf_Floor)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
