#pragma once
// The main data module: the local connection, every shared dataset the
// windows work on, their state texts, the settings file and who is logged in.

#include "core/Connection.h"
#include "core/Dataset.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"

#include <QObject>
#include <QString>
#include <memory>

namespace zelko {

// Refuses a change to a document (a sale, a purchase…) that is no longer
// stored in the state its window shows: `storedNow` is its InvClose as
// stored, empty when it was deleted. Throws StoreRefused.
[[noreturn]] void RefuseChangedDocument(const QString& storedNow);

class TDataForm2 : public QObject {
    Q_OBJECT
public:
    // connectionName must be unique in the process ("local" by default).
    explicit TDataForm2(const QString& connectionName = QStringLiteral("local"),
                        QObject* parent = nullptr);
    ~TDataForm2() override;

    DbConnection Connection;

    Dataset User_db;
    Dataset StockTable;
    Dataset StockQuery;
    Dataset InvoiceTable;
    Dataset InvoiceItemTable;
    Dataset PurchaseItemTable;
    Dataset GRNTable;
    Dataset TransQuery;
    Dataset CashUpTable;
    Dataset BranchTable;
    Dataset StockTrnsferTable;
    Dataset StocktrnsferItemTable;
    Dataset GlobalTable;
    Dataset NotesQuery;
    Dataset InvoiceExportQuery;
    Dataset Query1, Query2, Query3, Query4;

    // "Browse", "Edit", "Insert" or "Other state", kept current on every
    // state change of the dataset.
    QString UserState, StockState, InvoiceState, InvoiceItemState, CashUpState, BranchState,
        StockTrnsferState, StocktrnsferItemState, PurchaseItemState, GlobalState, GRNState;

    std::unique_ptr<SettingsFile> Settings;
    QString ProgramDir;
    int LoggedInRights = 0;
    QString LoggedInUser;
    int LoggedInUserNr = 0; // user_db Nr of the logged-in user, 0 when nobody
    // The till sells while the server is away: rights are those of the login.
    bool ServerAway = false;

    // Closes every dataset (the connection stays as it is).
    void CloseAll();

    // The Rights of the logged-in user's row as stored now (0 when nobody),
    // so a level changed in Setup counts at once, wherever User_db stands.
    // Throws DatabaseError when the row cannot be read: a lost connection is
    // never taken for a lack of rights.
    int CurrentRights();
    // The context rights checks take: current rights, logged in, supervisor.
    RightsContext Rights(bool supervisor = false);

private:
    void track(Dataset& dataset, QString& stateText);
};

} // namespace zelko
