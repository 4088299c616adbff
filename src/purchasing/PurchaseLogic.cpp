/*
 * Drives the purchase window. PurchaseLogic turns its mode string and the branch setting into
 * button captions, flags and an invoice_db filter kept in View. It then answers each user action
 * by posting or cancelling the invoice and line datasets, calling the transactional document
 * operations and refreshing. The widget reads View after each call, and ShowTotalsAndStatus
 * recomputes the totals, caption and line editability after most changes. Open must run first,
 * because it applies the mode and opens the datasets. state() and current() give an empty state
 * and 0 when no document is current, and most actions then do nothing.
 */
#include "purchasing/PurchaseLogic.h"

#include "accounting/AccountSearch.h"
#include "accounting/Books.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "purchasing/BooksExchange.h"
#include "purchasing/PurchaseDocuments.h"
#include "purchasing/PurchasePrint.h"
#include "purchasing/SheetImport.h"
#include "stock/StockView.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace zelko {

// m_branch is true for any BranchSetup/BranchNo setting other than "0"; a missing setting defaults
// to "0", so it counts as head office.
PurchaseLogic::PurchaseLogic(TDataForm2& data, Prompts& prompts, PurchaseWindows& windows, const QString& mode)
    : m_data(data), m_prompts(prompts), m_windows(windows), m_mode(mode),
      m_branch(data.Settings->ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s) != u"0") {}

// An empty result, from a closed or empty dataset, is treated by refuseAdding and ItemsShown as a
// document that takes no lines.
QString PurchaseLogic::state() const {
    const Dataset& inv = m_data.InvoiceTable;
    return inv.Active() && !inv.IsEmpty() ? inv.Text(u"InvClose"_s) : QString();
}

// 0 means no document, and the actions test for it to return early.
qlonglong PurchaseLogic::current() const {
    const Dataset& inv = m_data.InvoiceTable;
    return inv.Active() && !inv.IsEmpty() ? inv.Value(u"Nr"_s).toLongLong() : 0;
}

// Each array below is indexed by the kind, in enum order Req, Grn, HqReq, Inv, Order, so a new
// kind needs an entry at the same position in every array; e.g. mode "" gives Req at a branch and
// Inv at head office.
void PurchaseLogic::ApplyMode() {
    enum Kind { Req, Grn, HqReq, Inv, Order };
    const Kind k = m_mode == u"GRN"      ? Grn
                   : m_mode == u"orders" ? Order
                   : m_mode == u"hqrecq" ? HqReq
                   : m_branch            ? Req
                                         : Inv;
    View& v = m_view;
    const char16_t* captions[] = {u"Stock Requisition Details", u"GRN Details", u"Stock Requisition Details",
                                  u"Purchase Inv Details", u"Order Details"};
    v.detailsCaption = QString::fromUtf16(captions[k]);
    // Button is {caption, visible, enabled}: a head office requisition shows the create button
    // disabled, and only Req and Inv can create.
    v.create = k == Req || k == HqReq ? Button{u"Create Stock Recq"_s, true, k == Req}
               : k == Inv             ? Button{u"Create Purchase Inv."_s, true, true}
                                      : Button{QString(), false, false};
    const char16_t* edits[] = {u"Edit Stock Recq", u"Edit GRN", u"Edit Stock Recq", u"Edit Purchase Inv.",
                               u"Edit Order"};
    v.edit = {QString::fromUtf16(edits[k]), true, k == Inv || k == Order};
    const char16_t* saves[] = {u"Save Stock Recq Changes", u"Save GRN", u"Save Stock Recq Changes",
                               u"Save Pruchase Inv Changes", u"Save Order Changes"};
    v.save = {QString::fromUtf16(saves[k]), true, k == Inv || k == Order};
    const char16_t* closes[] = {u"Process Stock Recq", u"Close GRN", u"", u"Close Purchase Inv", u"Close Order"};
    // HqReq gets an empty, hidden close button, so documents are not closed from that mode.
    v.close = {QString::fromUtf16(closes[k]), k != HqReq, true};
    const char16_t* prints[] = {u"Print Request", u"", u"Print Request", u"Print Purchase Inv", u"Print Order"};
    v.print = {QString::fromUtf16(prints[k]), k != Grn, true};
    v.creditorSearchVisible = k == Inv || k == Order;
    v.creditorEnabled = k == Inv || k == Order;
    v.grnQtyVisible = k == Grn;
    v.conversionsVisible = k == HqReq;
    v.importPageVisible = k == Inv;
    v.transferVisible = (k == Inv || k == Order) && !m_branch;
    v.linesEditable = k != Grn;
    v.price2Visible = k != Grn && k != Order;

    // Req and HqReq share the requisition filter, and both list RecqR, converted requisitions.
    const char16_t* lists[] = {u"(InvClose='RecqO' or InvClose='RecqC' or InvClose='RecqR')",
                               u"(InvClose='GRNO' or InvClose='GRNC')",
                               u"(InvClose='RecqO' or InvClose='RecqC' or InvClose='RecqR')",
                               u"(InvClose='PurcO' or InvClose='PurcC')", u"(InvClose='OrdrO' or InvClose='OrdrC')"};
    Dataset& inv = m_data.InvoiceTable;
    // The dataset is closed before its SQL changes and is left closed, so each caller of ApplyMode
    // must open it again.
    inv.Close();
    inv.SetSql(u"select * from invoice_db where "_s + QString::fromUtf16(lists[k]) + u" order by Nr"_s);
}

void PurchaseLogic::Open() {
    ApplyMode();
    m_data.InvoiceTable.Open();
    m_data.PurchaseItemTable.Open();
    OpenOwnStock(m_data.StockTable); // for "Insert From Stock"
    m_view.branches.clear();
    m_view.branchNrs.clear();
    // Names and Nrs are filled together, so an index into the drop-down is also an index into
    // branchNrs.
    for (const Row& r : Statement(m_data.Connection, u"select Nr, Name from branch_db order by Name"_s).Rows()) {
        m_view.branchNrs.push_back(r.Int(0));
        m_view.branches << r.Text(1);
    }
    // The list is ordered by Nr, so Last makes the highest Nr current.
    m_data.InvoiceTable.Last();
    m_view.headerLocked = true;
    m_view.booksThere = Books::PathProblem(*m_data.Settings).isEmpty();
    ShowTotalsAndStatus();
}

void PurchaseLogic::ShowTotalsAndStatus() {
    // The stored total comes from the database, so a line not yet posted is not in it; the
    // adjustment below adds it.
    double total = current() ? PurchaseTotal(m_data.Connection, current()) : 0.0;
    // The line being typed counts as it stands, in place of what it was
    // stored with.
    const Dataset& lines = m_data.PurchaseItemTable;
    if (current() && lines.Active() && lines.Editing()) {
        auto amount = [](double cost, double qty, double discount) {
            const double gross = RoundMoney(cost * qty);
            return gross - gross * discount / 100.0;
        };
        // In Edit state the row's stored values are already in the total, so they come out before
        // the typed values go in; e.g. stored cost 10, qty 2 is 20, and typing qty 3 gives -20 +
        // 30. An inserted row has nothing stored to take out.
        if (lines.State() == DataState::Edit)
            total -= amount(lines.StoredValue(u"CostPrice"_s).toDouble(), lines.StoredValue(u"Qty"_s).toDouble(),
                            lines.StoredValue(u"Discount"_s).toDouble());
        total += amount(lines.Number(u"CostPrice"_s), lines.Number(u"Qty"_s), lines.Number(u"Discount"_s));
    }
    m_view.totalExcl = FormatMoney(total);
    // The including total is 14% on the excluding one: 100.00 gives 114.00.
    m_view.totalIncl = FormatMoney(total * 1.14);
    const Dataset& inv = m_data.InvoiceTable;
    m_view.caption = PurchaseStatus(m_branch, state(),
                                    inv.Active() && !inv.IsEmpty() ? inv.Text(u"SyncHQ"_s) : QString());
    ItemsShown(); // a close or a move changes what the lines allow
}

void PurchaseLogic::Create() {
    // Modes whose create button is hidden or disabled do nothing here.
    if (!m_view.create.visible || !m_view.create.enabled) return;
    Dataset& inv = m_data.InvoiceTable;
    inv.Append();
    inv.SetValue(u"ClientName"_s, u"Creditor Name"_s);
    inv.SetValue(u"InvDate"_s, DateToInt(QDate::currentDate()));
    inv.SetValue(u"GLDebNo"_s, QString());
    inv.SetValue(u"InvBy"_s, m_data.LoggedInUser);
    inv.SetValue(u"BranchNo"_s, m_data.Settings->ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s).toInt());
    inv.SetValue(u"ShiftSet"_s, QString());
    inv.SetValue(u"InvNo"_s, 0);
    // InvNo stays 0 until a close gives the document a number.
    inv.SetValue(u"InvClose"_s, m_branch ? u"RecqO"_s : u"PurcO"_s);
    try {
        inv.Post();
    } catch (...) {
        if (inv.Editing()) inv.Cancel();
        throw;
    }
    // Head office unlocks the new header for creditor details, while a branch keeps it locked.
    m_view.headerLocked = m_branch;
    ShowTotalsAndStatus();
}

void PurchaseLogic::Edit() {
    if (!current()) return;
    m_view.headerLocked = false;
}

void PurchaseLogic::Save() {
    Dataset& inv = m_data.InvoiceTable;
    if (inv.Editing()) inv.Post();
    m_view.headerLocked = true;
    ShowTotalsAndStatus();
}

// A refresh can move the cursor, so the document is located again by Nr; with 0 the cursor stays
// where the refresh leaves it.
void PurchaseLogic::reopen(qlonglong nr) {
    Dataset& inv = m_data.InvoiceTable;
    inv.Refresh();
    if (nr) inv.Locate(u"Nr"_s, nr);
    m_data.PurchaseItemTable.Refresh();
    ShowTotalsAndStatus();
}

void PurchaseLogic::CloseDocument() {
    const qlonglong nr = current();
    if (!nr) return;
    const QString question = m_mode == u"orders" ? u"Are you sure you want to close this Order?"_s
                             : m_mode == u"GRN"  ? u"Are you sure you want to close this Goods Received Notice (GRN)?"_s
                             : m_branch          ? u"Are you sure you want to close this Requisition?"_s
                                                 : u"Are you sure you want to close this Purchase Invoice?"_s;
    if (!m_prompts.YesNo(question)) return;
    // Pending header and line edits are posted first so the close works on what the user typed.
    if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Post();
    if (m_data.PurchaseItemTable.Editing()) m_data.PurchaseItemTable.Post();
    // The refusal flags and close result are not used; reopen shows whatever state the close left.
    if (m_mode == u"orders")
        CloseOrder(m_data, m_prompts, nr);
    else if (m_mode == u"GRN")
        CloseGRN(m_data, m_prompts, nr);
    else
        ClosePurchaseDocument(m_data, nr, m_branch);
    reopen(nr);
    m_view.headerLocked = true;
    // Only head office purchase invoices, in mode "" and not at a branch, are offered to the
    // books, and the row is read again afterwards.
    if (m_mode.isEmpty() && !m_branch) {
        // The closed purchase invoice into the books, when the user wants it.
        OfferPurchaseSend(m_data, m_prompts, nr);
        reopen(nr);
    }
}

void PurchaseLogic::DeleteDocument() {
    const qlonglong nr = current();
    if (!nr) return;
    // Below rights 5 only an open purchase invoice can be deleted; rights 5 or more may delete in
    // any state.
    if (m_data.CurrentRights() < 5 && state() != u"PurcO") {
        m_prompts.Message(kPermission);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to Delete the Selected Purchase Invoice?"_s)) return;
    // Nothing pending is stored afterwards against the deleted document.
    if (m_data.PurchaseItemTable.Editing()) m_data.PurchaseItemTable.Cancel();
    if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Cancel();
    {
        // Lines go first, then the header, both committed by one transaction.
        Transaction work(m_data.Connection);
        Statement(m_data.Connection, u"Delete FROM invoiceitem_db WHERE LinkId = ?"_s).Bind(nr).Execute(true);
        Statement(m_data.Connection, u"delete from invoice_db where Nr = ?"_s).Bind(nr).Execute(true);
        work.Commit();
    }
    // The deleted Nr cannot be located, so no Nr is passed.
    reopen(0);
}

// Refuses when there is no document or it is a closed purchase invoice or a closed or converted
// requisition, and returns true after the message so the caller stops.
bool PurchaseLogic::refuseAdding() {
    const QString s = state();
    if (s == u"PurcC" || s.isEmpty() || s == u"RecqR" || s == u"RecqC") {
        m_prompts.Message(u"Create new Invoice First!"_s);
        return true;
    }
    return false;
}

void PurchaseLogic::InsertLine() {
    if (refuseAdding()) return;
    m_data.PurchaseItemTable.Append();
}

void PurchaseLogic::InsertFromStock() {
    if (refuseAdding()) return;
    m_windows.OpenStockSearch();
    ShowTotalsAndStatus();
}

void PurchaseLogic::DeleteLine() {
    Dataset& lines = m_data.PurchaseItemTable;
    if (!lines.Active() || lines.IsEmpty()) return;
    if (state() == u"PurcC") {
        m_prompts.Message(u"You can't delete an item on an closed Purchase Invoice!"_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to delete line "_s + lines.Text(u"Description"_s))) return;
    lines.Delete();
    ShowTotalsAndStatus();
}

void PurchaseLogic::UndoLine() {
    m_data.PurchaseItemTable.Cancel();
}

void PurchaseLogic::ItemsShown() {
    const QString s = state();
    // These are refuseAdding's states plus GRNC, so a closed GRN's grid is read-only as well.
    m_view.linesEditable = !(s == u"PurcC" || s.isEmpty() || s == u"RecqR" || s == u"RecqC" || s == u"GRNC");
}

void PurchaseLogic::InputGrnQuantities() {
    // Quantities are taken only on an open GRN; the lines are refreshed after the window because
    // it may change them.
    if (state() != u"GRNO") {
        m_prompts.Message(u"GRN already closed!"_s);
        return;
    }
    m_windows.OpenGrnQuantities();
    m_data.PurchaseItemTable.Refresh();
    ShowTotalsAndStatus();
}

void PurchaseLogic::ConvertToInvoice() {
    const qlonglong nr = current();
    if (!nr) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Convert this Requisition to a purchase inv!"_s)) return;
    const qlonglong created = ConvertRequisition(m_data, nr, u"PurcO"_s);
    // ConvertRequisition returns 0 for a requisition already converted to a purchase invoice.
    if (!created) return; // converted before: nothing happens
    // The window now lists purchase invoices, on the new one.
    m_mode.clear();
    // Clearing the mode makes ApplyMode choose Req at a branch and Inv at head office, and it
    // closes the dataset, so Open follows.
    ApplyMode();
    m_data.InvoiceTable.Open();
    m_data.InvoiceTable.Locate(u"Nr"_s, created);
    m_data.PurchaseItemTable.Refresh();
    ShowTotalsAndStatus();
}

void PurchaseLogic::ConvertToOrder() {
    const qlonglong nr = current();
    if (!nr) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Convert this Requisition to a order inv!"_s)) return;
    // A requisition already RecqR needs a second Yes before another order is made; the window
    // stays on the requisition.
    if (state() == u"RecqR" &&
        !m_prompts.YesNo(u"This Requisition is already a order do you want to create another order"_s))
        return;
    ConvertRequisition(m_data, nr, u"OrdrO"_s);
    reopen(nr);
}

void PurchaseLogic::CreateTransfer(int branchIndex) {
    const qlonglong nr = current();
    // The index is checked against branchNrs, which Open fills in step with the names.
    if (!nr || branchIndex < 0 || branchIndex >= int(m_view.branchNrs.size())) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Create a Branch stock transfer for "_s +
                         m_view.branches[branchIndex] + u'!'))
        return;
    CreateBranchTransfer(m_data, m_prompts, nr, m_view.branchNrs[std::size_t(branchIndex)]);
}

void PurchaseLogic::Print() {
    const qlonglong nr = current();
    if (!nr) return;
    // The header is posted so ReadPurchaseDoc reads the saved values.
    if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Post();
    const PurchaseDoc doc = ReadPurchaseDoc(m_data, nr);
    const PurchaseKind kind = PurchaseKindOf(m_mode, m_branch);
    const PurchasePrintLayout layout = PurchasePrintLayout::FromSettings(*m_data.Settings);
    // doc, kind and layout are captured by value, so the render function does not read the
    // datasets when it runs.
    m_windows.PrintPages(u"POS Invoice"_s,
                         [doc, kind, layout](PageWriter& w) { PrintPurchaseDocument(doc, kind, layout, w); });
}

void PurchaseLogic::CreditorSearch() {
    if (refuseAdding()) return;
    // A books path problem is shown as its message and the search is not opened.
    if (const QString problem = Books::PathProblem(*m_data.Settings); !problem.isEmpty()) {
        m_prompts.Message(problem);
        return;
    }
    Books books(Books::Path(*m_data.Settings)); // bound for the search, released after it
    books.Attach({u"Account.DB"_s}, true);
    AccountSearch search;
    search.Open(books, u"Purchases"_s, {});
    // Without a chosen account or a current row, nothing is copied.
    if (!m_windows.ChooseAccount(search) || !search.Current()) return;
    Dataset& inv = m_data.InvoiceTable;
    try {
        search.CopyDetails(books, inv);
        inv.Post();
    } catch (const DatabaseError&) {
        // A failed copy or post leaves no half-edited header: the edit is cancelled and the error
        // rethrown.
        if (inv.Editing()) inv.Cancel();
        throw;
    }
    ShowTotalsAndStatus();
}

void PurchaseLogic::ImportFromBooks() {
    // Below rights 5, only while a purchase invoice is being made.
    if (m_data.CurrentRights() < 5 && state() != u"PurcO") return;
    const qlonglong at = current();
    // The window is refreshed only when something was imported, and it stays on the document that
    // was current before.
    if (ImportPurchasesFromBooks(m_data, m_prompts,
                                 [this](const std::vector<BooksPeriod>& periods) {
                                     return m_windows.ChoosePeriod(periods);
                                 }) > 0)
        reopen(at);
}

int PurchaseLogic::ImportFromSheet(SheetImport& sheet) {
    // Pending edits are posted first so the import adds to stored rows.
    if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Post();
    if (m_data.PurchaseItemTable.Editing()) m_data.PurchaseItemTable.Post();
    const int made = sheet.ImportInto(current());
    if (made > 0) {
        m_data.PurchaseItemTable.Refresh();
        ShowTotalsAndStatus();
    }
    return made;
}

bool PurchaseLogic::CloseQuery() {
    // Only an unsaved header is asked about; pending line edits are posted by CloseWindow.
    if (!m_data.InvoiceTable.Editing()) return true;
    if (!m_prompts.YesNo(u"Do you want to exit without saving?"_s)) return false;
    m_data.InvoiceTable.Cancel();
    return true;
}

void PurchaseLogic::CloseWindow() {
    if (m_data.PurchaseItemTable.Editing()) m_data.PurchaseItemTable.Post();
    m_data.PurchaseItemTable.Close();
    m_data.InvoiceTable.Close();
}

} // namespace zelko
