#pragma once
// A spreadsheet file as sheets of named columns: the first row's texts name
// the columns, every later row is a list of cell texts as wide as the
// header. One reader per format behind one interface: Excel 97-2003
// workbooks (.xls, FreeXL), Excel workbooks (.xlsx) and OpenDocument
// spreadsheets (.ods) (zip archives of XML, libzip and Qt's stream reader),
// and CSV files (libcsv).
//
// Cells come as the sheet shows them: texts as texts (an .xlsx text's
// "_xHHHH_" escapes read), numbers in their shortest form ("11.4", "12"),
// dates as yyyy-MM-dd (an .xlsx number in a date format too, with its time
// when it has one), booleans as TRUE or FALSE, empty cells empty.

#include "sheets/CellRows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zelko {

// The reason a file or sheet cannot be read.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString& reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString& Reason() const { return m_reason; }

private:
    QString m_reason;
};

// A row holds its cells up to its last one with a value (a blank row none):
// read a cell with rows.Cell(row, column), empty past the row's cells.
struct SheetTable {
    QStringList columns; // the header row's names, trimmed
    CellRows rows;       // the rows after it, blank ones between included
    std::vector<int> lines;        // each row's number in the sheet (a CSV file's line)
};

class Spreadsheet {
public:
    virtual ~Spreadsheet() = default;
    // The reader of the file's kind, by its extension (.xls, .xlsx, .ods,
    // .csv, in any case). Throws SheetError when the file cannot be opened.
    static std::unique_ptr<Spreadsheet> Open(const QString& path);
    // Whether the file's kind has sheets to choose from.
    static bool IsWorkbook(const QString& path);

    // The sheets' names in the workbook's order; a CSV file's name.
    virtual QStringList Sheets() = 0;
    // One sheet; `rowsRead` is told the rows read so far every thousand.
    // Throws SheetError.
    virtual SheetTable Read(const QString& sheet,
                            const std::function<void(int)>& rowsRead = {}) = 0;
};

namespace sheets {
// Reading stopped by the user (nothing to say about it).
class SheetCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "reading cancelled"; }
};
// While it lives, reading a spreadsheet on this thread stops with
// SheetCancelled soon after `cancelled` turns true.
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>& cancelled);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};
// Throws SheetCancelled when this thread's reading was cancelled; the
// readers ask as they go.
void CheckCancelled();

// What a sheet may hold. The rows and columns are the formats' own limits
// (Excel's and LibreOffice's), a cell's text Excel's; the budget of cells
// and characters is far beyond any price list (a million rows of twelve
// cells) and keeps a file made to exhaust the program within about 1 GB.
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kMaxColumns = 16384;
constexpr qint64 kMaxCellChars = 32767;
constexpr qint64 kMaxCells = 12000000;
constexpr qint64 kMaxChars = 120000000;
// A number as people write it: 2,000,000,000.
QString Counted(qint64 n);
// A column's letters: 0 is A, 16383 XFD.
QString ColumnLetters(qint64 column);
// The text of a cell of `chars` characters, refused when no cell holds so
// many (before anything of that size is made).
void CheckCellSize(qint64 chars, qint64 row, qint64 column);

// A sheet's cells, row by row, as the readers collect them: blank rows kept
// up to the last row with a value, cells past the header ignored, each
// row as wide as its cells. Every limit above is checked as the cells come.
class TableBuilder {
public:
    explicit TableBuilder(const std::function<void(int)>& rowsRead) : m_rowsRead(rowsRead) {}
    // A cell of sheet row `row` (from 1) and column `column` (from 0).
    // Throws SheetError past a limit.
    void Cell(qint64 row, qint64 column, const QString& text);
    // Throws SheetError when `cells` more cells of `chars` characters in all
    // would pass the budget (asked before a repeat is laid out).
    void Expect(qint64 cells, qint64 chars, qint64 row) const;
    // How many columns a cell may be in and be kept: the header's (while
    // the header row is the one collected, as far as it goes; before it,
    // any).
    qint64 Columns() const {
        return !m_header ? m_table.columns.size() : m_row.isEmpty() ? kMaxColumns : m_row.size();
    }
    SheetTable Take();

private:
    void finishRow();
    SheetTable m_table;
    QStringList m_row;
    int m_rowNumber = 0;  // the row being collected
    int m_lastStored = 1; // the last row stored (the header is row 1)
    bool m_header = true;
    qint64 m_cells = 0, m_chars = 0;
    const std::function<void(int)>& m_rowsRead;
};
// The readers of each format.
std::unique_ptr<Spreadsheet> OpenXls(const QString& path);
std::unique_ptr<Spreadsheet> OpenXlsx(const QString& path);
std::unique_ptr<Spreadsheet> OpenOds(const QString& path);
std::unique_ptr<Spreadsheet> OpenCsv(const QString& path);
// A number as a cell shows it: its shortest form.
QString NumberText(double value);
// Whether a number format's code (as "dd/mm/yyyy") shows a date or time.
bool IsDateFormat(QString code);
// A number in a date format as the sheet shows it: yyyy-MM-dd, with its
// time when it has one; days counted from `epoch` (1899-12-30, or
// 1904-01-01 in a workbook of the 1904 system).
QString DateText(double number, const QDate& epoch);
} // namespace sheets

} // namespace zelko
