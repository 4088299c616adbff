/*
 * Reads a spreadsheet or CSV price list into a table, records for each row the stock item it
 * names, and turns every row with a description into a line of a purchase document. OpenFile and
 * ConnectSheet read off the window's thread through Progress::RunCancellable. show() then stores
 * the table with the per-row item numbers from lookUp, which IsNew and the preview read later.
 * ImportInto first checks every row and collects all faults. Only then does it insert the lines in
 * groups of kGroup inside one transaction, after re-reading the document's state under lock and
 * redoing the lookup. A successful import clears the book, table, lookups and view.
 */
#include "purchasing/SheetImport.h"

#include "accounting/Books.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QHash>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Indices into Columns() and into ImportInto's `at` vector, so the order must match Columns()
// entry for entry: Price1 is the second name, "Price 1 Incl".
enum Column {
    Description,
    Price1,
    Price2,
    Cost,
    ModelNo,
    Qty,
    ExtraDescr,
    LmStockNo,
    StockNo,
    Barcode
};
// Rows looked up, or stored, per statement.
constexpr std::size_t kGroup = 500;
// The line columns' widths and the limit of decimal(10,2).
constexpr int kDescriptionWidth = 45, kModelNoWidth = 20, kExtraWidth = 255, kCodeWidth = 20,
              kBarcodeWidth = 30;
// Amounts are refused once their rounded absolute value reaches 1e8, the first value with nine
// digits before the point, which decimal(10,2) cannot hold.
constexpr double kMoneyLimit = 1e8;

// A number column's cell: empty is 0; kept to four decimals.
// A cell as an amount. A comma is taken only as a plain thousands grouping
// ("1,234.50", never after a leading 0); anywhere else ("0,500", a decimal
// comma) the cell is refused and `why` says so, never read as another
// number.
std::optional<double> number(const QString& text, QString* why) {
    // Surrounding spaces are dropped before any test, so a cell of only spaces counts as empty and
    // reads as 0 rather than as a fault.
    QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    if (t.contains(u',')) {
        // Matches an optional sign, one to three leading digits not starting with 0, one or more
        // groups of exactly three digits, and an optional decimal part. "12,345.6" passes; "12,34"
        // and "0,500" do not.
        static const QRegularExpression grouped(uR"(^[+-]?[1-9]\d{0,2}(,\d{3})+(\.\d*)?$)"_s);
        if (!grouped.match(t).hasMatch()) {
            *why = u" has a comma that is no thousands grouping (a decimal point is written \".\")."_s;
            return std::nullopt;
        }
        // With the grouping checked, the commas go, so "12,345.6" reaches the parser as "12345.6".
        t.remove(u',');
    }
    QLocale c = QLocale::c();
    // The C locale reads '.' as the decimal point whatever the user's locale, and rejecting group
    // separators means a comma is accepted only in the form checked above.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    // An unreadable or infinite value leaves `why` empty, so the caller falls back to its general
    // "no amount" wording.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    // Rounds to four decimals: 1.23456 becomes 12345.6, rounds to 12346, and is returned as
    // 1.2346.
    const double kept = std::round(v * 10000.0) / 10000.0;
    // The limit is tested on RoundMoney of the kept value rather than on the raw cell, so the test
    // applies to the amount in its money form.
    if (std::abs(RoundMoney(kept)) >= kMoneyLimit) return std::nullopt;
    return kept;
}

// The progress of reading a sheet: its rows so far.
class ReadingProgress {
public:
    // Resets the shared Progress for a new read: the caption names the sheet, position and text
    // are cleared, and the window is shown.
    ReadingProgress(Progress& progress, const QString& sheet) : m_progress(progress) {
        m_progress.SetCaption(u"Reading "_s + sheet);
        m_progress.SetMaximum(0);
        m_progress.SetPosition(0);
        m_progress.SetText(QString());
        m_progress.Show();
    }
    // Hiding in the destructor means a SheetError thrown out of the read still closes the progress
    // window before the caller's catch shows its message.
    ~ReadingProgress() { m_progress.Hide(); }
    // Called from the reading callback while the sheet is read, so the count grows as rows arrive.
    void Rows(int rows) { m_progress.SetText(QString::number(rows) + u" rows"_s); }

private:
    Progress& m_progress;
};

} // namespace

// Built once on first use. ImportInto finds each name by exact header text, and the order has to
// match the Column enum.
const QStringList& SheetImport::Columns() {
    static const QStringList columns{
        u"Description"_s, u"Price 1 Incl"_s, u"Price 2 Incl"_s, u"Cost Excl"_s, u"Model No"_s,
        u"Qty"_s,         u"ExtraDescr"_s,   u"Lm Stock No"_s,  u"Stock No"_s,  u"Barcode"_s};
    return columns;
}

// Keeps references only, so data, prompts and progress must outlive this object.
SheetImport::SheetImport(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress) {}

SheetImport::~SheetImport() = default;

// An existing file gets the read error's reason. Otherwise the message depends on whether
// Spreadsheet::IsWorkbook takes the path for a workbook or for CSV.
QString SheetImport::connectFailure(const QString& path, const SheetError& e) const {
    // A file that is there but cannot be read says why.
    if (QFileInfo(path).isFile()) return u"The file "_s + path + u" cannot be read:\n"_s + e.Reason();
    return Spreadsheet::IsWorkbook(path)
               ? u"Unable to connect to Excel, make sure the workbook "_s + path + u" exist!"_s
               : u"Unable to connect to csv, make sure the workbook "_s + path + u" exist!"_s;
}

void SheetImport::Browse() {
    FileDialogOptions options;
    options.title = u"Open"_s;
    // Pairs of caption and pattern separated by '|', several patterns in one entry joined by ';'.
    options.filter =
        u"Excel and csv Files|*.xls;*.xlsx;*.ods;*.csv|Csv Files|*.csv|Excel Files|*.xls;*.xlsx|"
        "OpenDocument Spreadsheets|*.ods"_s;
    const QString path = m_prompts.OpenFileName(options);
    // An empty path, from a cancelled dialog, leaves the page as it was.
    if (!path.isEmpty()) OpenFile(path);
}

bool SheetImport::OpenFile(const QString& path) {
    std::unique_ptr<Spreadsheet> book;
    QStringList sheets;
    try {
        // Opened off the window's thread (an .xlsx reads its texts now).
        ReadingProgress progress(m_progress, QFileInfo(path).fileName());
        // RunCancellable returns false on Cancel; the function then returns with m_book, m_table
        // and m_view untouched. The CancelScope ties the cancelled flag to the sheet reading done
        // inside.
        if (!m_progress.RunCancellable([&](const std::atomic<bool>& cancelled) {
                const sheets::CancelScope cancel(cancelled);
                book = Spreadsheet::Open(path);
                sheets = book->Sheets();
            }))
            return false;
    } catch (const SheetError& e) {
        // Open or Sheets failed; the ReadingProgress has already been destroyed, so its window is
        // hidden before the message appears.
        m_prompts.Message(connectFailure(path, e));
        return false;
    }
    // A CSV file is its one sheet, read now. What the page showed stays
    // until the file is in hand: a Cancel or a refusal keeps it.
    const bool workbook = Spreadsheet::IsWorkbook(path);
    SheetTable table;
    // For CSV, sheets.value(0) is the one sheet's name, or an empty string if the list is empty. A
    // failed read returns before any state is replaced.
    if (!workbook && !readTable(*book, path, sheets.value(0), &table)) return false;
    // From here on the previous file, table and lookups are dropped; every earlier return kept
    // them.
    m_book = std::move(book);
    m_view = View();
    m_view.path = path;
    m_table = SheetTable();
    m_stockNo.clear();
    // A workbook shows no rows yet; the sheet list and its connect button are enabled until
    // ConnectSheet reads one.
    if (workbook) {
        m_view.sheets = sheets;
        m_view.sheetChoice = true;
        return true;
    }
    show(std::move(table), sheets.value(0));
    return true;
}

// Needs a book opened by OpenFile. A failed or cancelled read returns false with the previous
// sheet still shown.
bool SheetImport::ConnectSheet(const QString& sheet) {
    if (!m_book) return false;
    SheetTable table;
    if (!readTable(*m_book, m_view.path, sheet, &table)) return false;
    show(std::move(table), sheet);
    return true;
}

bool SheetImport::readTable(Spreadsheet& book, const QString& path, const QString& sheet, SheetTable* table) {
    try {
        // Read off the window's thread, its rows counted as they come.
        ReadingProgress progress(m_progress, sheet);
        // True only when the read ran to the end; on Cancel *table may be left as it was.
        return m_progress.RunCancellable([&](const std::atomic<bool>& cancelled) {
            const sheets::CancelScope cancel(cancelled);
            *table = book.Read(sheet, [&progress](int rows) { progress.Rows(rows); });
        });
    } catch (const SheetError& e) {
        m_prompts.Message(connectFailure(path, e));
        return false;
    }
}

void SheetImport::show(SheetTable table, const QString& sheet) {
    // The lookup runs on the table before it is moved, so m_stockNo and m_table always describe
    // the same rows.
    m_stockNo = lookUp(table);
    m_table = std::move(table);
    m_view.sheet = sheet;
}

std::vector<qlonglong> SheetImport::lookUp(const SheetTable& t) const {
    std::vector<qlonglong> found(t.rows.size(), 0);
    const qsizetype lmAt = t.columns.indexOf(u"Lm Stock No"_s),
                    nrAt = t.columns.indexOf(u"Stock No"_s);
    // With the books, a row is found by its LM stock number when it has
    // one; otherwise by its stock number.
    const bool books = Books::PathProblem(*m_data.Settings).isEmpty();
    std::vector<std::size_t> byCode, byNr;
    // Each row goes to at most one list. A row blank in both columns, or missing both columns,
    // keeps 0 and shows as new.
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        if (books && lmAt >= 0 && !t.rows.Blank(i, lmAt))
            byCode.push_back(i);
        else if (nrAt >= 0 && !t.rows.Blank(i, nrAt))
            byNr.push_back(i);
    }
    // One statement per kGroup rows: 1200 coded rows give statements of 500, 500 and 200
    // placeholders.
    for (std::size_t from = 0; from < byCode.size(); from += kGroup) {
        const std::size_t to = std::min(byCode.size(), from + kGroup);
        QStringList places;
        for (std::size_t i = from; i < to; ++i)
            places.append(u"?"_s);
        Statement select(
            m_data.Connection,
            u"select LMStockNo, Nr from stock_db where BranchNo is null and LMStockNo in ("_s +
                places.join(u", "_s) + u") order by Nr"_s);
        for (std::size_t i = from; i < to; ++i)
            select.Bind(t.rows.Cell(byCode[i], lmAt).trimmed());
        QHash<QString, qlonglong> nrs;
        // Rows come ordered by Nr and only the first per key is kept, so a code shared by several
        // items finds the lowest Nr. CodeKey is applied to both sides so database text and cell
        // text compare alike.
        for (const Row& r : select.Rows())
            if (!nrs.contains(CodeKey(r.Text(0)))) nrs.insert(CodeKey(r.Text(0)), r.Long(1));
        for (std::size_t i = from; i < to; ++i)
            found[byCode[i]] = nrs.value(CodeKey(t.rows.Cell(byCode[i], lmAt).trimmed()));
    }
    for (std::size_t from = 0; from < byNr.size(); from += kGroup) {
        const std::size_t to = std::min(byNr.size(), from + kGroup);
        QStringList places;
        QVariantList nrs;
        // Each row's number once read and checked: a whole number of an item.
        std::vector<qlonglong> asked(to - from, 0);
        for (std::size_t i = from; i < to; ++i) {
            bool ok = false;
            const double nr = QLocale::c().toDouble(t.rows.Cell(byNr[i], nrAt).trimmed(), &ok);
            // Only whole numbers from 1 to 2147483647 are asked for: "12" and "12.0" give 12,
            // while "12.5", "0" or "abc" are skipped and the row stays new.
            if (ok && nr >= 1 && nr < 2147483648.0 && nr == std::floor(nr)) {
                places.append(u"?"_s);
                nrs.append(qlonglong(nr));
                asked[i - from] = qlonglong(nr);
            }
        }
        // A group with no usable number sends no statement at all.
        if (nrs.isEmpty()) continue;
        Statement select(m_data.Connection,
                         u"select Nr from stock_db where BranchNo is null and Nr in ("_s +
                             places.join(u", "_s) + u')');
        for (const QVariant& nr : nrs)
            select.Bind(nr);
        QSet<qlonglong> there;
        for (const Row& r : select.Rows())
            there.insert(r.Long(0));
        // A number absent from stock_db leaves the row at 0, so it shows as new.
        for (std::size_t i = from; i < to; ++i)
            if (asked[i - from] && there.contains(asked[i - from]))
                found[byNr[i]] = asked[i - from];
    }
    return found;
}

int SheetImport::ImportInto(qlonglong nr) {
    // An empty state, which nr 0 always gives, is refused along with the three listed states.
    auto refused = [](const QString& state) {
        return state.isEmpty() || state == u"PurcC" || state == u"RecqR" || state == u"RecqC";
    };
    const QString shown =
        nr ? Statement(m_data.Connection, u"select InvClose from invoice_db where Nr = ?"_s)
                 .Bind(nr)
                 .Value<QString>()
           : QString();
    // This first check is unlocked so the user hears at once, before the whole sheet is checked.
    // It is repeated under lock before anything is stored.
    if (refused(shown)) {
        m_prompts.Message(u"Create new Invoice First!"_s);
        return 0;
    }
    if (m_table.columns.isEmpty()) {
        m_prompts.Message(u"Choose the file to import, and its sheet, first."_s);
        return 0;
    }

    // The whole sheet checked first; every fault named.
    QStringList faults;
    std::vector<int> at;
    // `at` holds each required column's index in the sheet, or -1, in Column order.
    for (const QString& name : Columns()) {
        at.push_back(int(m_table.columns.indexOf(name)));
        if (at.back() < 0) faults.append(u"The sheet has no column \""_s + name + u"\"."_s);
    }
    struct Line {
        QString description, modelNo, extra, code, barcode;
        double price = 0, price2 = 0, cost = 0, qty = 0;
        std::size_t row = 0;
    };
    std::vector<Line> lines;
    // Without a Description column no row can become a line. The missing column is already one
    // fault, and the other columns' checks are skipped.
    if (at[Description] >= 0) {
        // A missing column is one fault; the columns there are checked still.
        auto cell = [this, &at](std::size_t row, Column column) {
            return at[column] >= 0 ? m_table.rows.Cell(row, at[column]) : QString();
        };
        for (std::size_t i = 0; i < m_table.rows.size(); ++i) {
            // m_table.lines[i] is the row's number as the sheet shows it, not its position in the
            // table.
            const QString where = u"Row "_s + QString::number(m_table.lines[i]) + u", column \""_s;
            Line line;
            line.description = cell(i, Description);
            if (line.description.isEmpty()) continue; // a row without a description is no line
            line.row = i;
            // Each number column yields either a value or one fault naming the row, column and
            // cell text.
            for (const auto& [column, value] :
                 {std::pair{Price1, &line.price}, std::pair{Price2, &line.price2},
                  std::pair{Cost, &line.cost}, std::pair{Qty, &line.qty}}) {
                QString why;
                if (const std::optional<double> v = number(cell(i, column), &why))
                    *value = *v;
                else
                    faults.append(where + Columns()[column] + u"\": \""_s + cell(i, column) + u'"' +
                                  (why.isEmpty() ? u" is no amount this line can hold."_s : why));
            }
            for (const auto& [column, text, width] :
                 {std::tuple{Description, &line.description, kDescriptionWidth},
                  std::tuple{ModelNo, &line.modelNo, kModelNoWidth},
                  std::tuple{ExtraDescr, &line.extra, kExtraWidth},
                  std::tuple{LmStockNo, &line.code, kCodeWidth},
                  std::tuple{Barcode, &line.barcode, kBarcodeWidth}}) {
                *text = cell(i, column);
                // Characters as the server counts them: an emoji is one.
                if (text->size() > width && qsizetype(text->toUcs4().size()) > width)
                    faults.append(where + Columns()[column] + u"\": longer than "_s +
                                  QString::number(width) + u" characters."_s);
            }
            lines.push_back(std::move(line));
        }
    }
    if (!faults.isEmpty()) {
        // At most 30 faults are listed: 42 faults give 30 lines and "… and 12 more."
        constexpr qsizetype kShown = 30;
        QString message = u"Nothing was imported:\n"_s + faults.mid(0, kShown).join(u'\n');
        if (faults.size() > kShown)
            message += u"\n… and "_s + QString::number(faults.size() - kShown) + u" more."_s;
        m_prompts.Message(message);
        return 0;
    }

    // All the lines or none, into the invoice as it is stored now.
    {
        Transaction work(m_data.Connection);
        // "for update" holds the document's row locked until Commit or Rollback, so its state
        // cannot change while the lines go in.
        const QString state =
            Statement(m_data.Connection,
                      u"select InvClose from invoice_db where Nr = ? for update"_s)
                .Bind(nr)
                .Value<QString>();
        if (refused(state)) {
            work.Rollback(); // the lock goes before the message shows
            m_prompts.Message(u"Create new Invoice First!"_s);
            return 0;
        }
        // Looked up again inside the transaction, so an item created since the sheet was read gets
        // its number instead of 0.
        const std::vector<qlonglong> stockNos = lookUp(m_table); // items made meanwhile count
        // One multi-row insert for lines [from, to), eleven parameters per row bound in the column
        // order of the statement. A line whose item was not found stores StockNo 0.
        auto insertLines = [&](std::size_t from, std::size_t to) {
            QStringList rows;
            for (std::size_t i = from; i < to; ++i)
                rows.append(u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
            Statement insert(m_data.Connection,
                             u"insert into invoiceitem_db (LinkId, Description, Price, Price2, "
                             "CostPrice, ModelNo, Qty, ExtraDescr, StockNo, LMStockNo, Barcode) "
                             "values "_s +
                                 rows.join(u", "_s));
            for (std::size_t i = from; i < to; ++i) {
                const Line& l = lines[i];
                insert.Bind(nr)
                    .Bind(l.description)
                    .Bind(l.price)
                    .Bind(l.price2)
                    .Bind(l.cost)
                    .Bind(l.modelNo)
                    .Bind(l.qty)
                    .Bind(l.extra)
                    .Bind(stockNos[l.row])
                    .Bind(l.code)
                    .Bind(l.barcode);
            }
            insert.Execute();
        };
        for (std::size_t from = 0; from < lines.size(); from += kGroup) {
            const std::size_t to = std::min(lines.size(), from + kGroup);
            try {
                insertLines(from, to);
            } catch (const DatabaseError& e) {
                // A lost connection or a retryable error goes straight to the caller and is not
                // retried here.
                if (e.ConnectionLost() || e.Retryable()) throw;
                // The server refused a line of the group: the group again a
                // line at a time (a refused statement leaves the work open)
                // finds the sheet's row it refuses; then nothing is kept.
                for (std::size_t i = from; i < to; ++i) {
                    try {
                        insertLines(i, i + 1);
                    } catch (const DatabaseError& line) {
                        if (line.ConnectionLost() || line.Retryable()) throw;
                        // The row's own error, with the sheet's row number and the database error
                        // code kept, replaces the group's error; the transaction is never
                        // committed.
                        throw DatabaseError(u"Row "_s + QString::number(m_table.lines[lines[i].row]) +
                                                u" cannot be stored: "_s + line.message() +
                                                u"\nNothing was imported."_s,
                                            line.code());
                    }
                }
                // Every single line went in alone, so the group's original error is rethrown and
                // the work is still not committed.
                throw;
            }
        }
        // Reached only when every group went in, so the document gets all the lines or none.
        work.Commit();
    }
    // The file is let go, as after every import.
    m_book.reset();
    m_table = SheetTable();
    m_stockNo.clear();
    m_view = View();
    return int(lines.size());
}

} // namespace zelko
