// "Import Stock Items" of ZELKO_BENCH_SHEET_ROWS rows (default 100,000)
// from an .xlsx workbook (argument 0) and a CSV file (argument 1): the sheet
// opened (read, every row's item looked up), then imported into one
// purchase invoice whose line view is read again, with the process's
// resident memory after each. Floors: the bare libraries reading the file
// (libzip with Qt's XML reader, libcsv) and the same statements over the
// bare client.

#include "BenchDb.h"
#include "core/SettingsFile.h"
#include "core/Workbook.h"
#include "purchasing/PurchaseLogic.h"
#include "purchasing/SheetImport.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <csv.h>
#include <malloc.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// Rows in each test file, from ZELKO_BENCH_SHEET_ROWS, defaulting to 100,000.
int sheetRows() {
    return zelko::bench::Size("ZELKO_BENCH_SHEET_ROWS", 100000);
}
const QString kTag = u"sheet"_s;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The header row is SheetImport's own column list, so the written files match the columns the
// import expects.
const QStringList& header() {
    return zelko::SheetImport::Columns();
}

// The price list: every tenth row names an item of the own stock by its
// stock number, the others are new.
QString file(bool csv) {
    // The path is cached per kind, with index 0 for .xlsx and 1 for CSV, so each file is written
    // at most once per process.
    static QString paths[2];
    QString& path = paths[csv];
    if (!path.isEmpty()) return path;
    path = scratch().filePath(csv ? u"prices.csv"_s : u"prices.xlsx"_s);
    // Ten columns per row. Column 8, the stock number, is filled only when i is a multiple of ten,
    // as i/10 + 1: row 10 names item 2 and row 100,000 names item 10,001.
    auto row = [](int i) {
        return QStringList{u"Item %1 blue"_s.arg(i),
                           u"%1.40"_s.arg(i % 90 + 10),
                           u"0"_s,
                           u"%1.25"_s.arg(i % 50 + 5),
                           u"M%1"_s.arg(i % 700),
                           QString::number(i % 12 + 1),
                           QString(),
                           u"L%1"_s.arg(i),
                           i % 10 ? QString() : QString::number(i / 10 + 1),
                           u"600%1"_s.arg(i)};
    };
    if (csv) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Fields are joined with plain commas and no quoting, and lines end in CRLF.
        f.write(header().join(u',').toUtf8() + "\r\n");
        for (int i = 1; i <= sheetRows(); ++i)
            f.write(row(i).join(u',').toUtf8() + "\r\n");
    } else {
        zelko::Workbook book(path);
        // Row 0 of the workbook holds the header.
        for (int c = 0; c < header().size(); ++c)
            book.Text(0, c, header()[c]);
        for (int i = 1; i <= sheetRows(); ++i) {
            const QStringList cells = row(i);
            for (int c = 0; c < cells.size(); ++c) {
                // Empty cells are left out of the workbook.
                if (cells[c].isEmpty()) continue;
                // Columns 1, 2, 3, 5 and 8 are written as numbers, the rest as text.
                if (c == 1 || c == 2 || c == 3 || c == 5 || c == 8)
                    book.Number(i, c, cells[c].toDouble());
                else
                    book.Text(i, c, cells[c]);
            }
        }
        // The workbook is closed before its path is handed out.
        book.Close();
    }
    return path;
}

zelko::TDataForm2& sheetData() {
    zelko::TDataForm2& data = zelko::bench::Database(kTag, [](const QString& db) {
        QStringList items;
        // sheetRows()/10 + 1 items are created, so every stock number in column 8 names an
        // existing row (10,001 for 100,000 rows). User 1, 'boss' with rights 5, matches the
        // logged-in user set below.
        for (int i = 1; i <= sheetRows() / 10 + 1; ++i)
            items.append(u"('Item %1')"_s.arg(i));
        zelko::test::ExecOn(db, u"insert into stock_db (Description) values "_s + items.join(u','));
        zelko::test::ExecOn(
            db,
            u"insert into user_db (Nr, UserName, Password, Rights) values (1, 'boss', '', 5)"_s);
    });
    if (!data.Settings) {
        data.Settings =
            std::make_unique<zelko::SettingsFile>(scratch().filePath(u"zelkopos.ini"_s));
        // The branch number is set to 0.
        data.Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
        data.LoggedInUser = u"boss"_s;
        data.LoggedInUserNr = 1;
        data.LoggedInRights = 5;
    }
    return data;
}

zelko::bench::BareClient& bare() {
    // One static connection, shared by newInvoice and all the floors.
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    return client;
}

// The memory the process holds, what it freed given back first.
double residentMb() {
    // Freed heap is returned first, so VmRSS shows only what is still held. The value is in kB, so
    // "VmRSS: 204800 kB" gives 200.0 MB; an unreadable file gives 0.
    malloc_trim(0);
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

// Window calls do nothing: ChooseAccount answers false and ChoosePeriod answers -1.
struct NoWindows : zelko::PurchaseWindows {
    void OpenStockSearch() override {}
    void OpenGrnQuantities() override {}
    void PrintPages(const QString&, const std::function<void(zelko::PageWriter&)>&) override {}
    bool ChooseAccount(zelko::AccountSearch&) override { return false; }
    int ChoosePeriod(const std::vector<zelko::BooksPeriod>&) override { return -1; }
};

// A new open purchase invoice, the last one, so the window opens on it.
QByteArray newInvoice() {
    // All invoices and lines are removed first, which leaves the new open invoice as the only one
    // and thus the last.
    bare().Query("delete from invoiceitem_db");
    bare().Query("delete from invoice_db");
    bare().Query(
        "insert into invoice_db (InvNo, InvClose, BranchNo, ShiftSet) values (0, 'PurcO', 0, '')");
    return QByteArray::number(bare().LastInsertId());
}

void BM_SheetOpen(benchmark::State& state) {
    zelko::TDataForm2& data = sheetData();
    zelko::bench::SilentPrompts prompts;
    zelko::bench::NoProgress progress;
    // The argument picks the file: 0 for .xlsx, 1 for CSV.
    const QString path = file(state.range(0) != 0);
    state.counters["rss_before_mb"] = residentMb();
    for (auto _ : state) {
        zelko::SheetImport sheet(data, prompts, progress);
        // Failure to open fails the run, and so does failure to connect the first sheet when the
        // file lists any sheets.
        if (!sheet.OpenFile(path) ||
            (!sheet.view().sheets.isEmpty() && !sheet.ConnectSheet(sheet.view().sheets[0])))
            state.SkipWithError(prompts.last.toStdString().c_str());
        // Reading memory and the row count stays outside the measured time.
        state.PauseTiming();
        state.counters["rss_mb"] = residentMb();
        state.counters["rows"] = double(sheet.Table().rows.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SheetOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SheetImport(benchmark::State& state) {
    zelko::TDataForm2& data = sheetData();
    zelko::bench::SilentPrompts prompts;
    zelko::bench::NoProgress progress;
    NoWindows windows;
    for (auto _ : state) {
        state.PauseTiming();
        // Setup is excluded from the measured time: the fresh invoice, the purchase logic opened
        // on it and the sheet opened and connected. Only ImportFromSheet is timed.
        newInvoice();
        zelko::PurchaseLogic logic(data, prompts, windows, QString());
        logic.Open();
        zelko::SheetImport sheet(data, prompts, progress);
        sheet.OpenFile(file(state.range(0) != 0));
        if (!sheet.view().sheets.isEmpty()) sheet.ConnectSheet(sheet.view().sheets[0]);
        state.ResumeTiming();
        // Anything other than every row imported counts as a failure.
        if (logic.ImportFromSheet(sheet) != sheetRows())
            state.SkipWithError(prompts.last.toStdString().c_str());
        state.PauseTiming();
        state.counters["rss_mb"] = residentMb();
        // The window is closed after memory is read, so the reading includes what the import
        // holds.
        logic.CloseWindow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SheetImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ----------------------------------------------------------------- floors

// The rows' stock numbers, looked up as the page does: 500 a statement.
void lookUpFloor(const std::vector<QByteArray>& stockNos) {
    // Numbers go 500 per statement, so 10,000 stock numbers take 20 statements.
    for (std::size_t from = 0; from < stockNos.size(); from += 500) {
        QByteArray in;
        for (std::size_t i = from; i < std::min(stockNos.size(), from + 500); ++i)
            in += (in.isEmpty() ? "" : ",") + stockNos[i];
        bare().Query("select Nr from stock_db where BranchNo is null and Nr in (" + in + ")");
    }
}

void BM_SheetOpen_Floor(benchmark::State& state) {
    sheetData();
    const bool csv = state.range(0) != 0;
    const QString path = file(csv);
    for (auto _ : state) {
        // Each iteration starts as the page's does: what the last one freed
        // given back, so both pay for the memory they touch.
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        std::vector<QByteArray> stockNos;
        if (csv) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            // The callbacks' shared state: the column within the current record, the records seen
            // so far and where to collect the numbers.
            struct Fields {
                int column = 0, record = 0;
                std::vector<QByteArray>* stockNos;
            } fields{0, 0, &stockNos};
            csv_parser parser;
            csv_init(&parser, CSV_APPEND_NULL);
            auto field = [](void* data, size_t size, void* self) {
                auto* f = static_cast<Fields*>(self);
                // The column is compared before it is incremented. Only non-empty column 8 values
                // are kept, and record 0, the header, is skipped.
                if (f->column++ == 8 && size > 0 && f->record > 0)
                    f->stockNos->emplace_back(static_cast<const char*>(data), qsizetype(size));
            };
            // At each record's end the column resets and the record count advances.
            auto record = [](int, void* self) {
                auto* f = static_cast<Fields*>(self);
                f->column = 0;
                ++f->record;
            };
            csv_parse(&parser, bytes.constData(), size_t(bytes.size()), field, record, &fields);
            // csv_fini flushes a final record that has no line end.
            csv_fini(&parser, field, record, &fields);
            csv_free(&parser);
        } else {
            int error = 0;
            zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
            // Both parts are read. Shared strings have no c elements, so numbers are collected
            // only from the sheet.
            for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
                zip_file_t* f = zip_fopen(zip, part, 0);
                QXmlStreamReader xml;
                // The reader is fed 64 KiB at a time. PrematureEndOfDocumentError means it has run
                // out of input, so the next block is read; a read of zero or less ends the part.
                char buffer[1 << 16];
                bool stockNo = false;
                for (;;) {
                    xml.readNext();
                    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
                        if (n <= 0) break;
                        xml.addData(QByteArray(buffer, qsizetype(n)));
                        continue;
                    }
                    if (xml.atEnd() || xml.hasError()) break;
                    // Only cells whose reference starts with column I, the ninth column and so the
                    // stock number, are marked.
                    if (xml.isStartElement() && xml.name() == u"c")
                        stockNo = xml.attributes().value(QStringLiteral("r")).startsWith(u'I');
                    bool number = false;
                    // A marked cell's text is kept only if it reads as an integer.
                    if (stockNo && xml.isCharacters() && (xml.text().toInt(&number), number))
                        stockNos.push_back(xml.text().toLatin1());
                }
                zip_fclose(f);
            }
            // The archive was only read, so it is discarded rather than written.
            zip_discard(zip);
        }
        lookUpFloor(stockNos);
    }
}
BENCHMARK(BM_SheetOpen_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SheetImport_Floor(benchmark::State& state) {
    sheetData();
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the invoice is excluded from the measured time; everything from begin onward is
        // timed.
        const QByteArray nr = newInvoice();
        state.ResumeTiming();
        bare().Query("begin");
        bare().Query("select InvClose from invoice_db where Nr = " + nr + " for update");
        std::vector<QByteArray> stockNos;
        // The same numbers the file's column 8 holds: i = 10, 20, … gives 2, 3, …
        for (int i = 10; i <= sheetRows(); i += 10)
            stockNos.push_back(QByteArray::number(i / 10 + 1));
        lookUpFloor(stockNos);
        // Lines go 500 per insert, in the same column order as the statement below. The first
        // value (%7) is the invoice's Nr, and StockNo is 0 except on every tenth row.
        for (int from = 1; from <= sheetRows(); from += 500) {
            QByteArray values;
            for (int i = from; i < from + 500 && i <= sheetRows(); ++i)
                values +=
                    (values.isEmpty() ? "" : ",") +
                    QStringLiteral(
                        "(%7, 'Item %1 blue', %2.40, 0, %3.25, 'M%4', %5, '', %6, 'L%1', '600%1')")
                        .arg(i)
                        .arg(i % 90 + 10)
                        .arg(i % 50 + 5)
                        .arg(i % 700)
                        .arg(i % 12 + 1)
                        .arg(i % 10 ? 0 : i / 10 + 1)
                        .arg(QString::fromLatin1(nr))
                        .toUtf8();
            bare().Query("insert into invoiceitem_db (LinkId, Description, Price, Price2, "
                         "CostPrice, ModelNo, Qty, "
                         "ExtraDescr, StockNo, LMStockNo, Barcode) values " +
                         values);
        }
        // The lines are committed before the line view is read.
        bare().Query("commit");
        // The line view read again.
        bare().Query("select * from invoiceitem_db where LinkId = " + nr);
    }
}
BENCHMARK(BM_SheetImport_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
