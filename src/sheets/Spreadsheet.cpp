/*
 * Opens a spreadsheet by its file extension and wraps ReadCsvFile as a one-sheet book. It also
 * holds helpers the readers share: cancellation for each thread, number and date texts, column
 * letters and the sheet's limits. TableBuilder collects cells row by row and takes the first row
 * with a value as the header. It adds rows skipped between values as empty rows, so each stored
 * row keeps its sheet row number in lines. Take flushes the last row and moves the table out.
 */
#include "sheets/Spreadsheet.h"

#include "sheets/CsvFile.h"

#include <QFileInfo>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

QString extension(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

// A CSV file is one sheet, named as the file.
class CsvBook : public Spreadsheet {
public:
    explicit CsvBook(const QString& path) : m_path(path) { read(); }
    QStringList Sheets() override { return {QFileInfo(m_path).fileName()}; }
    SheetTable Read(const QString&, const std::function<void(int)>& rowsRead) override {
        // The records read on opening are handed over, not copied; a second
        // read reads the file again.
        if (m_handedOver) read();
        m_handedOver = true;
        SheetTable t;
        // The header's names without the quotes around them.
        for (QString name : m_file.columns) {
            name = name.trimmed();
            // A quoted name loses its outer quotes and doubled quotes become one: "Price ""net"""
            // turns into Price "net".
            if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
                name = name.mid(1, name.size() - 2).replace(u"\"\""_s, u"\""_s);
            t.columns.append(name.trimmed());
        }
        // Every record as wide as the header.
        t.rows = std::move(m_file.rows);
        t.rows.SetWidth(t.columns.size());
        t.lines = std::move(m_file.lines);
        if (rowsRead) rowsRead(int(t.rows.size()));
        // m_file was moved from, so it is reset to a known empty state.
        m_file = CsvFile();
        return t;
    }

private:
    void read() {
        QString error;
        m_file = CsvFile();
        if (!ReadCsvFile(m_path, &m_file, &error)) throw SheetError(error);
        m_handedOver = false;
    }
    QString m_path;
    CsvFile m_file;
    bool m_handedOver = false;
};

} // namespace

namespace sheets {

namespace {
// Points at the flag of the innermost CancelScope on this thread. While it is null, CheckCancelled
// never throws.
thread_local const std::atomic<bool>* t_cancelled = nullptr;
} // namespace

// Scopes nest: each keeps the one before it and restores it when destroyed.
CancelScope::CancelScope(const std::atomic<bool>& cancelled) : m_previous(t_cancelled) {
    t_cancelled = &cancelled;
}
CancelScope::~CancelScope() {
    t_cancelled = m_previous;
}
void CheckCancelled() {
    if (t_cancelled && t_cancelled->load(std::memory_order_relaxed)) throw SheetCancelled();
}

std::unique_ptr<Spreadsheet> OpenCsv(const QString& path) {
    return std::make_unique<CsvBook>(path);
}

QString NumberText(double value) {
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as "0.3".
    return QString::number(value, 'g', 15);
}

bool IsDateFormat(QString code) {
    // What is quoted, escaped or in brackets ([Red], [$-409]) is no part of a date.
    static const QRegularExpression literal(uR"("[^"]*"|\\.|\[[^\]]*\])"_s);
    static const QRegularExpression dateParts(u"[dmyhs]"_s, QRegularExpression::CaseInsensitiveOption);
    code.remove(literal);
    return code.contains(dateParts);
}

QString DateText(double number, const QDate& epoch) {
    // Negative values, NaN and values from 2958466 up are shown as plain numbers.
    if (!(number >= 0 && number < 2958466)) return NumberText(number);
    const qint64 whole = qint64(number);
    // The fraction of a day becomes rounded seconds: 45000.5 gives day 45000 and 43200 seconds,
    // that is 12:00:00.
    const qint64 seconds = std::llround((number - double(whole)) * 86400.0);
    const QDateTime when(epoch.addDays(whole), QTime(0, 0).addSecs(int(seconds % 86400)));
    return seconds == 0 ? when.date().toString(Qt::ISODate) : when.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString Counted(qint64 n) {
    return QLocale(QLocale::English).toString(n);
}

QString ColumnLetters(qint64 column) {
    QString letters;
    // Bijective base 26 with no zero digit: column 0 is A, 25 is Z, and 26 gives n = 27, so
    // letters A and then A, making AA.
    for (qint64 n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

void CheckCellSize(qint64 chars, qint64 row, qint64 column) {
    if (chars > kMaxCellChars)
        throw SheetError(u"The cell "_s + ColumnLetters(column) + QString::number(row) + u" holds "_s +
                         Counted(chars) + u" characters, more than a cell of a sheet can hold ("_s +
                         Counted(kMaxCellChars) + u")."_s);
}

void TableBuilder::Expect(qint64 cells, qint64 chars, qint64 row) const {
    // Checks whether adding the cells and characters would pass a limit, before anything is
    // counted.
    if (m_cells + cells > kMaxCells || m_chars + chars > kMaxChars)
        throw SheetError(u"By row "_s + Counted(row) + u" the sheet holds more than "_s +
                         (m_cells + cells > kMaxCells ? Counted(kMaxCells) + u" cells"_s
                                                      : Counted(kMaxChars) + u" characters"_s) +
                         u", more than a price list this program imports."_s);
}

void TableBuilder::Cell(qint64 row, qint64 column, const QString& text) {
    CheckCancelled();
    if (row > kMaxRows)
        throw SheetError(u"Row "_s + Counted(row) + u" is past the last row a sheet can have ("_s +
                         Counted(kMaxRows) + u")."_s);
    if (column >= kMaxColumns)
        throw SheetError(u"Column "_s + (column < 1000000 ? ColumnLetters(column) : Counted(column + 1)) +
                         u" of row "_s + Counted(row) + u" is past the last column a sheet can have (XFD, "_s +
                         Counted(kMaxColumns) + u")."_s);
    // The row and column bounds are checked first, so even an empty cell past the sheet's edge is
    // refused. Only then are empty text, a negative column and rows before 1 skipped.
    if (text.isEmpty() || column < 0 || row < 1) return;
    CheckCellSize(text.size(), row, column);
    // A change of row number closes the row before it. A row's cells must therefore come together,
    // since a row number met again later starts a new row.
    if (row != m_rowNumber) {
        finishRow();
        m_rowNumber = int(row);
    }
    // Cells past the header's columns are dropped without counting toward the limits.
    if (!m_header && column >= m_table.columns.size()) return; // past the named columns
    Expect(1, text.size(), row);
    ++m_cells;
    m_chars += text.size();
    // Columns skipped in a row are filled with empty texts.
    if (column >= m_row.size()) m_row.resize(column + 1);
    m_row[column] = text;
}

void TableBuilder::finishRow() {
    if (m_row.isEmpty()) return;
    if (m_header) {
        // The first row with a value names the columns.
        for (const QString& name : m_row)
            m_table.columns.append(name.trimmed());
        m_header = false;
    } else {
        // Sheet rows with no values since the last stored row become empty rows. With the header
        // on row 1 and values on rows 2 and 5, rows 3 and 4 are added empty.
        for (int blank = m_lastStored + 1; blank < m_rowNumber; ++blank) {
            m_table.rows.AddRow();
            m_table.lines.push_back(blank);
        }
        m_table.rows.AddRow(m_row);
        m_table.lines.push_back(m_rowNumber);
        if (m_rowsRead && m_table.rows.size() % 1000 == 0) m_rowsRead(int(m_table.rows.size()));
    }
    m_lastStored = m_rowNumber;
    m_row.clear(); // its room kept for the next row
}

SheetTable TableBuilder::Take() {
    // The row being built is flushed, or the last row would be lost.
    finishRow();
    return std::move(m_table);
}

} // namespace sheets

std::unique_ptr<Spreadsheet> Spreadsheet::Open(const QString& path) {
    if (!QFileInfo(path).isFile()) throw SheetError(u"There is no file "_s + path + u'.');
    const QString kind = extension(path);
    // The extension is lowercased, so .XLS opens like .xls.
    if (kind == u"xls") return sheets::OpenXls(path);
    if (kind == u"xlsx") return sheets::OpenXlsx(path);
    if (kind == u"ods") return sheets::OpenOds(path);
    if (kind == u"csv") return sheets::OpenCsv(path);
    throw SheetError(u"A ."_s + kind + u" file is no spreadsheet this program reads."_s);
}

bool Spreadsheet::IsWorkbook(const QString& path) {
    const QString kind = extension(path);
    // CSV files are not counted as workbooks here.
    return kind == u"xls" || kind == u"xlsx" || kind == u"ods";
}

} // namespace zelko
