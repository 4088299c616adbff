// Excel 97-2003 workbooks (.xls), read by FreeXL.
#include "sheets/Spreadsheet.h"

#include <freexl.h>

using namespace Qt::StringLiterals;

namespace zelko::sheets {

namespace {

class XlsBook : public Spreadsheet {
public:
    explicit XlsBook(const QString& path) {
        if (freexl_open(path.toLocal8Bit().constData(), &m_handle) != FREEXL_OK) {
            close();
            throw SheetError(u"The file is no Excel 97-2003 workbook FreeXL can read."_s);
        }
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK && name)
                m_sheets.append(QString::fromUtf8(name));
        }
    }
    ~XlsBook() override { close(); }

    QStringList Sheets() override { return m_sheets; }

    SheetTable Read(const QString& sheet, const std::function<void(int)>& rowsRead) override {
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0) throw SheetError(u"The workbook has no sheet \""_s + sheet + u"\"."_s);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) !=
                FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            throw SheetError(u"The sheet \""_s + sheet + u"\" cannot be read."_s);
        TableBuilder table(rowsRead);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK) continue;
                table.Cell(int(r) + 1, c, text(cell));
            }
        return table.Take();
    }

private:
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
    void close() {
        if (m_handle) freexl_close(m_handle);
        m_handle = nullptr;
    }
    const void* m_handle = nullptr;
    QStringList m_sheets;
};

} // namespace

std::unique_ptr<Spreadsheet> OpenXls(const QString& path) {
    return std::make_unique<XlsBook>(path);
}

} // namespace zelko::sheets
