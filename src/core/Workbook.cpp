/*
 * Builds an .xlsx with libxlsxwriter in a ".part" file beside the target and moves it onto the
 * target only in Close, when every cell write and the library's own close succeeded. Each writer
 * hands its result to note, which keeps the first failing cell's message. If the workbook cannot
 * be created, m_book and m_sheet stay null, writes do nothing and Close returns a reason.
 */
#include "core/Workbook.h"

#include <QFile>
#include <cstdio>
#include <xlsxwriter.h>

namespace zelko {

// For "sales.xlsx" the library writes "sales.xlsx.part".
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

// Only the first failure is kept, with 1-based coordinates: a failure at row 0, column 2 reads
// "row 1, column 3: " followed by the library's text.
void Workbook::note(int error, int row, int column) {
    if (error != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QStringLiteral("row %1, column %2: %3")
                      .arg(row + 1)
                      .arg(column + 1)
                      .arg(QString::fromUtf8(lxw_strerror(lxw_error(error))));
}

void Workbook::Text(int row, int column, const QString& text, bool bold) {
    if (m_sheet)
        note(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                    bold ? m_bold : nullptr),
             row, column);
}

void Workbook::Number(int row, int column, double value) {
    if (m_sheet) note(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr), row, column);
}

void Workbook::Money(int row, int column, double value) {
    if (m_sheet) note(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, m_money), row, column);
}

void Workbook::Date(int row, int column, const QDate& date) {
    // An invalid date leaves the cell empty; the time of day is written as zero.
    if (!m_sheet || !date.isValid()) return;
    lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
    note(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &when, m_date), row, column);
}

QString Workbook::Close() {
    if (!m_book) return QStringLiteral("the workbook cannot be made");
    const lxw_error error = workbook_close(m_book);
    // Cleared so the destructor neither closes the workbook again nor removes the file.
    m_book = nullptr;
    if (error != LXW_NO_ERROR || !m_error.isEmpty()) {
        QFile::remove(m_partPath);
        return m_error.isEmpty() ? QString::fromUtf8(lxw_strerror(error)) : m_error;
    }
    // Replaces an existing file in one step: the old one stays if this fails.
    if (std::rename(QFile::encodeName(m_partPath).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(m_partPath);
        return QStringLiteral("the file cannot be replaced");
    }
    return {};
}

} // namespace zelko
