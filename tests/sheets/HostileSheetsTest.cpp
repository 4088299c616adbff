// Workbooks made here: an .xlsx's dates, truths and escaped texts read as the
// sheet shows them; and spreadsheets made to hurt the program: rows and columns past a
// sheet's end, cells longer than a cell, repeats that would fill a sheet
// many times over, a part that unpacks a hundredfold. Each is refused with
// the limit it passed and where; read by a program of its own under an
// address-space limit, none crashes or runs out of memory. A header cell far
// to the right does not widen the rows.
#include "sheets/Spreadsheet.h"
#include "support/SheetFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <span>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

using test::OdsCell;
using test::OdsFile;
using test::XlsxFile;

QString readReason(const QString& path) {
    try {
        const std::unique_ptr<Spreadsheet> book = Spreadsheet::Open(path);
        book->Read(book->Sheets().value(0));
    } catch (const SheetError& e) {
        return e.Reason();
    }
    return u"(read)"_s;
}

TEST(WorkbookValuesTest, DatesTruthsAndEscapesAreReadAsTheSheetShowsThem) {
    QTemporaryDir dir;
    // Style 1 a built-in date format, 2 one of the workbook's own with a
    // time, 3 a number format with a "d" only in quotes.
    const QByteArray styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd hh:mm\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; d&quot;\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs>";
    const QByteArray sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Day</t></is></c><c r=\"B1\" t=\"inlineStr\"><is>"
        "<t>When</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Note</t></is></c><c r=\"D1\" t=\"inlineStr\">"
        "<is><t>Days</t></is></c><c r=\"E1\" t=\"inlineStr\"><is><t>Stocked</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45296</v></c><c r=\"B2\" s=\"2\"><v>45296.5</v></c>"
        "<c r=\"C2\" t=\"s\"><v>0</v></c><c r=\"D2\" s=\"3\"><v>12.5</v></c><c r=\"E2\" t=\"b\"><v>1</v></c></row>";
    const std::unique_ptr<Spreadsheet> book =
        Spreadsheet::Open(XlsxFile(dir, u"values"_s, sheet, "<si><t>two_x000D_lines _x005F_x</t></si>", styles));
    const SheetTable t = book->Read(u"S"_s);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0], (QStringList{u"2024-01-05"_s, u"2024-01-05 12:00:00"_s, u"two\rlines _x"_s,
                                      u"12.5"_s, u"TRUE"_s}));
}

TEST(HostileSheetsTest, EachLimitIsSaidWithWhereItWasPassed) {
    QTemporaryDir dir;
    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c></row>";
    const QByteArray longText(40000, 'x');
    // A header of every column, then a row repeated to the sheet's end with
    // a value in every column.
    const QByteArray repeated =
        "<table:table-row>" + OdsCell("H", " table:number-columns-repeated=\"16384\"") +
        "</table:table-row><table:table-row table:number-rows-repeated=\"1000000000\">" +
        OdsCell("x", " table:number-columns-repeated=\"16384\"") + "</table:table-row>";
    struct Case {
        const char* what;
        QString path, reason;
    };
    const Case cases[] = {
        {"a row two thousand million rows down",
         XlsxFile(dir, u"far-row"_s, header + "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>"),
         u"Row 2,000,000,000 is past the last row a sheet can have (1,048,576)."_s},
        {"a column of eight letters",
         XlsxFile(dir, u"far-column"_s, header + "<row r=\"2\"><c r=\"ZZZZZZZZ2\"><v>1</v></c></row>"),
         u"The cell ZZZZZZZZ2 is past the last column a sheet can have (XFD, 16,384)."_s},
        {"a cell longer than a cell",
         XlsxFile(dir, u"long-cell"_s,
              header + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>"),
         u"The cell A2 holds "_s},
        {"a shared text longer than a cell",
         XlsxFile(dir, u"long-string"_s, header, "<si><t>" + longText + "</t></si>"),
         u"Shared text 1 of the workbook is longer than a cell can hold (32,767 characters)."_s},
        {"a row repeated a thousand million times with a cell repeated 16,384 times",
         OdsFile(dir, u"repeats"_s, repeated),
         u"By row 2 the sheet holds more than 12,000,000 cells"_s},
        {"two hundred million spaces",
         OdsFile(dir, u"spaces"_s, "<table:table-row>" + OdsCell("Description") + "</table:table-row><table:table-row>" +
                                   OdsCell("<text:s text:c=\"200000000\"/>") + "</table:table-row>"),
         u"The cell A2 holds 200,000,000 characters, more than a cell of a sheet can hold (32,767)."_s},
    };
    // CSV files: a cell longer than a cell, and a file larger than any
    // price list (its size, without a byte of it read).
    auto csv = [&dir](const QString& name, const QByteArray& bytes, qint64 size = 0) {
        QFile f(dir.filePath(name + u".csv"_s));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        if (size > 0) f.resize(size);
        return f.fileName();
    };
    const Case files[] = {
        {"a CSV cell longer than a cell", csv(u"long-csv-cell"_s, "Description,Qty\nCup,1\n\"" + longText + "\",2\n"),
         u"A cell of the record on line 3 holds 40,000 characters, more than a cell of a sheet can hold (32,767)."_s},
        {"a CSV file of 300 MB", csv(u"huge"_s, "Description\n", 300LL << 20),
         u"The file is 300 MB, more than a price list this program imports (256 MB)."_s},
    };
    for (const auto& list : {std::span<const Case>(cases), std::span<const Case>(files)})
        for (const Case& c : list) {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(readReason(c.path).startsWith(c.reason)) << readReason(c.path).toStdString();
        }
}

TEST(HostileSheetsTest, APartThatUnpacksAHundredfoldIsRefused) {
    QTemporaryDir dir;
    // 150 MB of blanks inside the sheet: a hundredth of a megabyte packed.
    const QString bomb = XlsxFile(dir, u"bomb"_s, QByteArray(150 << 20, ' '));
    EXPECT_EQ(readReason(bomb), u"The workbook's part xl/worksheets/sheet1.xml unpacks to more than 100 times "
                                "its packed size: it is no spreadsheet this program reads."_s);
}

TEST(HostileSheetsTest, AFarHeaderCellDoesNotWidenTheRows) {
    QTemporaryDir dir;
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
                      "<c r=\"XFD1\" t=\"inlineStr\"><is><t>note</t></is></c></row>";
    for (int r = 2; r <= 3001; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    const std::unique_ptr<Spreadsheet> book = Spreadsheet::Open(XlsxFile(dir, u"wide-header"_s, rows));
    const SheetTable t = book->Read(u"S"_s);
    ASSERT_EQ(t.columns.size(), 16384);
    EXPECT_EQ(t.columns.last(), u"note"_s);
    ASSERT_EQ(t.rows.size(), 3000u);
    for (const QStringList& row : t.rows) ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(t.rows.back().value(0), u"3001"_s);
    EXPECT_EQ(t.rows.back().value(16383), QString());
}

TEST(HostileSheetsTest, NoFileCrashesOrExhaustsAProgramLimitedTo1GB) {
    QTemporaryDir dir;
    const QByteArray repeated =
        "<table:table-row>" + OdsCell("H", " table:number-columns-repeated=\"16384\"") +
        "</table:table-row><table:table-row table:number-rows-repeated=\"1000000000\">" +
        OdsCell("x", " table:number-columns-repeated=\"16384\"") + "</table:table-row>";
    const QStringList files{
        XlsxFile(dir, u"far-row"_s, "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>"),
        OdsFile(dir, u"repeats"_s, repeated),
        XlsxFile(dir, u"long-cell"_s, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                       QByteArray(5 << 20, 'x') + "</t></is></c></row>")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QProcess probe;
        probe.start(u"bash"_s, {u"-c"_s, u"ulimit -v 1048576 && exec \"$0\" \"$1\""_s,
                                QStringLiteral(ZELKO_SHEET_PROBE), file});
        ASSERT_TRUE(probe.waitForFinished(60000));
        const QString said = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << said.toStdString() << probe.readAllStandardError().constData();
        EXPECT_TRUE(said.startsWith(u"refused: "_s)) << said.toStdString();
    }
}

} // namespace
