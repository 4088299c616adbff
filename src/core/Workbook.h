#pragma once
// A spreadsheet workbook (.xlsx) of one sheet: texts as texts, numbers as
// numbers (money with two decimals), dates as dates. Written on Close,
// whole or not at all.

#include <QDate>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zelko {

class Workbook {
public:
    explicit Workbook(const QString& path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void Text(int row, int column, const QString& text, bool bold = false);
    void Number(int row, int column, double value);
    void Money(int row, int column, double value);
    void Date(int row, int column, const QDate& date);
    // Writes the file; the empty text when done, else the reason.
    QString Close();

private:
    QString m_path, m_partPath;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format *m_bold = nullptr, *m_money = nullptr, *m_date = nullptr;
    QString m_error; // the first cell that could not be written
    void note(int error, int row, int column);
};

} // namespace zelko
