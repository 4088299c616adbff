#pragma once
// Purchasing documents: invoice_db rows told apart by InvClose (RecqO,
// RecqC, RecqR requisitions; OrdrO, OrdrC orders; PurcO, PurcC purchase
// invoices; GRNO, GRNC goods received notices), their lines in
// invoiceitem_db. The operations that change them are each one
// transaction: a close takes its number, changes stock and the state
// together or not at all, and the document row is read under lock first,
// so a second close (another workstation, a double press) finds it closed
// and changes no stock.

#include <QString>

namespace zelko {

class DbConnection;
class Prompts;
class TDataForm2;

// The document's total excluding VAT: each line's cost × quantity to the
// cent, less its discount.
double PurchaseTotal(DbConnection& connection, qlonglong nr);
// The next number of requisitions and purchase invoices (global_db
// PurchaseInvNo, caught up with the highest stored number), taken in one
// statement so two workstations never share one.
int NextPurchaseNumber(DbConnection& connection);

struct PurchaseCloseResult {
    int number = 0;         // the document's number
    QString state;          // its state after the close
    int matched = 0;        // stock items brought up to date
    int created = 0;        // stock items made from lines
    bool stockChanged = false;
};

// "Close Purchase Inv" at head office, "Process Stock Recq" at a branch: a
// number when it has none; for an open purchase invoice every line brings
// its stock item up to date or becomes a new one; the state and InvTotal.
PurchaseCloseResult ClosePurchaseDocument(TDataForm2& data, qlonglong nr, bool branch);
// "Close GRN": the received quantities (Price2) into stock, then GRNC;
// "GRN already closed!" unless it is GRNO. False when refused.
bool CloseGRN(TDataForm2& data, Prompts& prompts, qlonglong nr);
// "Close Order": OrdrO to OrdrC, no stock. False when refused.
bool CloseOrder(TDataForm2& data, Prompts& prompts, qlonglong nr);
// A requisition copied as a new document of `kind` ("PurcO" or "OrdrO")
// with its lines, the requisition marked RecqR, in one transaction; the
// new document's Nr. A requisition already RecqR makes no second purchase
// invoice (0); another order, when the caller has asked, it does.
qlonglong ConvertRequisition(TDataForm2& data, qlonglong nr, const QString& kind);
// An open branch stock transfer of a closed purchase invoice's lines, in
// one transaction; its Nr, or 0 with "Close Purchase Inv first!".
qlonglong CreateBranchTransfer(TDataForm2& data, Prompts& prompts, qlonglong nr, int branch);
// The window's caption for a document's state.
QString PurchaseStatus(bool branch, const QString& invClose, const QString& syncHQ);

} // namespace zelko
