#pragma once
// The sale window's way to sell while the shop's server is away: the items
// as last seen (ItemCache, followed in the background while the server
// answers), the journal each offline sale is stored in before its drawer
// opens, and the replay that stores the journal on the server when it
// returns. The sale itself stays in the window's invoice views, held in
// memory (Dataset::SetHeld), so the till rings up one way online or not.

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zelko {

class Dataset;
class ItemCache;
class ItemCacheFollower;
class OfflineJournal;
class OfflineReplayer;
class TDataForm2;
struct CachedItem;
struct OfflineSale;
struct TillUser;
struct StockItem;

class OfflineTill {
public:
    // Opens the journal and the item cache and starts following the server
    // and replaying the journal beside the cashier. Throws DatabaseError
    // saying why when the journal or the cache cannot be used.
    explicit OfflineTill(TDataForm2& data);
    ~OfflineTill();

    bool Away() const { return m_away; }
    void SetAway(bool away);
    // The server answered the replay since the till went away.
    bool ServerAnswers() const;
    // A try of the server now (the till's next action), not after the pause.
    void Nudge();

    // The invoice views' shapes, kept while the server answers (once a
    // window), so the window can open held when it is away.
    void KeepShapes(const Dataset& invoices, const Dataset& lines);
    // Opens the views held and empty in their kept shapes; false when this
    // till never kept them (never opened the window with the server).
    bool OpenHeld(Dataset& invoices, Dataset& lines);

    // The own-stock item of this code as last seen.
    std::optional<StockItem> Find(const QString& column, const QString& code);
    std::optional<StockItem> ByNr(qint64 nr);
    // The first items whose description starts with `start`, in any case.
    std::vector<CachedItem> Search(const QString& start);
    // Quantities on hand as last seen, by item.
    QHash<int, double> Quantities(const QSet<int>& items);
    // Stores the sale in the journal for good (its id and sequence given)
    // and takes it off the quantities as last seen.
    void Store(OfflineSale& sale);
    // A user who logged in at this till before, as the server held them then.
    std::optional<TillUser> RememberedUser(const QString& name);
    // Sales in the journal waiting for the server.
    int Waiting();

private:
    std::unique_ptr<OfflineJournal> m_journal;
    std::unique_ptr<ItemCache> m_cache;
    std::unique_ptr<ItemCacheFollower> m_follower;
    std::unique_ptr<OfflineReplayer> m_replayer;
    bool m_away = false;
    bool m_shapesKept = false;
    int m_triesWhenAway = 0;
};

// This till's item cache as its settings place it: [Offline] ItemCache (by
// default "ItemCache.db" in the program's directory).
QString ItemCachePath(const TDataForm2& data);

} // namespace zelko
