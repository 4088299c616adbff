// The monthly sales list over a month of a tenth of ZELKO_BENCH_LIST_STORED
// stored sales (default 100,000; the lists' target is 500,000 stored, a
// month of 50,000): the grouped statement and the layout of every page,
// without a printer. Its floor: the same statement over the bare client.

#include "BenchDb.h"

#include "cashup/Lists.h"
#include "core/Helpers.h"
#include "print/PageWriter.h"
#include "support/TestServer.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

int stored() { return zelko::bench::Size("ZELKO_BENCH_LIST_STORED", 100000); }
const QString kTag = u"lists"_s;
const QDate kFrom(2026, 11, 1), kTo(2026, 11, 30);

// Pages laid out, marks counted, nothing kept.
struct CountingCanvas : zelko::PageCanvas {
    void DrawText(const QRectF&, const QString&, const zelko::PageFont&, zelko::PageAlign) override { ++marks; }
    void DrawFrame(const QRectF&) override {}
    void DrawImage(const QRectF&, const QImage&) override {}
    void NewPage() override { ++pages; }
    double LineHeight(const zelko::PageFont& font) const override { return font.points * 1.15 / 72.0; }
    long long marks = 0;
    int pages = 1;
};

zelko::TDataForm2& listData() {
    return zelko::bench::Database(kTag, [](const QString& db) {
        // Ten months of sales, one of them November; two lines each.
        QStringList sales, lines;
        for (int i = 1; i <= stored(); ++i) {
            const int month = i % 10; // 0 is November 2026
            const int date = month == 0 ? 20261101 + i % 30 : 20260101 + (month - 1) * 100 + i % 28;
            sales.append(u"(%1, %1, %2, '%3', 'Close', 'Client %1', 'R%1', %4)"_s.arg(i).arg(i % 3)
                             .arg(i % 2 ? u"anna"_s : u"ben"_s).arg(date));
            lines.append(u"(%1, 12.50, 2, 0)"_s.arg(i));
            lines.append(u"(%1, 3.33, 3, 10)"_s.arg(i));
            if (sales.size() == 5000) {
                zelko::test::ExecOn(db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvBy, InvClose, ClientName, "
                                        "RefNo, InvDate) values "_s + sales.join(u','));
                zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, Price, Qty, Discount) values "_s +
                                            lines.join(u','));
                sales.clear();
                lines.clear();
            }
        }
        if (!sales.isEmpty()) {
            zelko::test::ExecOn(db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvBy, InvClose, ClientName, "
                                    "RefNo, InvDate) values "_s + sales.join(u','));
            zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, Price, Qty, Discount) values "_s +
                                        lines.join(u','));
        }
        zelko::test::ExecOn(db, u"analyze table invoice_db, invoiceitem_db"_s);
    });
}

void BM_MonthlySalesList(benchmark::State& state) {
    zelko::TDataForm2& data = listData();
    int pages = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const zelko::InvoiceList list =
            zelko::ReadInvoiceList(data.Connection, zelko::InvoiceListKind::Sales, {}, kFrom, kTo);
        CountingCanvas canvas;
        zelko::PageWriter writer(canvas);
        zelko::RenderInvoiceList(writer, list);
        pages = canvas.pages;
        rows = list.lines.size();
    }
    state.counters["sales"] = double(rows);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_MonthlySalesList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MonthlySalesList_Floor(benchmark::State& state) {
    listData();
    zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    const QByteArray sql =
        "SELECT i.BranchNo, i.InvNo, i.InvDate, i.InvBy, i.ClientName, i.RefNo, SUM(Round(it.Price * it.Qty,2) - "
        "(Round(it.Price * it.Qty,2) * (it.Discount / 100))), NULL FROM invoice_db i LEFT JOIN invoiceitem_db it ON "
        "it.LinkId = i.Nr WHERE (i.InvDate >= 20261101) and (i.InvDate <= 20261130) and i.InvClose = 'Close' GROUP "
        "BY i.Nr Order by i.BranchNo, i.InvNo";
    long long rows = 0;
    for (auto _ : state) rows = client.Query(sql);
    state.counters["sales"] = double(rows);
}
BENCHMARK(BM_MonthlySalesList_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
