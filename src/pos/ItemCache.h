#pragma once
// The items a till needs to sell while the shop's server is away, kept in a
// SQLite file of its own that follows the server while it answers: filled
// once in pages by Nr, then refreshed with only the items changed since the
// last refresh (the stock_datechanged index) and the items added since.
// Quantities are as last seen; an offline sale lowers them here too.

#include "pos/ServerWorker.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace zelko {

class DbConnection;
class LocalDb;
class LocalStatement;

struct CachedItem {
    qint64 nr = 0;
    QString description, barcode, lmStockNo, modelNo;
    qint64 salesPrice = 0, salesPrice2 = 0, costPrice = 0; // cents
    qint64 qty = 0;                                         // hundredths
    bool nonStock = false;
};

class ItemCache {
public:
    // Opens the cache, making it when it is not there; one that cannot be
    // read (damaged, of a later program) is made anew: the server has it all.
    explicit ItemCache(const QString& path);
    ~ItemCache();
    ItemCache(const ItemCache&) = delete;
    ItemCache& operator=(const ItemCache&) = delete;

    // One step of following the server, at most `page` items read: a page
    // of the first fill, or once filled, of the items changed or added
    // since the last refresh. True when more is waiting (call again).
    // Throws DatabaseError when the server fails it; the cache keeps what
    // it had, and the next step goes on from there.
    bool Follow(DbConnection& server, int page = 5000);
    bool Filled();
    qint64 Count();

    // The own-stock item whose Barcode (or LMStockNo) is the code in any
    // case; the first by Nr when several match.
    std::optional<CachedItem> Find(const QString& column, const QString& code);
    std::optional<CachedItem> ByNr(qint64 nr);
    // Own-stock items whose description starts with `start` in any case, in
    // the order of their descriptions, at most `limit`.
    std::vector<CachedItem> Search(const QString& start, int limit);
    // An offline sale took `hundredths` of the item (a non-stock item keeps its quantity).
    void TakeOff(qint64 nr, qint64 hundredths);

private:
    std::optional<CachedItem> one(const char* where, const QString& code, qint64 nr);
    static CachedItem itemOf(LocalStatement& read);
    std::unique_ptr<LocalDb> m_db;
};

// Follows the server into the cache beside the cashier (a ServerWorker):
// step after step while the first fill has more to take, then a step each
// `pause`.
class ItemCacheFollower {
public:
    ItemCacheFollower(const QString& cachePath, const DbConnection& server,
                      std::chrono::milliseconds pause = std::chrono::seconds(30), int page = 5000);

    bool Filled() const { return m_filled; }
    int Steps() const { return m_worker.Steps(); }
    QString LastError() const { return m_worker.LastError(); }

private:
    QString m_path;
    int m_page;
    std::atomic<bool> m_filled{false};
    std::unique_ptr<ItemCache> m_cache; // the worker's own
    ServerWorker m_worker;              // last: started last, stopped first
};

} // namespace zelko
