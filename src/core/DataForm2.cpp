#include "core/DataForm2.h"

#include "core/Helpers.h"
#include "core/InvStatus.h"
#include "core/Statement.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The state of document `nr` as stored, under lock until the work ends.
QString lockedState(DbConnection& connection, const QVariant& nr) {
    return Statement(connection, u"select InvClose from invoice_db where Nr = ? for update"_s)
        .Bind(nr)
        .Value<QString>(QString());
}

// Two workstations may show one document: a header is stored, and a line
// stored or deleted, only while the document is stored in the state the
// window shows (a sale closed at another till takes no more changes).
void guardDocument(Dataset& header, DbConnection& connection) {
    header.BeforeStore = [&connection](Dataset& doc) {
        if (doc.State() == DataState::Insert || !doc.HasField(u"InvClose"_s)) return;
        const QString now = lockedState(connection, doc.StoredValue(u"Nr"_s));
        if (now != doc.StoredValue(u"InvClose"_s).toString()) RefuseChangedDocument(now);
    };
}
void guardLines(Dataset& lines, Dataset& header, DbConnection& connection) {
    lines.BeforeStore = [&header, &connection](Dataset& l) {
        const QVariant link =
            l.State() == DataState::Insert ? l.Value(u"LinkId"_s) : l.StoredValue(u"LinkId"_s);
        if (!header.Active() || header.IsEmpty() || !header.HasField(u"InvClose"_s) ||
            header.StoredValue(u"Nr"_s) != link)
            return;
        const QString now = lockedState(connection, link);
        if (now == header.StoredValue(u"InvClose"_s).toString()) return;
        if (!header.Editing()) header.RefreshRecord(); // the document as stored, on screen
        RefuseChangedDocument(now);
    };
}

// Nobody locks the shop out: the logged-in user is not deleted, and the
// last user with rights 5 is neither deleted nor given lower rights. The
// rights-5 users are read under lock, so two Setups take turns.
void guardUsers(Dataset& users, DbConnection& connection, const int& loggedInNr) {
    users.BeforeStore = [&connection, &loggedInNr](Dataset& u) {
        if (u.State() == DataState::Insert) return;
        const bool deleting = !u.Editing();
        const qlonglong nr = u.StoredValue(u"Nr"_s).toLongLong();
        if (deleting && nr == loggedInNr)
            throw StoreRefused(u"You cannot delete the user who is logged in."_s);
        if (!deleting && u.Value(u"Rights"_s).toInt() >= 5) return;
        // The rights-5 users as stored now, under lock: another Setup may
        // have changed them since this one read its rows.
        int others = 0;
        bool isOne = false;
        for (const Row& r :
             Statement(connection, u"select Nr from user_db where Rights >= 5 for update"_s)
                 .Rows()) {
            if (r.Long(0) == nr)
                isOne = true;
            else
                ++others;
        }
        if (isOne && others == 0)
            throw StoreRefused(
                deleting
                    ? u"The last user with rights 5 cannot be deleted: nobody could run Setup any more."_s
                    : u"The last user with rights 5 keeps rights 5: nobody could run Setup any more."_s);
    };
}

// A purchase line whose total (its cost with the 14 % times its quantity)
// no document can hold is refused as it is stored, naming the limit, and
// stays open to be corrected; so is one that would take the document's
// total past it.
void guardPurchaseLineTotals(Dataset& lines, DbConnection& connection) {
    lines.BeforeStore = [&connection, before = lines.BeforeStore](Dataset& l) {
        if (before) before(l);
        if (!l.Editing()) return;
        constexpr double kLimit = 99999999.99;
        const double line = l.Number(u"CostPrice"_s) * 1.14 * l.Number(u"Qty"_s);
        auto refuse = [](const QString& what, double amount) {
            throw DatabaseError(what + FormatMoney(amount) + u" is more than a document can hold ("_s +
                                FormatMoney(kLimit) + u"); lower the quantity or the cost."_s);
        };
        if (std::abs(line) > kLimit) refuse(u"The line's total "_s, line);
        const QVariant link = l.Value(u"LinkId"_s);
        const double others =
            Statement(connection, u"select sum(CostPrice * 1.14 * Qty) from invoiceitem_db where LinkId = ? and Nr <> ?"_s)
                .Bind(link)
                .Bind(l.State() == DataState::Insert ? QVariant(0) : l.StoredValue(u"Nr"_s))
                .Value<double>(0);
        if (std::abs(others + line) > kLimit) refuse(u"With this line the document's total "_s, others + line);
    };
}

// A closed transfer's lines were booked into the branch's rows at head
// office: a line typed or changed after the close (in this window or one
// that still shows it open) is refused under lock. Removing a line stays a
// manager's repair and keeps what the close booked.
void guardTransferLines(Dataset& lines, DbConnection& connection) {
    lines.BeforeStore = [&connection](Dataset& l) {
        if (!l.Editing() || !l.HasField(u"LinkID"_s)) return;
        const QVariant link =
            l.State() == DataState::Insert ? l.Value(u"LinkID"_s) : l.StoredValue(u"LinkID"_s);
        const QString closed =
            Statement(connection, u"select Closed from stocktrnsfer_db where Nr = ? for update"_s)
                .Bind(link)
                .Value<QString>(QString());
        if (closed != u"False")
            throw StoreRefused(u"Transfer already closed! The line was not stored."_s);
    };
}

} // namespace

void RefuseChangedDocument(const QString& storedNow) {
    if (storedNow.isEmpty())
        throw StoreRefused(
            u"This invoice was deleted at another workstation; the change was not stored."_s);
    const InvStatus status = InvStatusOf(storedNow);
    throw StoreRefused(u"This invoice was "_s + (IsClosedDocument(status) ? u"closed"_s : u"changed"_s) +
                       u" at another workstation (it is stored as \""_s + storedNow +
                       u"\"); the change was not stored."_s);
}

// ------------------------------------------------------------ TDataForm2

TDataForm2::TDataForm2(const QString& connectionName, QObject* parent)
    : QObject(parent), Connection(connectionName), User_db(connectionName, u"User_db"_s),
      StockTable(connectionName, u"StockTable"_s), StockQuery(connectionName, u"StockQuery"_s),
      InvoiceTable(connectionName, u"InvoiceTable"_s),
      InvoiceItemTable(connectionName, u"InvoiceItemTable"_s),
      PurchaseItemTable(connectionName, u"PurchaseItemTable"_s),
      GRNTable(connectionName, u"GRNTable"_s), TransQuery(connectionName, u"TransQuery"_s),
      CashUpTable(connectionName, u"CashUpTable"_s), BranchTable(connectionName, u"BranchTable"_s),
      StockTrnsferTable(connectionName, u"StockTrnsferTable"_s),
      StocktrnsferItemTable(connectionName, u"StocktrnsferItemTable"_s),
      GlobalTable(connectionName, u"GlobalTable"_s), NotesQuery(connectionName, u"NotesQuery"_s),
      InvoiceExportQuery(connectionName, u"InvoiceExportQuery"_s),
      Query1(connectionName, u"Query1"_s), Query2(connectionName, u"Query2"_s),
      Query3(connectionName, u"Query3"_s), Query4(connectionName, u"Query4"_s) {
    User_db.SetSql(u"select * from user_db order by Nr"_s);
    StockTable.SetSql(u"select * from stock_db"_s);
    StockQuery.SetSql(u"select * from stock_db"_s);
    InvoiceTable.SetSql(u"select * from invoice_db"_s);
    InvoiceItemTable.SetSql(u"select * from invoiceitem_db"_s);
    InvoiceItemTable.SetMaster(&InvoiceTable, u"LinkId"_s, u"Nr"_s);
    PurchaseItemTable.SetSql(u"select * from invoiceitem_db"_s);
    PurchaseItemTable.SetMaster(&InvoiceTable, u"LinkId"_s, u"Nr"_s);
    guardUsers(User_db, Connection, LoggedInUserNr);
    User_db.SetFieldRequired(u"UserName"_s, true); // a user without a name cannot log in
    guardDocument(InvoiceTable, Connection);
    guardLines(InvoiceItemTable, InvoiceTable, Connection);
    guardLines(PurchaseItemTable, InvoiceTable, Connection);
    guardPurchaseLineTotals(PurchaseItemTable, Connection);
    guardTransferLines(StocktrnsferItemTable, Connection);
    GRNTable.SetSql(
        u"select Nr, LMStockNo, Description, Qty, Price2, CostPrice from invoiceitem_db"_s);
    GRNTable.SetFieldTitle(u"LMStockNo"_s, u"Stock No"_s);
    GRNTable.SetFieldTitle(u"Qty"_s, u"Qty Ordered"_s);
    GRNTable.SetFieldTitle(u"Price2"_s, u"Qty Received"_s);
    GRNTable.SetFieldTitle(u"CostPrice"_s, u"Cost Price (Excl)"_s);
    TransQuery.SetSql(u"select * from trans_db"_s);
    CashUpTable.SetSql(u"select * from cashup_db"_s);
    BranchTable.SetSql(u"select * from branch_db"_s);
    StockTrnsferTable.SetSql(u"select * from stocktrnsfer_db"_s);
    StocktrnsferItemTable.SetSql(u"select * from stocktrnsferitem_db"_s);
    StocktrnsferItemTable.SetMaster(&StockTrnsferTable, u"LinkID"_s, u"Nr"_s);
    GlobalTable.SetSql(u"select * from global_db"_s);
    NotesQuery.SetSql(u"select * from notes_db"_s);
    InvoiceExportQuery.SetSql(u"SELECT InvNo, CUSet, InvDate, InvClose, InvTotal, InvoiceType, "
                              u"InvBy, ShiftSet FROM invoice_db\n"
                              "where InvDate >= :BeginDate and InvDate <= :EndDate\n"
                              "and InvClose = :InvClose\n"
                              "order by :order"_s);

    // An emptied quantity, price or discount would drop the line out of the
    // total and take nothing off stock: the cell is refused instead.
    for (const char16_t* field : {u"Qty", u"Price", u"Discount"})
        InvoiceItemTable.SetFieldRequired(QString::fromUtf16(field), true);

    // Calculated fields.
    InvoiceItemTable.AddCalculatedField(
        u"SellingPrice"_s, QMetaType::Double, [](const Dataset& d, int row) -> QVariant {
            return RoundBiased(-2, d.ValueAt(row, u"Price"_s).toDouble() *
                                       d.ValueAt(row, u"Qty"_s).toDouble());
        });
    InvoiceItemTable.AddCalculatedField(u"DBGLineNo"_s, QMetaType::Int,
                                        [](const Dataset& d, int row) -> QVariant {
                                            // A line being inserted has no position yet: it
                                            // shows 1.
                                            return row == d.InsertRow() ? 1 : row + 1;
                                        });
    // What the drawer should hold less what was counted, in cents: the cash
    // with the float, paid in and paid out, which are no takings.
    for (const char16_t* tender : {u"Cash", u"Cheques", u"CreditCard", u"Other"}) {
        const QString t = QString::fromUtf16(tender);
        CashUpTable.AddCalculatedField(
            t + u"Diff"_s, QMetaType::Double, [t](const Dataset& d, int row) -> QVariant {
                auto cents = [&](const QString& column) { return Cents(d.ValueAt(row, column).toDouble()); };
                qint64 expected = cents(u"Real"_s + t + u"Total"_s);
                if (t == u"Cash")
                    expected = ExpectedCashCents(expected, cents(u"FloatTotal"_s),
                                                 cents(u"PaidInTotal"_s), cents(u"PaidOutTotal"_s));
                return double(expected - cents(u"Count"_s + t + u"Total"_s)) / 100.0;
            });
    }
    // The purchase lines' cost is kept excluding VAT; 1.14 is fixed and does
    // not follow the VAT setting.
    PurchaseItemTable.AddCalculatedField(
        u"CostIncl"_s, QMetaType::Double, [](const Dataset& d, int row) -> QVariant {
            return d.ValueAt(row, u"CostPrice"_s).toDouble() * 1.14;
        });
    PurchaseItemTable.AddCalculatedField(
        u"TotalCost"_s, QMetaType::Double, [](const Dataset& d, int row) -> QVariant {
            return d.ValueAt(row, u"CostIncl"_s).toDouble() * d.ValueAt(row, u"Qty"_s).toDouble();
        });
    PurchaseItemTable.OnNewRecord = [](Dataset& d) {
        d.SetValue(u"Discount"_s, 0);
        d.SetValue(u"CostPrice"_s, 0);
        d.SetValue(u"Price"_s, 0);
        d.SetValue(u"Price2"_s, 0);
        d.SetValue(u"Qty"_s, 1);
        d.SetValue(u"StockNo"_s, 0);
    };
    StockTrnsferTable.OnNewRecord = [](Dataset& d) { d.SetValue(u"Closed"_s, u"False"_s); };

    track(User_db, UserState);
    track(StockTable, StockState);
    track(InvoiceTable, InvoiceState);
    track(InvoiceItemTable, InvoiceItemState);
    track(CashUpTable, CashUpState);
    track(BranchTable, BranchState);
    track(StockTrnsferTable, StockTrnsferState);
    track(StocktrnsferItemTable, StocktrnsferItemState);
    track(PurchaseItemTable, PurchaseItemState);
    track(GlobalTable, GlobalState);
    track(GRNTable, GRNState);
}

TDataForm2::~TDataForm2() {
    CloseAll();
}

void TDataForm2::track(Dataset& dataset, QString& stateText) {
    stateText = dataset.StateText();
    connect(&dataset, &Dataset::stateChanged, this,
            [&stateText](DataState state) { stateText = StateText(state); });
}

int TDataForm2::CurrentRights() {
    if (LoggedInUserNr == 0) return 0;
    if (ServerAway) return LoggedInRights;
    // A user deleted in Setup since the login has no rights left.
    return Statement(Connection, u"select Rights from user_db where Nr = ?"_s)
        .Bind(LoggedInUserNr)
        .Value<int>(0);
}

RightsContext TDataForm2::Rights(bool supervisor) {
    RightsContext context;
    context.loggedIn = LoggedInRights != 0;
    context.rights = context.loggedIn ? CurrentRights() : 0;
    context.supervisor = supervisor;
    return context;
}

void TDataForm2::CloseAll() {
    for (Dataset* d : {&InvoiceItemTable, &PurchaseItemTable, &StocktrnsferItemTable, &User_db,
                       &StockTable, &StockQuery, &InvoiceTable, &GRNTable, &TransQuery,
                       &CashUpTable, &BranchTable, &StockTrnsferTable, &GlobalTable, &NotesQuery,
                       &InvoiceExportQuery, &Query1, &Query2, &Query3, &Query4}) {
        if (d->Editing()) d->Cancel();
        d->Close();
    }
}

} // namespace zelko
