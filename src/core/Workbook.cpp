#include "core/Workbook.h"

#include <QFile>
#include <xlsxwriter.h>

namespace zelko {

Workbook::Workbook(const QString& path) : m_path(path), m_partPath(path + QStringLiteral(".part")) {
    m_book = workbook_new(QFile::encodeName(m_partPath).constData());
    if (!m_book) return;
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
    m_money = workbook_add_format(m_book);
    format_set_num_format(m_money, "0.00");
    m_date = workbook_add_format(m_book);
    format_set_num_format(m_date, "yyyy/mm/dd");
}

Workbook::~Workbook() {
    if (m_book) {
        // Not closed: nothing is kept.
        workbook_close(m_book);
        QFile::remove(m_partPath);
    }
}

void Workbook::Text(int row, int column, const QString& text, bool bold) {
    if (m_sheet)
        worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                               bold ? m_bold : nullptr);
}

void Workbook::Number(int row, int column, double value) {
    if (m_sheet) worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr);
}

void Workbook::Money(int row, int column, double value) {
    if (m_sheet) worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, m_money);
}

void Workbook::Date(int row, int column, const QDate& date) {
    if (!m_sheet || !date.isValid()) return;
    lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
    worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &when, m_date);
}

QString Workbook::Close() {
    if (!m_book) return QStringLiteral("the workbook cannot be made");
    const lxw_error error = workbook_close(m_book);
    m_book = nullptr;
    if (error != LXW_NO_ERROR) {
        QFile::remove(m_partPath);
        return QString::fromUtf8(lxw_strerror(error));
    }
    QFile::remove(m_path);
    if (!QFile::rename(m_partPath, m_path)) {
        QFile::remove(m_partPath);
        return QStringLiteral("the file cannot be replaced");
    }
    return {};
}

} // namespace zelko
