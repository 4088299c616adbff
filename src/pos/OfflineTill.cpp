/*
 * Gives the sale window its offline parts and ties them together: the journal, the item cache, a
 * follower that keeps the cache current from the server, and a replayer that stores the journal on
 * the server. Lookups read the cache and turn its cents and hundredths into the doubles StockItem
 * and the quantity map carry. A sale goes to the journal first; only then is it taken off the
 * cached quantities, and then the replayer is nudged. SetAway records the replayer's try count,
 * and ServerAnswers measures against it.
 */
#include "pos/OfflineTill.h"

#include "core/DataForm2.h"
#include "core/Dataset.h"
#include "pos/ItemCache.h"
#include "pos/OfflineJournal.h"
#include "stock/StockView.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace zelko {

// A blank or whitespace-only setting falls back to ItemCache.db beside the program.
QString ItemCachePath(const TDataForm2& data) {
    const QString path = data.Settings->ReadString(u"Offline"_s, u"ItemCache"_s, QString()).trimmed();
    return path.isEmpty() ? QDir(data.ProgramDir).filePath(u"ItemCache.db"_s) : path;
}

// Members are built in declaration order, so m_journal exists when m_replayer reads its Path and
// Workstation. The replayer opens its own journal on that path.
OfflineTill::OfflineTill(TDataForm2& data)
    : m_journal(OpenTillJournal(data)), m_cache(std::make_unique<ItemCache>(ItemCachePath(data))),
      m_follower(std::make_unique<ItemCacheFollower>(ItemCachePath(data), data.Connection)),
      m_replayer(std::make_unique<OfflineReplayer>(m_journal->Path(), m_journal->Workstation(),
                                                   data.Connection)) {}

// Defined here, where the owned types are complete. Members are destroyed in reverse order, so the
// replayer goes first and the journal last.
OfflineTill::~OfflineTill() = default;

// Both going away and coming back reset the baseline that ServerAnswers counts from. Going away
// nudges the replayer so a try starts at once rather than after its pause.
void OfflineTill::SetAway(bool away) {
    m_away = away;
    m_triesWhenAway = m_replayer->Tries();
    if (away) m_replayer->Nudge();
}

// With 3 tries recorded at SetAway, this needs a count of 5. The first try counted afterwards is
// not enough.
bool OfflineTill::ServerAnswers() const {
    // A try begun after the till went away, and ended well.
    return m_replayer->Tries() > m_triesWhenAway + 1 && m_replayer->LastError().isEmpty();
}

void OfflineTill::Nudge() {
    m_replayer->Nudge();
}

// Shapes are written only once per OfflineTill, on the first call.
void OfflineTill::KeepShapes(const Dataset& invoices, const Dataset& lines) {
    if (m_shapesKept) return;
    m_journal->RememberShape(u"invoice"_s, invoices.Shape());
    m_journal->RememberShape(u"invoiceitem"_s, lines.Shape());
    m_shapesKept = true;
}

bool OfflineTill::OpenHeld(Dataset& invoices, Dataset& lines) {
    const QString invoiceShape = m_journal->Shape(u"invoice"_s);
    const QString lineShape = m_journal->Shape(u"invoiceitem"_s);
    // Both shapes are needed; with either missing, neither view is opened.
    if (invoiceShape.isEmpty() || lineShape.isEmpty()) return false;
    invoices.OpenHeld(invoiceShape);
    lines.OpenHeld(lineShape);
    return true;
}

namespace {

// Cents become currency units, so 1999 gives 19.99. The cached quantity is not carried over.
std::optional<StockItem> stockItem(const std::optional<CachedItem>& c) {
    if (!c) return std::nullopt;
    StockItem item;
    item.nr = c->nr;
    item.description = c->description;
    item.salesPrice = double(c->salesPrice) / 100.0;
    item.salesPrice2 = double(c->salesPrice2) / 100.0;
    item.costPrice = double(c->costPrice) / 100.0;
    item.lmStockNo = c->lmStockNo;
    item.modelNo = c->modelNo;
    return item;
}

} // namespace

std::optional<StockItem> OfflineTill::Find(const QString& column, const QString& code) {
    return stockItem(m_cache->Find(column, code));
}

std::optional<StockItem> OfflineTill::ByNr(qint64 nr) {
    return stockItem(m_cache->ByNr(nr));
}

std::vector<CachedItem> OfflineTill::Search(const QString& start) {
    // At most 50 items are returned.
    return m_cache->Search(start, 50);
}

QHash<int, double> OfflineTill::Quantities(const QSet<int>& items) {
    QHash<int, double> qty;
    for (int nr : items)
        if (const std::optional<CachedItem> c = m_cache->ByNr(nr)) qty.insert(nr, double(c->qty) / 100.0);
    return qty;
}

void OfflineTill::Store(OfflineSale& sale) {
    m_journal->Store(sale);
    // The sale is kept; the quantities as last seen are only a guide for
    // the next sales' stock check.
    try {
        // A cache failure is swallowed, so it can neither fail nor undo a sale the journal already
        // holds.
        for (const OfflineLine& l : sale.lines) m_cache->TakeOff(l.stockNo, l.qty);
    } catch (const std::exception&) {
    }
    // Asks for a replay try now, so the new sale can reach the server without waiting for the
    // pause.
    m_replayer->Nudge();
}

std::optional<TillUser> OfflineTill::RememberedUser(const QString& name) {
    return m_journal->RememberedUser(name);
}

int OfflineTill::Waiting() {
    return m_journal->Waiting();
}

} // namespace zelko
