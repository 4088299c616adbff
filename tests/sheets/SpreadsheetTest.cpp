// The four readers over files made by other writers (files/make_fixtures.py):
// the sheets of a workbook, names with spaces and quotes, the header's
// names, blank rows, numbers in their shortest form, empty cells; and the
// files they cannot read.
#include "sheets/CsvFile.h"
#include "sheets/Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

QString fixture(const QString& name) {
    return QDir(QStringLiteral(ZELKO_SHEET_FILES)).filePath(name);
}

// A file of these bytes in `dir`; its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

TEST(SpreadsheetTest, EveryFormatGivesTheSameSheet) {
    const QStringList header{
        u"Description"_s, u"Price 1 Incl"_s, u"Price 2 Incl"_s, u"Cost Excl"_s, u"Model No"_s,
        u"Qty"_s,         u"ExtraDescr"_s,   u"Lm Stock No"_s,  u"Stock No"_s,  u"Barcode"_s};
    const std::vector<QStringList> rows{
        {u"Kettle"_s, u"114"_s, u"100"_s, u"80.125"_s, u"KT-200"_s, u"2"_s, u"steel"_s, u"AB12"_s,
         u"500"_s, u"6001"_s},
        QStringList(10),
        {u"New mug"_s, u"20"_s, {}, {}, u"M1"_s, {}, {}, {}, {}, {}},
        {u"Pen"_s, u"11.4"_s, u"0"_s, u"5"_s, {}, u"10"_s, {}, u"PEN1"_s, {}, u"6002"_s}};
    for (const QString& file :
         {u"prices.xls"_s, u"prices.xlsx"_s, u"prices.ods"_s, u"prices.csv"_s}) {
        SCOPED_TRACE(file.toStdString());
        const std::unique_ptr<Spreadsheet> book = Spreadsheet::Open(fixture(file));
        const bool workbook = Spreadsheet::IsWorkbook(file);
        const QStringList sheets = workbook
                                       ? QStringList{u"Price list"_s, u"O'Neil's list"_s, u"Bad"_s}
                                       : QStringList{u"prices.csv"_s};
        EXPECT_EQ(book->Sheets(), sheets);
        const SheetTable t = book->Read(book->Sheets().first());
        EXPECT_EQ(t.columns, header);
        // A row holds its cells up to its last with a value; read as wide
        // as the header, every format gives the same.
        std::vector<QStringList> wide;
        for (QStringList row : t.rows) {
            EXPECT_LE(row.size(), header.size());
            row.resize(header.size());
            wide.push_back(row);
        }
        EXPECT_EQ(wide, rows);
        EXPECT_EQ(t.lines, (std::vector<int>{2, 3, 4, 5}));
        if (workbook) {
            const SheetTable quoted = book->Read(u"O'Neil's list"_s);
            ASSERT_EQ(quoted.rows.size(), 1u);
            EXPECT_EQ(quoted.rows[0].first(), u"Tray"_s);
            EXPECT_THROW(book->Read(u"Nothing"_s), SheetError);
        }
    }
}

// Gnumeric's .xls of prices worked out by formulas: each formula cell reads
// as the result stored with it, never as an empty (zero) cell. Its texts
// run on over several records (FreeXL reads this sheet as empty).
TEST(SpreadsheetTest, AnXlsFormulaCellReadsAsItsStoredResult) {
    const SheetTable t = Spreadsheet::Open(fixture(u"formulas.xls"_s))->Read(u"Prices"_s);
    EXPECT_EQ(t.columns, (QStringList{u"Description"_s, u"Price 1 Incl"_s, u"Cost Excl"_s, u"Qty"_s,
                                      u"ExtraDescr"_s, u"Model No"_s, u"Since"_s}));
    EXPECT_EQ(t.rows, (std::vector<QStringList>{
                          {u"Kettle"_s, u"120.1875"_s, u"80.125"_s, u"2"_s, u"steel grey"_s,
                           u"Ké"_s.repeated(9000), u"2023-03-15"_s},
                          {u"Pen"_s, u"11.4"_s, u"9.91"_s, u"3"_s, u"ab"_s.repeated(5000), u"M1"_s,
                           u"2023-03-15 12:00:00"_s},
                          {u"Mug"_s, u"#DIV/0!"_s, u"4"_s, u"TRUE"_s, {}, u"Zürich"_s,
                           u"1900-03-20 03:00:00"_s}}));
}

// Every byte of the compound file's header and the first sectors, and bytes
// spread through the rest, set to values that break its structure: each
// damaged file is read or refused with a reason, never a crash or a hang.
TEST(SpreadsheetTest, ADamagedXlsIsRefusedNotFollowed) {
    QFile source(fixture(u"formulas.xls"_s));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray good = source.readAll();
    QTemporaryDir tmp;
    int refused = 0;
    for (qsizetype at = 0; at < good.size(); at += at < 2048 ? 1 : 97)
        for (const char value : {'\x00', '\xff', '\x7f'}) {
            if (good[at] == value) continue;
            QByteArray bad = good;
            bad[at] = value;
            const QString path = writeFile(tmp, u"bad.xls"_s, bad);
            try {
                const std::unique_ptr<Spreadsheet> book = Spreadsheet::Open(path);
                for (const QString& sheet : book->Sheets())
                    book->Read(sheet);
            } catch (const SheetError& e) {
                EXPECT_FALSE(e.Reason().isEmpty());
                ++refused;
            }
        }
    EXPECT_GT(refused, 0);
}

TEST(SpreadsheetTest, ACsvFileSeparatedBySemicolonsAndAQuoteNeverClosed) {
    QTemporaryDir tmp;
    auto write = [&](const QString& name, const QByteArray& bytes) { return writeFile(tmp, name, bytes); };
    // As a spreadsheet saves it in most of Europe: read with its own separator.
    const SheetTable t =
        Spreadsheet::Open(write(u"semicolons.csv"_s, "Description;Qty;Note\nCup;2;\"a; b\"\n\"Last\";3;\"x\""))
            ->Read(u"semicolons.csv"_s);
    EXPECT_EQ(t.columns, (QStringList{u"Description"_s, u"Qty"_s, u"Note"_s}));
    EXPECT_EQ(t.rows, (std::vector<QStringList>{{u"Cup"_s, u"2"_s, u"a; b"_s}, {u"Last"_s, u"3"_s, u"x"_s}}));
    // A quote opened on line 3 and never closed: refused, not one long cell.
    try {
        Spreadsheet::Open(write(u"unclosed.csv"_s, "Description,Qty\nCup,2\n\"Saucer,3\nPlate,4\n"));
        ADD_FAILURE() << "a file with a quote never closed was read";
    } catch (const SheetError& e) {
        EXPECT_EQ(e.Reason(), u"Line 3 opens a quote that is never closed; the rest of the file would be "
                              "read as one cell."_s);
    }
}

// A file read a piece at a time: every kind of line end falling on every
// side of a piece's edge, records over two lines, a line longer than a
// piece; every record's cells and first line as written.
TEST(SpreadsheetTest, ACsvFileLargerThanAPieceReadsAsWritten) {
    QTemporaryDir tmp;
    QByteArray bytes = "Description,Qty,Note\r\n";
    std::vector<QStringList> rows;
    std::vector<int> lines;
    int line = 2;
    const char* const ends[] = {"\r\n", "\n", "\r"};
    bool straddled = false;
    for (int i = 0; bytes.size() < (3 << 20); ++i) {
        QString description = u"Item %1-"_s.arg(i) + QString(i % 97, u'x');
        if (!straddled && bytes.size() > kCsvPiece - 2000 && i % 3 == 0 && i % 101 != 0) {
            // This record's "\r\n" split by the edge of the first piece.
            straddled = true;
            const QByteArray rest = ',' + QByteArray::number(i) + ',' + QByteArray::number(i % 13);
            description = u"Item %1-"_s.arg(i);
            const qsizetype pad = kCsvPiece - 1 - bytes.size() - description.size() - rest.size();
            ASSERT_GT(pad, 0);
            description += QString(pad, u'z');
        }
        QString note = QString::number(i % 13);
        QByteArray written = note.toUtf8();
        if (i % 101 == 0) { // a note over two lines, quoted
            note = u"two\r\nlines"_s;
            written = "\"two\r\nlines\"";
        }
        if (i == 20000) { // a line of 1.2 MB: its cells past the header are not kept
            written += ',' + QByteArray(30000, 'y').repeated(1).append(",").repeated(40).chopped(1);
        }
        bytes += description.toUtf8() + ',' + QByteArray::number(i) + ',' + written + ends[i % 3];
        rows.push_back({description, QString::number(i), note});
        lines.push_back(line);
        line += i % 101 == 0 ? 2 : 1;
    }
    const SheetTable t = Spreadsheet::Open(writeFile(tmp, u"long.csv"_s, bytes))->Read(u"long.csv"_s);
    ASSERT_TRUE(straddled);
    ASSERT_EQ(t.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(t.rows[i], rows[i]) << "row " << i;
    EXPECT_EQ(t.lines, lines);
}

TEST(SpreadsheetTest, FilesThatCannotBeReadSaySo) {
    QTemporaryDir tmp;
    auto write = [&](const QString& name, const QByteArray& bytes) { return writeFile(tmp, name, bytes); };
    for (const QString& path :
         {tmp.filePath(u"missing.xlsx"_s), write(u"text.xls"_s, "no workbook"),
          write(u"text.xlsx"_s, "no zip"), write(u"text.ods"_s, "PK no zip either"),
          write(u"notes.txt"_s, "a,b")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(Spreadsheet::Open(path), SheetError);
    }
}

} // namespace
