#pragma once
// The till's own journal of sales made while the shop's server is away: a
// SQLite file on the till (write-ahead log, every commit synced, readable by
// its owner alone). A sale is stored here whole before its drawer opens or
// its receipt prints, under a provisional number "Offline <workstation>-<n>",
// and stays until the server has committed it (ReplayOfflineSales).

#include "pos/ServerWorker.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zelko {

class DbConnection;
class LocalDb;
class TDataForm2;

// One line of a sale kept on the till: amounts in cents, the quantity in
// hundredths, as the server's decimal(10,2) columns hold them.
struct OfflineLine {
    qint64 stockNo = 0;
    QString description;
    qint64 price = 0, price2 = 0, discount = 0, costPrice = 0;
    qint64 qty = 100;
    QString lmStockNo, comment, modelNo, extraDescr, barcode;
};

struct OfflineSale {
    qint64 seq = 0;     // the journal's order, given by Store
    QString offlineId;  // "<workstation>-<n>", given by Store
    QString offlineKey; // random, given by Store: tells this sale from another with its id
    qint64 serverNr = 0; // the server's open copy of this sale, replaced by it (0: none)
    int branchNo = 0;
    int invDate = 0; // yyyymmdd
    QString invBy;
    QString clientName = QStringLiteral("Cash"), clientTelW, clientTelC, clientAdr1, clientAdr2,
            clientAdr3, clientPCode, clientVatNo, clientEMail, glDebNo, refNo;
    qint64 total = 0, firstTender = 0, secondTender = 0; // cents
    QString invoiceType; // the tender: "Cash", "CreditCard", "DoubleCR", …
    std::vector<OfflineLine> lines;
};

// A user who logged in at this till, as the server held them then: the
// password's hash (or empty for none) and rights, for a login while the
// server is away.
struct TillUser {
    qint64 nr = 0;
    QString name, passwordHash;
    int rights = 0;
};

class OfflineJournal {
public:
    // Opens the journal, making it (owner-only) when it is not there yet.
    // Throws DatabaseError saying why when the file cannot be used.
    OfflineJournal(const QString& path, const QString& workstation);
    ~OfflineJournal();
    OfflineJournal(const OfflineJournal&) = delete;
    OfflineJournal& operator=(const OfflineJournal&) = delete;

    const QString& Path() const;
    const QString& Workstation() const { return m_workstation; }

    // Stores the sale for good (synced to the disk) and gives it its
    // sequence, id and key; its provisional number is ProvisionalNumber.
    void Store(OfflineSale& sale);
    static QString ProvisionalNumber(const QString& offlineId) {
        return QStringLiteral("Offline ") + offlineId;
    }

    // The shape of a view of the sale window (Dataset::Shape), kept while
    // the server answers; empty when never kept.
    void RememberShape(const QString& view, const QString& shape);
    QString Shape(const QString& view);

    // Users who logged in here, by their exact names.
    void RememberUser(const TillUser& user);
    std::optional<TillUser> RememberedUser(const QString& name);

    // Sales not yet committed by the server.
    int Waiting();
    // The oldest of them, at most `limit`, with their lines.
    std::vector<OfflineSale> WaitingSales(int limit);
    // The server committed the sale under this number.
    void MarkStored(qint64 seq, qint64 invNo);
    // The server's number of a sale of this journal, 0 while it waits.
    qint64 StoredNumber(const QString& offlineId);
    // The next id will be above every id of this workstation the server
    // holds (a journal made anew after another was lost starts there).
    void CatchUp(qint64 highestOnServer);
    // Gives a waiting sale a new id above `highestOnServer` (its old one is
    // held on the server by another sale): the id it has now.
    QString Renumber(qint64 seq, qint64 highestOnServer);

private:
    QString takeId();
    void raiseNextId(qint64 highestOnServer);
    QString m_workstation;
    std::unique_ptr<LocalDb> m_db;
};

// Stores the waiting sales of the journal on the server, oldest first,
// each in one Transaction: numbered from the shared sales sequence then,
// closed, its lines stored, stock lowered by what it sold, its id kept in
// invoice_db.OfflineId. A sale is marked in the journal only after the
// server committed it, and one the server already holds (a commit whose
// answer was lost) is marked without being stored again. `stored` hears of
// each sale once it is marked. Gives how many were stored; throws
// DatabaseError when the server fails one (those before it stay marked).
int ReplayOfflineSales(DbConnection& server, OfflineJournal& journal,
                       const std::function<void(const OfflineSale&, qint64 invNo)>& stored = {});
// A journal made anew (the till's earlier one lost) starts its ids above
// those of its workstation the server holds.
void CatchUpOfflineIds(DbConnection& server, OfflineJournal& journal);

// Stores what waits in a till's journal on the server beside the cashier
// (a ServerWorker): a try each `pause` and at each Nudge (the till's next
// action), so selling goes on while the server is away or the replay runs.
class OfflineReplayer {
public:
    OfflineReplayer(const QString& journalPath, const QString& workstation, const DbConnection& server,
                    std::chrono::milliseconds pause = std::chrono::seconds(5));

    void Nudge() { m_worker.Nudge(); }
    // The sales waiting after the last try (-1 before the first), and those
    // this replayer stored.
    int Waiting() const { return m_waiting; }
    int Stored() const { return m_stored; }
    int Tries() const { return m_worker.Tries(); }
    // Why the last try failed (the server away); empty when it went well.
    QString LastError() const { return m_worker.LastError(); }

private:
    OfflineJournal& journal(); // on the worker's thread
    QString m_path, m_workstation;
    std::atomic<int> m_waiting{-1}, m_stored{0};
    std::unique_ptr<OfflineJournal> m_journal; // the worker's own
    ServerWorker m_worker;                     // last: started last, stopped first
};

// This till's journal as its settings place it: [Offline] Journal (by
// default "OfflineSales.db" in the program's directory), its ids made
// under [Offline] Workstation (by default the machine's name).
QString OfflineJournalPath(const TDataForm2& data);
QString OfflineWorkstation(const TDataForm2& data);
// What waits in this till's journal is stored on the server now, when it
// answers: the sales still waiting afterwards (0 when the till never sold
// offline, or all are stored). Throws when the server fails otherwise
// than by being away.
int StoreWaitingOfflineSales(TDataForm2& data);
// This till's journal, made when it is not there yet.
std::unique_ptr<OfflineJournal> OpenTillJournal(const TDataForm2& data);

} // namespace zelko
