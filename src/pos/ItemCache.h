#pragma once
// The items a till needs to sell while the shop's server is away, kept in a
// SQLite file of its own that follows the server while it answers: filled
// once in pages by Nr, then refreshed with only the items changed since the
// last refresh (the stock_datechanged index) and the items added since.
// Quantities are as last seen; an offline sale lowers them here too.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zelko {

class DbConnection;
class LocalDb;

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
    // An offline sale took `hundredths` of the item (a non-stock item keeps its quantity).
    void TakeOff(qint64 nr, qint64 hundredths);

private:
    std::optional<CachedItem> one(const char* sql, const QString& code, qint64 nr);
    std::unique_ptr<LocalDb> m_db;
};

// Follows the server into the cache on a thread of its own, over a
// connection of its own to the same server and database, so the till never
// waits for it: step after step while the first fill has more to take,
// then a step each `pause`. A failure (the server away) is kept as the
// last error and the next step tries again after the pause.
class ItemCacheFollower {
public:
    ItemCacheFollower(const QString& cachePath, const DbConnection& server,
                      std::chrono::milliseconds pause = std::chrono::seconds(30), int page = 5000);
    ~ItemCacheFollower(); // stops the thread and waits for it
    ItemCacheFollower(const ItemCacheFollower&) = delete;
    ItemCacheFollower& operator=(const ItemCacheFollower&) = delete;

    bool Filled() const { return m_filled; }
    int Steps() const { return m_steps; }
    QString LastError() const;

private:
    void run();
    QString m_path, m_host, m_database, m_user, m_password;
    int m_connectTimeout, m_readTimeout, m_writeTimeout;
    std::chrono::milliseconds m_pause;
    int m_page;
    std::atomic<bool> m_filled{false};
    std::atomic<int> m_steps{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false; // under m_mutex
    QString m_error;     // under m_mutex
    std::thread m_thread;
};

} // namespace zelko
