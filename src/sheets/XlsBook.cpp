// Excel 97-2003 workbooks (.xls): those of Excel 97 and later read from
// their own records, older ones (Excel 95) by FreeXL.
#include "sheets/BiffWorkbook.h"
#include "sheets/Spreadsheet.h"

#include <freexl.h>

using namespace Qt::StringLiterals;

namespace zelko::sheets {

namespace {

// Reads a workbook two ways: when m_biff reports BIFF8, every call goes to m_biff and the FreeXL
// handle stays null; otherwise the constructor opens the file with FreeXL and lists its sheets,
// and Read walks each FreeXL cell into a TableBuilder.
class XlsBook : public Spreadsheet {
public:
    explicit XlsBook(const QString& path) : m_biff(path) {
        if (m_biff.IsBiff8()) return;
        if (const int error = freexl_open(path.toLocal8Bit().constData(), &m_handle); error != FREEXL_OK) {
            // The constructor is about to throw, so the destructor never runs and the handle must
            // be released here.
            close();
            throw SheetError(openError(error));
        }
        unsigned int count = 0;
        // If the count cannot be read, no sheets are listed.
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK && name)
                m_sheets.append(QString::fromUtf8(name));
        }
    }
    ~XlsBook() override { close(); }

    QStringList Sheets() override { return m_biff.IsBiff8() ? m_biff.Sheets() : m_sheets; }

    SheetTable Read(const QString& sheet, const std::function<void(int)>& rowsRead) override {
        TableBuilder table(rowsRead);
        // An older workbook's formula cells are refused here, their
        // results not being read; FreeXL reads its other cells.
        m_biff.Read(sheet, table);
        // A BIFF8 sheet is read entirely by m_biff, so FreeXL is never touched.
        if (m_biff.IsBiff8()) return table.Take();
        // The name's position in m_sheets is used as FreeXL's worksheet index.
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0) throw SheetError(u"The workbook has no sheet \""_s + sheet + u"\"."_s);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) !=
                FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            throw SheetError(u"The sheet \""_s + sheet + u"\" cannot be read."_s);
        // FreeXL counts rows from 0 and TableBuilder from 1, so FreeXL row 0 is sheet row 1, the
        // header. A cell FreeXL fails to read is skipped and stays empty.
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK) continue;
                table.Cell(int(r) + 1, c, text(cell));
            }
        return table.Take();
    }

private:
    static QString openError(int error) {
        switch (error) {
        case FREEXL_FILE_NOT_FOUND:
            return u"The file cannot be opened: make sure it exists and you may read it."_s;
        case FREEXL_INSUFFICIENT_MEMORY:
            return u"The workbook is too large to be read here."_s;
        default:
            return u"The file is an Excel 95 workbook FreeXL cannot read (it may be damaged). Save it as "
                   u"an .xlsx, .ods or .csv file and import that."_s;
        }
    }
    // Integers are written in full and doubles in their shortest form (12.0 becomes "12"). Dates
    // and times keep FreeXL's own text, and any other type gives an empty cell.
    static QString text(const FreeXL_CellValue& cell) {
        switch (cell.type) {
        case FREEXL_CELL_INT:
            return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return NumberText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return QString::fromUtf8(cell.value.text_value);
        default:
            return {};
        }
    }
    // Resets the handle to null, so a second call does nothing.
    void close() {
        if (m_handle) freexl_close(m_handle);
        m_handle = nullptr;
    }
    BiffWorkbook m_biff;
    const void* m_handle = nullptr;
    QStringList m_sheets;
};

} // namespace

std::unique_ptr<Spreadsheet> OpenXls(const QString& path) {
    return std::make_unique<XlsBook>(path);
}

} // namespace zelko::sheets
