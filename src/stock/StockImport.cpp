/*
 * Lets the user pick a CSV file, reads it into m_file, and on Import turns its rows into new
 * stock_db items. Import refuses unless the rights check passes, the user confirms and a file is
 * loaded. It then checks every row against six quoted column names and writes nothing if any fault
 * is found. Valid rows are sorted by supplier and inserted in batches inside one transaction.
 * After each insert a second statement writes each row's LM stock number, using the Nr values
 * counted up from the insert's last id.
 */
#include "stock/StockImport.h"

#include "core/Connection.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "stock/StockLogic.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The cost and reorder level as their columns hold them: two decimals,
// below `limit` (10^8 for decimal(10,2), 10^6 for decimal(8,2)) once
// rounded; empty is none.
bool number(const QString& text, double limit, QVariant* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    bool ok = false;
    // The C locale makes a dot the decimal separator whatever the user's locale is.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    const double rounded = RoundMoney(v);
    // The limit is checked after rounding: 99999999.996 rounds to 100000000.00 and is refused for
    // cost (limit 1e8).
    if (std::abs(rounded) >= limit) return false;
    *value = rounded;
    return true;
}

} // namespace

StockImportLogic::StockImportLogic(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress) {}

bool StockImportLogic::Load() {
    FileDialogOptions options;
    options.title = u"Open"_s;
    options.filter = u"csv|*.csv|All|*.*"_s;
    options.defaultSuffix = u"csv"_s;
    options.confirmOverwrite = false;
    const QString path = m_prompts.OpenFileName(options);
    // A cancelled dialog gives an empty path, so no file is read.
    return !path.isEmpty() && LoadFile(path);
}

bool StockImportLogic::LoadFile(const QString& path) {
    CsvFile file;
    QString error;
    if (!ReadCsvFile(path, &file, &error)) {
        m_prompts.Message(u"Cannot read "_s + path + u": "_s + error);
        return false;
    }
    // m_file is replaced only after a good read, so a failed load keeps the file that was loaded
    // before.
    m_file = std::move(file);
    m_loaded = true;
    return true;
}

int StockImportLogic::Import() {
    if (Refused(m_prompts, Command::ImportStockRDP, m_data.Rights())) return 0;
    if (!m_prompts.YesNo(u"Are you sure you want to import the Stock?"_s)) return 0;
    if (!m_loaded) {
        m_prompts.Message(u"Load an import file first."_s);
        return 0;
    }
    // Every fault of the file before anything is written.
    const char16_t* const names[] = {u"\"SuppCode\"", u"\"Description\"", u"\"MatlCat\"", u"\"MatID\"",
                                     u"\"CostPrice1\"", u"\"ReorderLevel\""};
    int at[6];
    QStringList faults;
    for (int i = 0; i < 6; ++i) {
        // The names are matched with their double quotes, exactly and case sensitive; at[i] is -1
        // when a column is missing.
        at[i] = int(m_file.columns.indexOf(QString::fromUtf16(names[i])));
        if (at[i] < 0) faults << u"The file has no column "_s + QString::fromUtf16(names[i]) + u'.';
    }
    struct Item {
        QString supplier, description, group, barcode;
        QVariant cost, reorder;
        int line = 0;
    };
    std::vector<Item> items;
    // Rows are checked only when all six columns were found, because at[] holds -1 otherwise.
    if (faults.isEmpty()) {
        items.reserve(m_file.rows.size());
        for (std::size_t r = 0; r < m_file.rows.size(); ++r) {
            const QStringList& row = m_file.rows[r];
            // Faults name the file line kept in m_file.lines, not the row index.
            const QString line = u"Line "_s + QString::number(m_file.lines[r]) + u", "_s;
            if (row.size() != m_file.columns.size()) {
                faults << line + QString::number(row.size()) +
                              u" fields where the first line names "_s +
                              QString::number(m_file.columns.size()) + u'.';
                // A row with the wrong number of fields is reported once and its fields are not
                // checked.
                continue;
            }
            // supplier is read only for sorting and is never inserted.
            Item item{
                row.value(at[0]), row.value(at[1]), row.value(at[2]), row.value(at[3]), {}, {},
                m_file.lines[r]};
            for (const auto& [text, width, name] :
                 {std::tuple{item.description, 45, u"\"Description\""}, std::tuple{item.group, 20, u"\"MatlCat\""},
                  std::tuple{item.barcode, 30, u"\"MatID\""}})
                if (text.size() > width)
                    faults << line + QString::fromUtf16(name) + u": longer than "_s + QString::number(width) +
                                  u" characters."_s;
            if (!number(row.value(at[4]), 1e8, &item.cost))
                faults << line + u"\"CostPrice1\": \""_s + row.value(at[4]) + u"\" is not a cost."_s;
            if (!number(row.value(at[5]), 1e6, &item.reorder))
                faults << line + u"\"ReorderLevel\": \""_s + row.value(at[5]) + u"\" is not a quantity."_s;
            // A row with faults is still kept; the fault list stops the import before any write.
            items.push_back(std::move(item));
        }
    }
    if (!faults.isEmpty()) {
        // Only the first 20 faults are listed: with 53 the message shows 20 lines and "… and 33
        // more."
        const qsizetype shown = std::min<qsizetype>(faults.size(), 20);
        QString text = u"Nothing was imported:\n"_s + faults.mid(0, shown).join(u'\n');
        if (faults.size() > shown) text += u"\n… and "_s + QString::number(faults.size() - shown) + u" more."_s;
        m_prompts.Message(text);
        return 0;
    }
    // In supplier order; rows of one supplier keep the file's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.supplier < b.supplier; });
    const int today = DateToInt(QDate::currentDate());
    DbConnection& c = m_data.Connection;
    // Rows go in a few hundred to a statement. Their numbers are
    // consecutive unless the server hands them out interleaved or in steps
    // of more than one; then one row to a statement.
    const std::optional<Row> autoinc =
        Statement(c, u"select @@innodb_autoinc_lock_mode, @@auto_increment_increment"_s).First();
    // A batch is used only when the query returns a row, the lock mode is not 2 (interleaved) and
    // the increment is 1. In every other case batch is 1.
    const bool consecutive = autoinc && autoinc->Int(0) != 2 && autoinc->Int(1) == 1;
    const std::size_t batch = consecutive ? 500 : 1;
    // A batch's rows; the Nr of the first.
    auto insertRows = [&](std::size_t from, std::size_t to) {
        QStringList marks;
        for (std::size_t i = from; i < to; ++i)
            marks << u"(?, ?, ?, ?, ?, ?, 'False')"_s;
        Statement insert(
            c, u"insert into stock_db (Description, `Group`, Barcode, CostPrice, AlertQty, "
               "DateCreated, NonStockItem) values "_s +
                   marks.join(u", "_s));
        for (std::size_t i = from; i < to; ++i) {
            const Item& item = items[i];
            insert.Bind(item.description)
                .Bind(item.group)
                .Bind(item.barcode)
                .Bind(item.cost)
                .Bind(item.reorder)
                .Bind(today);
        }
        insert.Execute();
        // For a multi-row insert MySQL returns the Nr of the batch's first row. The others follow
        // it one by one.
        return insert.LastInsertId().toLongLong();
    };
    // Their LM stock numbers, now that their Nr are known.
    auto numberRows = [&](std::size_t from, std::size_t to, qlonglong first) {
        QString cases;
        for (std::size_t i = from; i < to; ++i)
            cases += u" when ? then ?"_s;
        // For 3 rows from Nr 100 this reads "case Nr when ? then ? ×3 else LMStockNo end where Nr
        // between 100 and 102". The values are bound as Nr, number pairs, then the two bounds.
        Statement numbers(c, u"update stock_db set LMStockNo = case Nr"_s + cases +
                                 u" else LMStockNo end where Nr between ? and ?"_s);
        for (std::size_t i = from; i < to; ++i) {
            const qlonglong nr = first + qlonglong(i - from);
            numbers.Bind(nr).Bind(StockLogic::MakeLMStockNo(items[i].description, int(nr)));
        }
        // The last Nr is first + count - 1: 100 + 3 - 1 = 102.
        numbers.Bind(first).Bind(first + qlonglong(to - from) - 1).Execute(true);
    };
    auto refused = [&](std::size_t i, const DatabaseError& e) {
        // Keeps the server's error code and adds the file line and description of the row it
        // blames.
        return DatabaseError(u"Line "_s + QString::number(items[i].line) + u" (\""_s +
                                 items[i].description + u"\"): "_s + e.message(),
                             e.code());
    };
    {
        Transaction work(c);
        ProgressRun run(m_progress, u"Import Stock"_s, int(items.size()));
        for (std::size_t from = 0; from < items.size(); from += batch) {
            const std::size_t to = std::min(items.size(), from + batch);
            qlonglong first = 0;
            try {
                first = insertRows(from, to);
            } catch (const DatabaseError& e) {
                // A lost connection, a retryable error or a single-row batch is thrown at once,
                // naming the batch's first line. Throwing leaves the block before work.Commit()
                // runs.
                if (e.ConnectionLost() || e.Retryable() || to - from == 1) throw refused(from, e);
                // The insert alone was undone: its rows one at a time name
                // the line the server refuses.
                for (std::size_t i = from; i < to; ++i) {
                    try {
                        // Each row is inserted and numbered on its own. If all succeed, the batch
                        // counts as done and the loop moves on.
                        numberRows(i, i + 1, insertRows(i, i + 1));
                    } catch (const DatabaseError& one) {
                        throw refused(i, one);
                    }
                }
                run.StepTo(int(to));
                continue;
            }
            numberRows(from, to, first);
            run.StepTo(int(to));
        }
        // Nothing is committed until every batch has gone in and been numbered.
        work.Commit();
    }
    return int(items.size());
}

} // namespace zelko
