#pragma once
// "Import Stock Items" of the purchase window: a supplier's price list
// (.xls, .xlsx, .ods or .csv) shown with its header row as column names,
// the rows that name no item of the own stock marked new, and every row
// with a description made a line of the current purchase invoice.
//
// Each row's item is looked up once when the sheet is read (a statement
// per few hundred rows), never per painted cell. The whole sheet is checked
// before anything is stored (every column there, numbers in the number
// columns within their range, texts within their widths), every fault named
// with its row and column in one message; the lines then go in within one
// transaction, with the invoice read under lock.

#include "sheets/Spreadsheet.h"

#include <QString>
#include <memory>
#include <vector>

namespace zelko {

class Progress;
class Prompts;
class TDataForm2;

class SheetImport {
public:
    struct View {
        QString path;             // "Excel File to Import:"
        QStringList sheets;       // "Select Sheet"
        bool sheetChoice = false; // the list and "Connect to Selected Sheet" enabled
        QString sheet;            // the sheet shown
    };
    // The columns a sheet must have, in the order lines take them.
    static const QStringList& Columns();

    SheetImport(TDataForm2& data, Prompts& prompts, Progress& progress);
    ~SheetImport();
    const View& view() const { return m_view; }
    const SheetTable& Table() const { return m_table; }
    // Whether a row of the table names no item of the own stock (green).
    bool IsNew(std::size_t row) const { return row < m_stockNo.size() && m_stockNo[row] == 0; }

    // "Browse": the open dialog, then the file.
    void Browse();
    // A workbook lists its sheets; a CSV file is read at once. A file that
    // cannot be read is said so and the page keeps what it showed.
    bool OpenFile(const QString& path);
    // "Connect to Selected Sheet".
    bool ConnectSheet(const QString& sheet);
    // "Import Items" into the purchase document `nr`: the lines made (0 when
    // refused or nothing was stored). The file is let go afterwards.
    int ImportInto(qlonglong nr);

private:
    // The sheet's rows read into *table; false (said when refused) when it
    // cannot be read or Cancel was pressed.
    bool readTable(Spreadsheet& book, const QString& path, const QString& sheet, SheetTable* table);
    // The rows read, each looked up, now on the page.
    void show(SheetTable table, const QString& sheet);
    std::vector<qlonglong> lookUp(const SheetTable& table) const;
    QString connectFailure(const QString& path, const SheetError& e) const;

    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    View m_view;
    std::unique_ptr<Spreadsheet> m_book;
    SheetTable m_table;
    std::vector<qlonglong> m_stockNo; // each row's item; 0: none
};

} // namespace zelko
