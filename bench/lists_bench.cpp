// The monthly sales list over a month of a tenth of ZELKO_BENCH_LIST_STORED
// stored sales (default 100,000; the lists' target is 500,000 stored, a
// month of 50,000): the grouped statement and the layout of every page,
// without a printer. Its floor: the same statement over the bare client.

#include "BenchDb.h"
#include "cashup/Lists.h"
#include "cashup/ListsLogic.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "print/BandedList.h"
#include "print/PageWriter.h"
#include "support/TestServer.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <mysql.h>

using namespace Qt::StringLiterals;

namespace {

int stored() { return zelko::bench::Size("ZELKO_BENCH_LIST_STORED", 100000); }
const QString kTag = u"lists"_s;
const QDate kFrom(2026, 11, 1), kTo(2026, 11, 30);

// Pages laid out, marks counted, nothing kept.
struct CountingCanvas : zelko::PageCanvas {
    void DrawText(const QRectF&, const QString&, const zelko::PageFont&, zelko::PageAlign) override { ++marks; }
    void DrawFrame(const QRectF&) override {}
    void FillRect(const QRectF&) override {}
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

// What the preview shows first: the month read, the list's pages counted
// and its first page drawn on a screen-sized image.
void BM_MonthlySalesListFirstPage(benchmark::State& state) {
    zelko::TDataForm2& data = listData();
    int pages = 0;
    for (auto _ : state) {
        zelko::LinesReport report = zelko::InvoiceListReport(
            zelko::ReadInvoiceList(data.Connection, zelko::InvoiceListKind::Sales, {}, kFrom, kTo));
        zelko::ImagePage shown(QSizeF(8.27, 11.69), 110);
        pages = report.PageCount(shown.Writer());
        report.RenderPage(0, shown.Writer());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_MonthlySalesListFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A page move in the preview of the month's list: the next page drawn on a
// screen-sized image, back and forth in the middle of the list.
void BM_MonthlySalesListPageMove(benchmark::State& state) {
    zelko::TDataForm2& data = listData();
    zelko::LinesReport report = zelko::InvoiceListReport(
        zelko::ReadInvoiceList(data.Connection, zelko::InvoiceListKind::Sales, {}, kFrom, kTo));
    int pages = 0;
    {
        zelko::ImagePage probe(QSizeF(8.27, 11.69), 110);
        pages = report.PageCount(probe.Writer());
    }
    int page = pages / 2;
    for (auto _ : state) {
        zelko::ImagePage shown(QSizeF(8.27, 11.69), 110);
        report.RenderPage(page, shown.Writer());
        benchmark::DoNotOptimize(shown.Image().constBits());
        page = page == pages / 2 ? page + 1 : pages / 2;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_MonthlySalesListPageMove)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

// Answers the save dialog with a file of the bench's own.
struct SaveTo : zelko::bench::SilentPrompts {
    explicit SaveTo(QString path) : path(std::move(path)) {}
    QString SaveFileName(const zelko::FileDialogOptions&) override { return path; }
    QString path;
};

// "Inv Export" of the month and "Export Grid" to CSV (arg 0) or to a
// workbook (arg 1): the export query opened, then the file written.
void BM_ExportMonth(benchmark::State& state) {
    zelko::TDataForm2& data = listData();
    QTemporaryDir dir;
    SaveTo prompts(dir.filePath(state.range(0) ? u"month.xlsx"_s : u"month.csv"_s));
    zelko::bench::NoProgress progress;
    for (auto _ : state) {
        zelko::OpenInvoiceExport(data, kFrom, kTo, zelko::ExportOrder::InvNo);
        if (!zelko::ExportGrid(data, prompts, progress)) state.SkipWithError("not written");
    }
    state.counters["rows"] = data.InvoiceExportQuery.RecordCount();
    state.counters["bytes"] = double(QFile(prompts.path).size());
    data.InvoiceExportQuery.Close();
}
BENCHMARK(BM_ExportMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: the same statement over the bare client, its rows written
// as comma-separated lines with plain stdio.
void BM_ExportMonth_Floor(benchmark::State& state) {
    listData();
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(u"floor.csv"_s).toUtf8();
    const zelko::test::ServerInfo s = zelko::test::TestServer();
    for (auto _ : state) {
        MYSQL* m = mysql_init(nullptr);
        mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                           s.password.toUtf8().constData(), zelko::bench::DatabaseName(kTag).toUtf8().constData(), 0,
                           nullptr, 0);
        mysql_query(m, "SELECT InvNo, CUSet, InvDate, InvClose, InvTotal, InvoiceType, InvBy, ShiftSet FROM invoice_db "
                       "where InvDate >= 20261101 and InvDate <= 20261130 and InvClose = 'Close' order by InvNo");
        MYSQL_RES* r = mysql_store_result(m);
        FILE* out = std::fopen(path.constData(), "w");
        const unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            for (unsigned i = 0; i < n; ++i) {
                if (i) std::fputc(',', out);
                if (row[i]) std::fputs(row[i], out);
            }
            std::fputs("\r\n", out);
        }
        std::fclose(out);
        mysql_free_result(r);
        mysql_close(m);
    }
}
BENCHMARK(BM_ExportMonth_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
