#pragma once
// A spreadsheet file as sheets of named columns: the first row's texts name
// the columns, every later row is a list of cell texts as wide as the
// header. One reader per format behind one interface: Excel 97-2003
// workbooks (.xls, FreeXL), Excel workbooks (.xlsx) and OpenDocument
// spreadsheets (.ods) (zip archives of XML, libzip and Qt's stream reader),
// and CSV files (libcsv).
//
// Cells come as the file keeps them: texts as texts, numbers in their
// shortest form ("11.4", "12"), dates that are stored as numbers as those
// numbers, booleans as TRUE or FALSE, empty cells empty.

#include <QString>
#include <QStringList>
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

struct SheetTable {
    QStringList columns;           // the header row's names, trimmed
    std::vector<QStringList> rows; // the rows after it, blank ones between included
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
// A sheet's cells, row by row, as the readers collect them: blank rows kept
// up to the last row with a value, cells past the header ignored.
class TableBuilder {
public:
    explicit TableBuilder(const std::function<void(int)>& rowsRead) : m_rowsRead(rowsRead) {}
    // A cell of sheet row `row` (from 1) and column `column` (from 0).
    void Cell(int row, int column, const QString& text);
    SheetTable Take();

private:
    void finishRow();
    SheetTable m_table;
    QStringList m_row;
    int m_rowNumber = 0;  // the row being collected
    int m_lastStored = 1; // the last row stored (the header is row 1)
    bool m_header = true;
    const std::function<void(int)>& m_rowsRead;
};
// The readers of each format.
std::unique_ptr<Spreadsheet> OpenXls(const QString& path);
std::unique_ptr<Spreadsheet> OpenXlsx(const QString& path);
std::unique_ptr<Spreadsheet> OpenOds(const QString& path);
std::unique_ptr<Spreadsheet> OpenCsv(const QString& path);
// A number as a cell shows it: its shortest form.
QString NumberText(double value);
} // namespace sheets

} // namespace zelko
