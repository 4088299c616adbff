#include "pos/ItemCache.h"

#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Statement.h"
#include "pos/LocalDb.h"

#include <QDate>
#include <QFile>
#include <vector>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

constexpr int kCacheVersion = 1;

constexpr const char* kCacheSchema =
    "create table if not exists cache_info (Key text primary key, Value integer not null);"
    "create table if not exists item ("
    " Nr integer primary key, Description text, Barcode text, LMStockNo text, ModelNo text,"
    " SalesPrice integer not null, SalesPrice2 integer not null, CostPrice integer not null,"
    " Qty integer not null, NonStock integer not null);"
    "create index if not exists item_barcode on item (Barcode collate nocase, Nr);"
    "create index if not exists item_lmstockno on item (LMStockNo collate nocase, Nr);"
    "create index if not exists item_description on item (Description collate nocase, Nr);"
    // FillFrom: the last Nr of the first fill; Filled: 1 once it ended;
    // FillDay: the day it began; ChangedDay/ChangedNr: where the refresh of
    // changed items goes on; HighestNr: the highest Nr taken.
    "insert or ignore into cache_info (Key, Value) values"
    " ('FillFrom', 0), ('Filled', 0), ('FillDay', 0), ('ChangedDay', 0), ('ChangedNr', 0), ('HighestNr', 0);";

constexpr const char* kColumns =
    "Nr, Description, Barcode, LMStockNo, ModelNo, SalesPrice, SalesPrice2, CostPrice, Qty, NonStockItem";

const QString kWhat = u"The till's item cache"_s;

// An item as the till reads it (itemOf), followed by its where clause.
constexpr const char* kItemSelect =
    "select Nr, Description, Barcode, LMStockNo, ModelNo, SalesPrice, SalesPrice2, CostPrice, Qty, NonStock "
    "from item ";

std::unique_ptr<LocalDb> openCache(const QString& path) {
    try {
        return std::make_unique<LocalDb>(path, kWhat, kCacheVersion, kCacheSchema);
    } catch (const DatabaseError&) {
        // What the server holds is made again rather than read wrongly.
        for (const QString& file : {path, QString(path + u"-wal"_s), QString(path + u"-shm"_s)}) QFile::remove(file);
        return std::make_unique<LocalDb>(path, kWhat, kCacheVersion, kCacheSchema);
    }
}

qint64 info(LocalDb& db, const char* key) {
    LocalStatement read(db, "select Value from cache_info where Key = ?");
    read.Bind(QString::fromLatin1(key));
    return read.Step() ? read.Long(0) : 0;
}

void setInfo(LocalDb& db, const char* key, qint64 value) {
    LocalStatement(db, "update cache_info set Value = ? where Key = ?").Bind(value).Bind(QString::fromLatin1(key)).Run();
}

// The items read from the server, stored in one unit of work; the highest
// Nr among them and the (DateChanged, Nr) of the last.
struct Taken {
    int count = 0;
    qint64 highestNr = 0, lastNr = 0;
    int lastDay = 0;
};

Taken store(LocalDb& db, const std::vector<Row>& rows) {
    Taken taken;
    LocalStatement put(db, "insert or replace into item (Nr, Description, Barcode, LMStockNo, ModelNo, "
                           "SalesPrice, SalesPrice2, CostPrice, Qty, NonStock) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Row& r : rows) {
        put.Bind(r.Long(0)).Bind(r.Text(1)).Bind(r.Text(2)).Bind(r.Text(3)).Bind(r.Text(4));
        put.Bind(Cents(r.Number(5))).Bind(Cents(r.Number(6))).Bind(Cents(r.Number(7))).Bind(Cents(r.Number(8)));
        put.Bind(qint64(r.Text(9).compare(u"True"_s, Qt::CaseInsensitive) == 0));
        put.Run();
        taken.highestNr = std::max(taken.highestNr, r.Long(0));
        taken.lastNr = r.Long(0);
        if (r.size() > 10) taken.lastDay = r.Int(10);
        ++taken.count;
    }
    return taken;
}

// A page of the own stock after this Nr: the primary key's range.
std::vector<Row> itemsAfter(DbConnection& server, qint64 nr, int page) {
    return Statement(server, u"select "_s + QString::fromLatin1(kColumns) +
                                 u" from stock_db where Nr > ? and BranchNo is null order by Nr limit ?"_s)
        .Bind(nr)
        .Bind(page)
        .Rows();
}

} // namespace

ItemCache::ItemCache(const QString& path) : m_db(openCache(path)) {
    // The cache is made again from the server after a power cut at worst.
    m_db->Exec("pragma synchronous = normal");
}

ItemCache::~ItemCache() = default;

bool ItemCache::Filled() {
    return info(*m_db, "Filled") != 0;
}

qint64 ItemCache::Count() {
    LocalStatement count(*m_db, "select count(*) from item");
    count.Step();
    return count.Long(0);
}

bool ItemCache::Follow(DbConnection& server, int page) {
    const QString columns = QString::fromLatin1(kColumns);
    if (!Filled()) {
        if (info(*m_db, "FillDay") == 0) {
            LocalWork work(*m_db);
            // Items changed while the fill goes on are taken by the refresh.
            setInfo(*m_db, "FillDay", DateToInt(QDate::currentDate()));
            work.Commit();
        }
        const std::vector<Row> rows = itemsAfter(server, info(*m_db, "FillFrom"), page);
        LocalWork work(*m_db);
        const Taken taken = store(*m_db, rows);
        if (taken.count > 0) setInfo(*m_db, "FillFrom", taken.lastNr);
        setInfo(*m_db, "HighestNr", std::max(info(*m_db, "HighestNr"), taken.highestNr));
        const bool more = taken.count == page;
        if (!more) {
            setInfo(*m_db, "Filled", 1);
            setInfo(*m_db, "ChangedDay", info(*m_db, "FillDay"));
            setInfo(*m_db, "ChangedNr", 0);
        }
        work.Commit();
        return more;
    }
    // Items added since: above the highest taken.
    const std::vector<Row> added = itemsAfter(server, info(*m_db, "HighestNr"), page);
    if (!added.empty()) {
        LocalWork work(*m_db);
        const Taken taken = store(*m_db, added);
        setInfo(*m_db, "HighestNr", std::max(info(*m_db, "HighestNr"), taken.highestNr));
        work.Commit();
        if (taken.count == page) return true;
    }
    // Items changed since, in the order of (DateChanged, Nr) from where the
    // last step stopped: the rest of its day, then the days after it, two
    // ranges of the stock_datechanged index.
    const qint64 day = info(*m_db, "ChangedDay"), after = info(*m_db, "ChangedNr");
    const std::vector<Row> changed =
        Statement(server, u"(select "_s + columns +
                              u", DateChanged from stock_db where DateChanged = ? and Nr > ? and BranchNo is null "
                              "order by Nr limit ?) union all (select "_s +
                              columns +
                              u", DateChanged from stock_db where DateChanged > ? and BranchNo is null "
                              "order by DateChanged, Nr limit ?) order by DateChanged, Nr limit ?"_s)
            .Bind(day)
            .Bind(after)
            .Bind(page)
            .Bind(day)
            .Bind(page)
            .Bind(page)
            .Rows();
    LocalWork work(*m_db);
    const Taken taken = store(*m_db, changed);
    setInfo(*m_db, "HighestNr", std::max(info(*m_db, "HighestNr"), taken.highestNr));
    const bool more = taken.count == page;
    if (more) {
        setInfo(*m_db, "ChangedDay", taken.lastDay);
        setInfo(*m_db, "ChangedNr", taken.lastNr);
    } else {
        // All seen: the next round begins at today, whose changes may go on.
        setInfo(*m_db, "ChangedDay", DateToInt(QDate::currentDate()));
        setInfo(*m_db, "ChangedNr", 0);
    }
    work.Commit();
    return more;
}

std::optional<CachedItem> ItemCache::one(const char* where, const QString& code, qint64 nr) {
    LocalStatement read(*m_db, QByteArray(kItemSelect).append(where).constData());
    if (nr != 0)
        read.Bind(nr);
    else
        read.Bind(code);
    if (!read.Step()) return std::nullopt;
    return itemOf(read);
}

std::vector<CachedItem> ItemCache::Search(const QString& start, int limit) {
    // A range of the description's index: any case, as fast with a million
    // items as with a hundred. The bound above is the start followed by the
    // highest character there is.
    LocalStatement read(*m_db, QByteArray(kItemSelect)
                                   .append("where Description >= ? collate nocase and Description < ? collate "
                                           "nocase order by Description collate nocase, Nr limit ?")
                                   .constData());
    char32_t highest = 0x10FFFF;
    const QString from = start.isNull() ? u""_s : start; // nothing typed: from the first
    read.Bind(from).Bind(from + QString::fromUcs4(&highest, 1)).Bind(qint64(std::clamp(limit, 1, 1000)));
    std::vector<CachedItem> items;
    while (read.Step()) items.push_back(itemOf(read));
    return items;
}

CachedItem ItemCache::itemOf(LocalStatement& read) {
    CachedItem item;
    item.nr = read.Long(0);
    item.description = read.Text(1);
    item.barcode = read.Text(2);
    item.lmStockNo = read.Text(3);
    item.modelNo = read.Text(4);
    item.salesPrice = read.Long(5);
    item.salesPrice2 = read.Long(6);
    item.costPrice = read.Long(7);
    item.qty = read.Long(8);
    item.nonStock = read.Long(9) != 0;
    return item;
}

std::optional<CachedItem> ItemCache::Find(const QString& column, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    // The column is one of two fixed names, never typed text.
    if (column.compare(u"LMStockNo"_s, Qt::CaseInsensitive) == 0)
        return one("where LMStockNo = ? collate nocase order by Nr limit 1", code, 0);
    return one("where Barcode = ? collate nocase order by Nr limit 1", code, 0);
}

std::optional<CachedItem> ItemCache::ByNr(qint64 nr) {
    if (nr == 0) return std::nullopt;
    return one("where Nr = ?", {}, nr);
}

void ItemCache::TakeOff(qint64 nr, qint64 hundredths) {
    LocalWork work(*m_db);
    LocalStatement(*m_db, "update item set Qty = Qty - ? where Nr = ? and NonStock = 0").Bind(hundredths).Bind(nr).Run();
    work.Commit();
}

ItemCacheFollower::ItemCacheFollower(const QString& cachePath, const DbConnection& server,
                                     std::chrono::milliseconds pause, int page)
    : m_path(cachePath), m_page(page), m_worker(server, pause, [this](DbConnection& connection) {
          if (!m_cache) m_cache = std::make_unique<ItemCache>(m_path);
          const bool more = m_cache->Follow(connection, m_page);
          m_filled = m_cache->Filled();
          return more;
      }) {}

} // namespace zelko
