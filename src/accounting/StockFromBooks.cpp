#include "accounting/StockFromBooks.h"

#include "accounting/Books.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <cmath>
#include <sqlite3.h>
#include <optional>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace zelko {

std::optional<QString> ModelNoOf(const QString& description) {
    const qsizetype open = description.lastIndexOf(u'(');
    const qsizetype close = description.lastIndexOf(u')');
    if (open < 0 || close < 0) return std::nullopt;
    if (close < open) return QString();
    return description.mid(open + 1, close - open - 1);
}

namespace {

const QString kNotFinished =
    u"Stock Sync didn't finish, with an error, Please Try Again or contact support!"_s;
constexpr int kChunk = 1000;
// Local widths the books' texts are written into.
constexpr int kModelNoWidth = 20;

// A text as a JSON string: quotes, backslashes and control characters
// escaped, the rest as it is.
void appendJsonText(QString* json, const QString& text) {
    *json += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            *json += u'\\';
            *json += c;
        } else if (c.unicode() < 0x20) {
            *json += u"\\u00"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0');
        } else {
            *json += c;
        }
    }
    *json += u'"';
}

// A record of the books' stock file, read straight from the engine.
struct Record {
    qlonglong rowid = 0;
    QVariant stockId; // WStockID as the file keeps it (a damaged file may hold a text)
    QString code, description, extraDescr, barcode;
    // Cost, selling prices 1 and 2, reorder quantity, quantity on hand.
    double figures[5] = {};
};

// A record from the columns the run reads, in their order.
Record recordOf(sqlite3_stmt* st) {
    Record r;
    r.rowid = sqlite3_column_int64(st, 0);
    r.stockId = Books::ColumnValue(st, 1);
    r.code = Books::ColumnText(st, 2);
    r.description = Books::ColumnText(st, 3);
    r.extraDescr = Books::ColumnText(st, 4);
    r.barcode = Books::ColumnText(st, 5);
    for (int i = 0; i < 5; ++i) r.figures[i] = sqlite3_column_double(st, 6 + i);
    return r;
}

// A books record as the item should hold it: money and quantities in cents.
struct Wanted {
    QString code, description, extraDescr, barcode;
    std::optional<QString> modelNo;
    qint64 cost, price, price2, alertQty, qty;
};

qint64 withTax(double exclusive) {
    // The books' price with the 14 %, to the cent.
    return ScaledCents(exclusive, 114, 100);
}

// Why a books record cannot be stored as an item (a price or quantity no
// decimal(10,2) column holds); empty when it can.
// The records left out: the first named, the rest counted (a damaged file
// may hold a great many).
struct Skipped {
    static constexpr qsizetype kNamed = 30;
    QStringList named;
    qint64 count = 0;
    void Add(const QString& why) {
        if (named.size() < kNamed) named.append(why);
        ++count;
    }
    QString Message() const {
        QString message = named.join(u'\n');
        if (count > named.size()) message += u"\n… and "_s + QString::number(count - named.size()) + u" more."_s;
        return message;
    }
};

QString outOfRange(const Record& r) {
    struct Figure {
        const char16_t* name;
        double factor; // prices are stored with the 14 %
    };
    static constexpr Figure figures[] = {{u"cost", 1.14},
                                         {u"selling price 1", 1.14},
                                         {u"selling price 2", 1.14},
                                         {u"reorder quantity", 1},
                                         {u"quantity on hand", 1}};
    for (int i = 0; i < 5; ++i) {
        const double v = r.figures[i];
        if (!std::isfinite(v) || std::abs(v) * figures[i].factor >= 99999999.995)
            return u"Stock code "_s + r.code + u" (record "_s + r.stockId.toString() + u"): its "_s +
                   QString::fromUtf16(figures[i].name) + u" "_s + QString::number(v, 'f', 2) +
                   u" is beyond what an item holds; skipped."_s;
    }
    return {};
}

Wanted wantedOf(const Record& r) {
    Wanted w;
    w.code = r.code;
    w.description = r.description;
    w.extraDescr = r.extraDescr;
    w.barcode = r.barcode;
    if (w.modelNo = ModelNoOf(w.description); w.modelNo)
        *w.modelNo = w.modelNo->left(kModelNoWidth);
    w.cost = withTax(r.figures[0]);
    w.price = withTax(r.figures[1]);
    w.price2 = withTax(r.figures[2]);
    w.alertQty = Cents(RoundBiased(-2, r.figures[3]));
    w.qty = Cents(RoundBiased(-2, r.figures[4]));
    return w;
}

QVariant money(qint64 cents) {
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// An item of head office as stored (or as about to be inserted).
struct Item {
    qlonglong nr = 0; // 0: inserted at the end of the thousand
    QString description, extraDescr, barcode, modelNo;
    qint64 cost = 0, price = 0, price2 = 0, alertQty = 0, qty = 0, startingQty = 0;
};

// The documents whose lines still take stock off or on when they close.
constexpr const char16_t* kOpenStates = u"('Open', 'LaybO', 'RecqO', 'OrdrO', 'PurcO', 'GRNO')";

class Sync {
public:
    Sync(DbConnection& c, StockSyncCounts& counts)
        : m_c(c), m_counts(counts), m_today(DateToInt(QDate::currentDate())) {}

    // The work of one thousand: done again as a whole after a deadlock. A
    // record no item can hold is named in `skipped` and left out.
    void Thousand(const std::vector<Record>& records, Skipped& skipped) {
        std::vector<const Record*> usable;
        for (const Record& r : records) {
            if (const QString why = outOfRange(r); !why.isEmpty())
                skipped.Add(why);
            else if (!CodeKey(r.code).isEmpty()) // a record without a code names no item
                usable.push_back(&r);
        }
        RetryingLocks(m_c, [&] {
            const StockSyncCounts before = m_counts;
            try {
                Transaction work(m_c);
                readItems(usable);
                for (const Record* r : usable)
                    apply(wantedOf(*r));
                insertNew();
                work.Commit();
            } catch (...) {
                m_counts = before;
                throw;
            }
        });
    }

private:
    void readItems(const std::vector<const Record*>& records) {
        m_items.clear();
        m_new.clear();
        m_keys.clear();
        if (records.empty()) return;
        // Codes are one item's when the server compares them equal (case,
        // accents and trailing blanks aside): in one statement the server
        // gives each code of the thousand its key and finds its items.
        QString codes = u"["_s;
        for (const Record* r : records) {
            if (codes.size() > 1) codes += u',';
            appendJsonText(&codes, r->code);
        }
        codes += u']';
        const RawRows rows =
            Statement(m_c, u"select j.code, hex(weight_string(rtrim(j.code) collate "
                           "utf8mb4_general_ci)), s.Nr, s.Description, s.ExtraDescr, s.Barcode, "
                           "s.ModelNo, s.CostPrice, s.SalesPrice, s.SalesPrice2, s.AlertQty, s.Qty, "
                           "s.StartingQty from (select convert(code using utf8mb4) collate "
                           "utf8mb4_general_ci as code from json_table(?, '$[*]' columns (code "
                           "varchar(255) path '$')) t) j left join stock_db s on s.BranchNo is null "
                           "and s.LMStockNo = j.code order by s.Nr for update"_s)
                .Bind(codes)
                .ReadRaw();
        QSet<qlonglong> seen;
        for (int r = 0; r < rows.size(); ++r) {
            const QByteArray key = rows.Bytes(r, 1).toByteArray();
            m_keys.insert(rows.Text(r, 0), key);
            // An item once, however many records name it.
            if (rows.IsNull(r, 2) || seen.contains(rows.Long(r, 2))) continue;
            seen.insert(rows.Long(r, 2));
            Item item;
            item.nr = rows.Long(r, 2);
            item.description = rows.Text(r, 3);
            item.extraDescr = rows.Text(r, 4);
            item.barcode = rows.Text(r, 5);
            item.modelNo = rows.Text(r, 6);
            item.cost = rows.Hundredths(r, 7);
            item.price = rows.Hundredths(r, 8);
            item.price2 = rows.Hundredths(r, 9);
            item.alertQty = rows.Hundredths(r, 10);
            item.qty = rows.Hundredths(r, 11);
            item.startingQty = rows.Hundredths(r, 12);
            m_items[key].push_back(std::move(item));
        }
    }

    void apply(const Wanted& w) {
        std::vector<Item>& items = m_items[m_keys.value(w.code)];
        if (items.size() > 1) {
            // Two items with one code: both go, one is made afresh from the
            // books, and the open documents' lines follow to it.
            const Item made = newItem(w);
            const qlonglong nr = insert(w, made);
            QStringList gone;
            for (const Item& old : items)
                gone.append(QString::number(old.nr));
            const QString list = gone.join(u',');
            Statement(m_c, u"update invoiceitem_db i join invoice_db d on d.Nr = i.LinkId set "
                           u"i.StockNo = ? where "
                           "d.InvClose in "_s +
                               QString::fromUtf16(kOpenStates) + u" and i.StockNo in ("_s + list +
                               u')')
                .Bind(nr)
                .Execute(true);
            Statement(m_c,
                      u"delete from stock_db where BranchNo is null and Nr in ("_s + list + u')')
                .Execute(true);
            m_counts.replaced += int(items.size());
            items = {made};
            items.front().nr = nr;
            return;
        }
        if (items.empty()) {
            m_new.push_back(w.code);
            items.push_back(newItem(w));
            items.front().nr = -1; // inserted at the end of the thousand
            ++m_counts.created;
            return;
        }
        Item& item = items.front();
        QStringList sets;
        QVariantList values;
        // A column whose value differs is set; texts as they are, amounts
        // from their cents.
        auto change = [&](const char16_t* column, auto& held, const auto& wanted) {
            if (held == wanted) return;
            held = wanted;
            sets.append(QString::fromUtf16(column) + u" = ?"_s);
            if constexpr (std::is_same_v<std::decay_t<decltype(wanted)>, qint64>)
                values.append(money(wanted));
            else
                values.append(wanted);
        };
        if (item.description != w.description) {
            change(u"Description", item.description, w.description);
            if (w.modelNo) change(u"ModelNo", item.modelNo, *w.modelNo);
        }
        change(u"ExtraDescr", item.extraDescr, w.extraDescr);
        change(u"Barcode", item.barcode, w.barcode);
        change(u"CostPrice", item.cost, w.cost);
        change(u"SalesPrice", item.price, w.price);
        change(u"SalesPrice2", item.price2, w.price2);
        change(u"AlertQty", item.alertQty, w.alertQty);
        change(u"Qty", item.qty, w.qty);
        change(u"StartingQty", item.startingQty, item.qty);
        if (sets.isEmpty()) return;
        if (item.nr < 0) return; // a pending insert takes the values as they now are
        Statement update(m_c, u"update stock_db set "_s + sets.join(u", "_s) +
                                  u", DateChanged = ? where Nr = ?"_s);
        for (const QVariant& v : values)
            update.Bind(v);
        update.Bind(m_today).Bind(item.nr).Execute(true);
        ++m_counts.changed;
    }

    static Item newItem(const Wanted& w) {
        Item item;
        item.description = w.description;
        item.extraDescr = w.extraDescr;
        item.barcode = w.barcode;
        item.modelNo = w.modelNo.value_or(QString());
        item.cost = w.cost;
        item.price = w.price;
        item.price2 = w.price2;
        item.alertQty = w.alertQty;
        item.qty = item.startingQty = w.qty;
        return item;
    }

    static QVariantList insertValues(const QString& code, const Item& i, int today) {
        return {code,           i.description,   i.extraDescr,
                i.barcode,      i.modelNo,       money(i.cost),
                money(i.price), money(i.price2), money(i.alertQty),
                money(i.qty),   money(i.qty),    today,
                today};
    }
    static QString insertHead() {
        return u"insert into stock_db (LMStockNo, Description, ExtraDescr, Barcode, ModelNo, "
               u"CostPrice, SalesPrice, "
               "SalesPrice2, AlertQty, Qty, StartingQty, DateCreated, DateChanged, NonStockItem, "
               "Changed, BranchNo) "
               "values "_s;
    }
    static constexpr const char16_t* kRow =
        u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'False', 'N', null)";

    qlonglong insert(const Wanted& w, const Item& item) {
        Statement one(m_c, insertHead() + QString::fromUtf16(kRow));
        for (const QVariant& v : insertValues(w.code, item, m_today))
            one.Bind(v);
        one.Execute();
        ++m_counts.created;
        return one.LastInsertId().toLongLong();
    }

    // The new items of the thousand, in one statement, with the values the
    // later records of the same code gave them.
    void insertNew() {
        if (m_new.empty()) return;
        QStringList rows;
        for (std::size_t i = 0; i < m_new.size(); ++i)
            rows.append(QString::fromUtf16(kRow));
        Statement insert(m_c, insertHead() + rows.join(u", "_s));
        for (const QString& code : m_new)
            for (const QVariant& v : insertValues(code, m_items[m_keys.value(code)].front(), m_today))
                insert.Bind(v);
        insert.Execute();
    }

    DbConnection& m_c;
    StockSyncCounts& m_counts;
    const int m_today;
    QHash<QByteArray, std::vector<Item>> m_items; // by the server's key of the code
    QHash<QString, QByteArray> m_keys;            // a code as written: its key
    std::vector<QString> m_new; // codes of the items to insert
};

} // namespace

StockSyncCounts StockFromBooks(TDataForm2& data, Prompts& prompts, Progress& progress) {
    StockSyncCounts counts;
    Skipped skipped;
    if (const QString problem = Books::PathProblem(*data.Settings); !problem.isEmpty()) {
        prompts.Message(problem);
        return counts;
    }
    try {
        Books books(Books::Path(*data.Settings));
        books.Attach({u"Stock.DB"_s}, true);
        const int total = books.Value(u"select count(*) from Stock.DB"_s).toInt();
        ProgressRun run(progress, u"Syncing LM Stock"_s, total);
        Sync sync(data.Connection, counts);
        // In the order of the records' numbers (WStockID, the file's order
        // breaking ties), a thousand at a time, each read a seek from the
        // last: the package is never kept from its file for long.
        // Records without a number (none the package makes) come first, by
        // their place in the file.
        const QString columns = u"select rowid, WStockID, SStockCode, SDescription, SExtraDesc, "
                                "SBarCodeNumber, FUnitCost, FSellingPrice1, FSellingPrice2, "
                                "FReorderQty, FQtyOnHand from Stock.DB "_s;
        const QString limit = u" limit "_s + QString::number(kChunk);
        // The last record's number as the file keeps it (a number, or a text
        // a damaged file may hold), so the next seek starts past it.
        std::optional<std::pair<QVariant, qlonglong>> after; // WStockID, rowid
        qlonglong lastRow = 0;
        bool numbered = false;
        std::vector<Record> records;
        const auto read = [&records](sqlite3_stmt* st) { records.push_back(recordOf(st)); };
        for (;;) {
            records.clear();
            if (!numbered)
                books.Each(columns + u"where WStockID is null and rowid > ? order by rowid"_s + limit, {lastRow}, read);
            else if (after)
                books.Each(columns + u"where (WStockID, rowid) > (?, ?) order by WStockID, rowid"_s + limit,
                           {after->first, after->second}, read);
            else
                books.Each(columns + u"where WStockID is not null order by WStockID, rowid"_s + limit, {}, read);
            if (records.empty()) {
                if (numbered) break;
                numbered = true;
                continue;
            }
            sync.Thousand(records, skipped);
            counts.read += int(records.size());
            run.StepTo(counts.read);
            if (numbered)
                after = {records.back().stockId, records.back().rowid};
            else
                lastRow = records.back().rowid;
        }
    } catch (const DatabaseError& e) {
        throw DatabaseError(kNotFinished + u"\n\n"_s + e.message(), e.code());
    }
    if (skipped.count > 0) prompts.Message(skipped.Message());
    prompts.Message(u"Finished with Sync"_s);
    return counts;
}

} // namespace zelko
