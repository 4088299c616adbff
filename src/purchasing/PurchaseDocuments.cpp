/*
 * Closes purchase-side documents in invoice_db and carries their lines into this location's own
 * stock. Lines live in invoiceitem_db with the document's Nr as LinkId; own-stock items are
 * stock_db rows with a null BranchNo, matched by LMStockNo. A close locks the document row, gives
 * it a number through NextPurchaseNumber when it has none, locks the named items in Nr order with
 * lockItemsInOrder, updates or creates each item through stockFromLines, then sets the state and
 * the PurchaseTotal, all in one transaction. Orders, requisition conversion, branch transfers and
 * status texts work on the same states: PurcO and PurcC, GRNO and GRNC, OrdrO and OrdrC, RecqO,
 * RecqC and RecqR.
 */
#include "purchasing/PurchaseDocuments.h"

#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "stock/StockLogic.h"

#include <QDate>
#include <QDateTime>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Prices and costs are compared as the screens show them: two decimals.
bool differs(double a, double b) {
    // Each value is rounded to two decimals as text, so 10.004 and 10.00 are the same while 10.006
    // ("10.01") and 10.00 differ.
    return QString::number(a, 'f', 2) != QString::number(b, 'f', 2);
}

// One invoiceitem_db row: nr is its own Nr, stockNo the stock_db Nr it points at, and for a GRN
// price2 holds the received quantity.
struct Line {
    qlonglong nr, stockNo;
    QString description, extraDescr, modelNo, lmStockNo, barcode;
    double costPrice, price, price2, qty;
};

// Lines come back in Nr order, which is also the order that numbers them 1, 2, 3 in the messages
// of stockFromLines.
std::vector<Line> linesOf(DbConnection& c, qlonglong nr) {
    std::vector<Line> lines;
    for (const Row& r : Statement(c, u"select Nr, StockNo, Description, ExtraDescr, ModelNo, LMStockNo, Barcode, "
                                     "CostPrice, Price, Price2, Qty from invoiceitem_db where LinkId = ? order by Nr"_s)
                            .Bind(nr)
                            .Rows())
        lines.push_back({r.Long(0), r.Long(1), r.Text(2), r.Text(3), r.Text(4), r.Text(5), r.Text(6), r.Number(7),
                         r.Number(8), r.Number(9), r.Number(10)});
    return lines;
}

// The line's item of this location's own stock, brought up to date; or a
// new item made from the line. GRN: the received quantity is Price2, and
// the second price is not a price.
void stockFromLine(DbConnection& c, const Line& line, bool grn, PurchaseCloseResult& result) {
    // The item's cost is the line's cost times 1.14, so a line cost of 100.00 is stored as 114.00.
    const double cost = line.costPrice * 1.14;
    const double qty = grn ? line.price2 : line.qty;
    // The lowest-numbered own-stock item with the line's code is taken and stays locked until
    // commit; items of other branches are never changed here.
    const std::optional<Row> item =
        Statement(c, u"select Nr, CostPrice, SalesPrice, SalesPrice2, Description, ExtraDescr from stock_db where "
                     "LMStockNo = ? and BranchNo is null order by Nr limit 1 for update"_s)
            .Bind(line.lmStockNo)
            .First();
    qlonglong stockNr = 0;
    QString lmStockNo = line.lmStockNo;
    if (item) {
        stockNr = item->Long(0);
        QStringList set;
        QVariantList values;
        // change collects columns and values in step, so the binds below follow the SET list's
        // order, with the item's Nr last.
        auto change = [&](const QString& column, const QVariant& value) {
            set << column + u" = ?"_s;
            values << value;
        };
        // Cost is compared after the 1.14 step: an item already at 114.00 for a line cost of
        // 100.00 is left alone.
        if (differs(item->Number(1), cost)) change(u"CostPrice"_s, cost);
        // A line price left at 0 was not typed: the item keeps its price.
        if (line.price != 0 && differs(item->Number(2), line.price))
            change(u"SalesPrice"_s, line.price);
        // For a GRN, Price2 is the quantity, so it never becomes SalesPrice2.
        if (!grn && line.price2 != 0 && differs(item->Number(3), line.price2))
            change(u"SalesPrice2"_s, line.price2);
        if (!line.description.isEmpty() && item->Text(4) != line.description)
            change(u"Description"_s, line.description);
        if (!line.extraDescr.isEmpty() && item->Text(5) != line.extraDescr) change(u"ExtraDescr"_s, line.extraDescr);
        // The quantity is added, not compared: an item at 5 receiving a line of 3 becomes 8, and a
        // null Qty counts as 0; a zero quantity adds nothing. The comma operator pushes both the
        // clause and its value.
        if (qty != 0) set << u"Qty = IFNULL(Qty, 0) + ?"_s, values << qty;
        // With nothing to change no update is sent, yet the item still counts as matched.
        if (!set.isEmpty()) {
            Statement update(c, u"update stock_db set "_s + set.join(u", "_s) + u" where Nr = ?"_s);
            for (const QVariant& v : values) update.Bind(v);
            update.Bind(stockNr).Execute();
        }
        ++result.matched;
    } else {
        // A new item gets AlertQty 1 and StartingQty 0, the line's quantity as Qty, and for a GRN
        // a null SalesPrice2.
        const int today = DateToInt(QDate::currentDate());
        Statement insert(c, u"insert into stock_db (DateCreated, DateChanged, Qty, AlertQty, CostPrice, SalesPrice, "
                            "SalesPrice2, Barcode, ExtraDescr, ModelNo, Description, StartingQty, LMStockNo, "
                            "NonStockItem, Changed, BranchNo) values (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, 0, ?, 'False', "
                            "'N', NULL)"_s);
        insert.Bind(today).Bind(today).Bind(qty).Bind(cost).Bind(line.price)
            .Bind(grn ? QVariant() : QVariant(line.price2))
            .Bind(line.barcode).Bind(line.extraDescr).Bind(line.modelNo).Bind(line.description).Bind(line.lmStockNo)
            .Execute();
        stockNr = insert.LastInsertId().toLongLong();
        // A line without a code gets one made from its description and the new item's Nr, which
        // exists only after the insert, hence the second statement.
        if (lmStockNo.isEmpty()) {
            lmStockNo = StockLogic::MakeLMStockNo(line.description, int(stockNr));
            Statement(c, u"update stock_db set LMStockNo = ? where Nr = ?"_s).Bind(lmStockNo).Bind(stockNr).Execute(true);
        }
        ++result.created;
    }
    // Set for matched and created items alike, even when the update above sent nothing.
    result.stockChanged = true;
    // The line points at the item it matched or made, also when it was
    // taken from another item and given a new code.
    if (line.stockNo != stockNr || lmStockNo != line.lmStockNo)
        Statement(c, u"update invoiceitem_db set StockNo = ?, LMStockNo = ? where Nr = ?"_s)
            .Bind(stockNr)
            .Bind(lmStockNo)
            .Bind(line.nr)
            .Execute(true);
}

// Every line's item; a line the server refuses is named with its values,
// not only by the server's own words ("Out of range value for column 'Qty'").
void stockFromLines(DbConnection& c, const std::vector<Line>& lines, bool grn, PurchaseCloseResult& result) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        try {
            stockFromLine(c, line, grn, result);
        } catch (const DatabaseError& e) {
            if (e.ConnectionLost() || e.Retryable()) throw;
            // The quantity shown is the one stockFromLine used: Price2 for a GRN.
            const double qty = grn ? line.price2 : line.qty;
            throw DatabaseError(u"Line "_s + QString::number(i + 1) + u" (\""_s + line.description + u"\", "_s +
                                    line.lmStockNo + u", quantity "_s + QString::number(qty, 'f', 2) +
                                    u", cost "_s + QString::number(line.costPrice, 'f', 2) +
                                    u") cannot be taken into stock: "_s + e.message(),
                                e.code());
        }
    }
}

// Locks the own-stock items the lines name, in the order of their numbers,
// before any is changed: two closes of documents with the same items take
// them in the same order instead of each holding what the other waits for.
void lockItemsInOrder(DbConnection& c, const std::vector<Line>& lines) {
    // Each code is listed once, so the lookup binds it once however many lines share it.
    QStringList codes, marks;
    for (const Line& l : lines)
        if (!codes.contains(l.lmStockNo)) codes << l.lmStockNo, marks << u"?"_s;
    if (codes.isEmpty()) return;
    // This lookup takes no lock; it only learns the items' Nrs so the locking statement below can
    // name them sorted.
    Statement find(c, u"select Nr from stock_db where BranchNo is null and LMStockNo in ("_s +
                          marks.join(u',') + u")"_s);
    for (const QString& code : codes)
        find.Bind(code);
    QStringList nrs;
    for (const Row& r : find.Rows())
        nrs << QString::number(r.Long(0));
    // With no matching own-stock item there is nothing to lock; stockFromLine will create the
    // items.
    if (nrs.isEmpty()) return;
    // The Nrs come from the server as integers and are written into the statement directly; its
    // rows are discarded, only the locks it takes matter.
    Statement(c, u"select Nr from stock_db where Nr in ("_s + nrs.join(u',') +
                     u") order by Nr for update"_s)
        .Rows();
}

} // namespace

double PurchaseTotal(DbConnection& connection, qlonglong nr) {
    // Each line counts cost times quantity rounded to cents, less its discount percent: cost
    // 10.00, quantity 3 and discount 10 give 30.00 - 3.00 = 27.00; a null or zero discount takes
    // nothing off.
    return Statement(connection, u"SELECT SUM(Round(CostPrice * Qty,2) - if(Discount is null or Discount = 0.00,0,"
                                 "(Round(CostPrice * Qty,2) * (Discount / 100)))) as Total FROM invoiceitem_db "
                                 "where LinkId = ?"_s)
        .Bind(nr)
        .Value<double>(0.0);
}

int NextPurchaseNumber(DbConnection& connection) {
    // The highest number already on an open or closed purchase invoice, or 0 when there is none.
    const qlonglong highest = Statement(connection, u"select GREATEST("
                                                    "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'PurcC'), 0), "
                                                    "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'PurcO'), 0))"_s)
                                  .Value<qlonglong>(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // LAST_INSERT_ID(expr) both stores the new counter and makes it this connection's last
        // insert id, which LastInsertId reads back: a counter at 40 with invoices up to 45 gives
        // 46, a counter at 50 gives 51. Only the lowest-numbered global_db row is used.
        Statement next(connection, u"update global_db set PurchaseInvNo = LAST_INSERT_ID(GREATEST(IFNULL("
                                   "PurchaseInvNo, 0), ?) + 1) order by Nr limit 1"_s);
        if (next.Bind(highest).Execute() > 0) return next.LastInsertId().toInt();
        // An empty global_db updates no row: a first row is inserted, ignored if Nr 1 exists, and
        // the update is tried once more; a second miss throws.
        Statement(connection, u"insert ignore into global_db (Nr, InvNo, PurchaseInvNo) values (1, 0, 0)"_s).Execute();
    }
    throw DatabaseError(u"global_db: no purchase number could be taken"_s);
}

PurchaseCloseResult ClosePurchaseDocument(TDataForm2& data, qlonglong nr, bool branch) {
    DbConnection& c = data.Connection;
    // RetryingLocks may run this lambda again, so result and the transaction are made inside it
    // and nothing from a failed attempt carries over.
    return RetryingLocks(c, [&] {
        PurchaseCloseResult result;
        Transaction work(c);
        // The document under lock: a second close waits, then finds it closed.
        const std::optional<Row> doc =
            Statement(c,
                      u"select InvNo, InvClose, InvTotal from invoice_db where Nr = ? for update"_s)
                .Bind(nr)
                .First();
        // A missing document throws as a DatabaseError before anything is written.
        if (!doc) throw DatabaseError(u"The purchase document is not there any more."_s);
        result.number = doc->Int(0);
        const QString state = doc->Text(1);
        // An unnumbered document gets its number here, inside the same transaction, whatever its
        // state.
        if (result.number == 0) {
            result.number = NextPurchaseNumber(c);
            Statement(c, u"update invoice_db set InvNo = ? where Nr = ?"_s)
                .Bind(result.number)
                .Bind(nr)
                .Execute(true);
        }
        // Only an open purchase invoice changes stock; closing one that is already PurcC again
        // adds no quantity.
        if (state == u"PurcO") {
            const std::vector<Line> lines = linesOf(c, nr);
            lockItemsInOrder(c, lines);
            stockFromLines(c, lines, false, result);
        }
        // A branch closes an open requisition; a requisition head office has
        // accepted (RecqR) or anything else keeps its state.
        result.state = branch ? (state == u"RecqO" ? u"RecqC"_s : state) : u"PurcC"_s;
        // The total is recomputed from the lines at every close.
        const double total = PurchaseTotal(c, nr);
        Statement(c, u"update invoice_db set InvClose = ?, InvTotal = ? where Nr = ?"_s)
            .Bind(result.state)
            .Bind(total)
            .Bind(nr)
            .Execute(true);
        work.Commit();
        return result;
    });
}

bool CloseGRN(TDataForm2& data, Prompts& prompts, qlonglong nr) {
    DbConnection& c = data.Connection;
    bool closed = false;
    try {
        closed = RetryingLocks(c, [&] {
            Transaction work(c);
            // A missing row reads as an empty state and is treated like a closed GRN.
            const QString state =
                Statement(c, u"select InvClose from invoice_db where Nr = ? for update"_s)
                    .Bind(nr)
                    .Value<QString>(QString());
            // Anything but an open GRN returns false, and the caller then shows "GRN already
            // closed!".
            if (state != u"GRNO") return false;
            PurchaseCloseResult result;
            const std::vector<Line> lines = linesOf(c, nr);
            lockItemsInOrder(c, lines);
            // true makes stockFromLine take quantities from Price2 and leave SalesPrice2 alone.
            stockFromLines(c, lines, true, result);
            Statement(c, u"update invoice_db set InvClose = 'GRNC' where Nr = ?"_s)
                .Bind(nr)
                .Execute(true);
            work.Commit();
            return true;
        });
    } catch (const DatabaseError& e) {
        // Only a lost connection passes unchanged; every other database error, a line's own
        // message included, gets the support text in front.
        if (e.ConnectionLost()) throw;
        throw DatabaseError(u"GRN did not close, contact support!\n\n"_s + e.message(), e.code());
    }
    if (!closed) prompts.Message(u"GRN already closed!"_s);
    return closed;
}

bool CloseOrder(TDataForm2& data, Prompts& prompts, qlonglong nr) {
    // The state test inside the update makes it both check and change: a closed, missing or
    // non-order row changes 0 rows.
    const int changed = Statement(data.Connection, u"update invoice_db set InvClose = 'OrdrC' where Nr = ? and "
                                                   "InvClose = 'OrdrO'"_s)
                            .Bind(nr)
                            .Execute(true);
    if (changed == 0) {
        prompts.Message(u"Order already closed!"_s);
        return false;
    }
    return true;
}

qlonglong ConvertRequisition(TDataForm2& data, qlonglong nr, const QString& kind) {
    DbConnection& c = data.Connection;
    // No retry wraps this transaction, so a lock error reaches the caller.
    Transaction work(c);
    const std::optional<Row> req =
        Statement(c, u"select ClientName, InvDate, BranchNo, GLDebNo, InvNo, InvClose from invoice_db where Nr = ? for "
                     "update"_s)
            .Bind(nr)
            .First();
    if (!req) throw DatabaseError(u"The requisition is not there any more."_s);
    // Only a conversion to PurcO is refused after an earlier one, returning 0 before anything is
    // written; other kinds are made again even from a RecqR requisition.
    if (kind == u"PurcO" && req->Text(5) == u"RecqR") return 0; // converted before
    // The stamp that finds the new row, as the rows of other programs are found.
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s);
    // The copy takes the requisition's client, date, branch, account and number, the logged-in
    // user as InvBy, kind as its state, and an empty ShiftSet, which OfferPurchaseSend reads as
    // not yet sent.
    Statement insert(c, u"insert into invoice_db (ClientName, InvDate, InvBy, InvClose, BranchNo, GLDebNo, InvNo, "
                        "TestField, ShiftSet) values (?, ?, ?, ?, ?, ?, ?, ?, '')"_s);
    insert.Bind(req->Value(0)).Bind(req->Value(1)).Bind(data.LoggedInUser).Bind(kind).Bind(req->Value(2))
        .Bind(req->Value(3)).Bind(req->Value(4)).Bind(stamp)
        .Execute();
    const qlonglong created = insert.LastInsertId().toLongLong();
    // Lines are copied in Nr order to the new document through LinkID, keeping prices, quantities
    // and discounts.
    Statement(c, u"insert into invoiceitem_db (Description, CostPrice, Price, Price2, Qty, ExtraDescr, StockNo, "
                 "LMStockNo, Barcode, ModelNo, LinkID, Discount) select Description, CostPrice, Price, Price2, Qty, "
                 "ExtraDescr, StockNo, LMStockNo, Barcode, ModelNo, ?, Discount from invoiceitem_db where LinkId = ? "
                 "order by Nr"_s)
        .Bind(created)
        .Bind(nr)
        .Execute();
    // The source is marked RecqR inside the same transaction, so the check above finds it on the
    // next conversion to PurcO.
    Statement(c, u"update invoice_db set InvClose = 'RecqR' where Nr = ?"_s).Bind(nr).Execute(true);
    work.Commit();
    return created;
}

qlonglong CreateBranchTransfer(TDataForm2& data, Prompts& prompts, qlonglong nr, int branch) {
    DbConnection& c = data.Connection;
    Transaction work(c);
    // This read takes no lock; a missing row reads as an empty state and is refused like an open
    // one.
    if (Statement(c, u"select InvClose from invoice_db where Nr = ?"_s).Bind(nr).Value<QString>(QString()) !=
        u"PurcC") {
        // Nothing has been written yet, so the transaction is rolled back before the user is told.
        work.Rollback();
        prompts.Message(u"Close Purchase Inv first!"_s);
        return 0;
    }
    Statement insert(c, u"insert into stocktrnsfer_db (Branch_no, `Date`) values (?, ?)"_s);
    insert.Bind(branch).Bind(DateToInt(QDate::currentDate())).Execute();
    const qlonglong transfer = insert.LastInsertId().toLongLong();
    // Each purchase line becomes a transfer line with its quantity as both BeforeQty and Qty and
    // its description cut to 30 characters.
    Statement(c, u"insert into stocktrnsferitem_db (LinkID, StockNo, BeforeQty, Qty, Description, LMStockNo) select "
                 "?, StockNo, Qty, Qty, LEFT(Description, 30), LMStockNo from invoiceitem_db where LinkId = ? order by "
                 "Nr"_s)
        .Bind(transfer)
        .Bind(nr)
        .Execute();
    // The new transfer's Nr is returned; 0 means only the refusal above.
    work.Commit();
    return transfer;
}

QString PurchaseStatus(bool branch, const QString& invClose, const QString& syncHQ) {
    // For a branch, any state but RecqO or RecqC reads as accepted by head office; a syncHQ that
    // is empty or "0" means not yet sent.
    if (branch) {
        if (invClose == u"RecqO") return u"Stock Requisition Status (Open Requisition order)"_s;
        if (invClose == u"RecqC")
            return syncHQ.isEmpty() || syncHQ == u"0"
                       ? u"Stock Requisition Status (Closed Requisition order not send to hq.)"_s
                       : u"Stock Requisition Status (Closed Requisition order was send to hq.)"_s;
        return u"Stock Requisition Status (HQ Accepted Requisition)"_s;
    }
    // Outside a branch the two purchase states and RecqC have their own text; any other state,
    // RecqR among them, reads as a purchase invoice already created.
    if (invClose == u"PurcO") return u"Purchase Inv Status (Purchase inv Open)"_s;
    if (invClose == u"PurcC") return u"Purchase Inv Status (Purchase inv Closed)"_s;
    if (invClose == u"RecqC") return u"Stock Requisition Status (Purchase Inv not Created)"_s;
    return u"Stock Requisition Status (Purchase Inv Created)"_s;
}

} // namespace zelko
