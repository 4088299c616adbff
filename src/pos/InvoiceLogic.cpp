// The sale window: opening, the invoice list and header, new invoices,
// barcode entry, lines, totals and keys. Tender and closing are in
// InvoiceTender.cpp.

#include "pos/InvoiceLogic.h"

#include "accounting/AccountSearch.h"
#include "accounting/Books.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "pos/ItemCache.h"
#include "pos/OfflineJournal.h"
#include "pos/OfflineTill.h"
#include "stock/StockView.h"

#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
const QString kCreateFirst = u"Create new Invoice First!"_s;
} // namespace

InvoiceLogic::InvoiceLogic(TDataForm2& data, Prompts& prompts, InvoiceWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

InvoiceLogic::~InvoiceLogic() = default;

QString InvoiceLogic::cashDebtor() const {
    return m_data.Settings->ReadString(u"LMSetup"_s, u"LMCashDebNo"_s, QString());
}

bool InvoiceLogic::isCashSale() const {
    return m_data.InvoiceTable.Text(u"GLDebNo"_s) == cashDebtor();
}

// The status as stored: an edit under way (a close that failed, say) never
// makes a sale look closed. A new invoice not yet stored is Open.
QString InvoiceLogic::statusText() const {
    const Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return {};
    if (inv.State() == DataState::Insert) return inv.Text(u"InvClose"_s);
    return inv.StoredValue(u"InvClose"_s).toString();
}

InvStatus InvoiceLogic::status() const {
    return InvStatusOf(statusText());
}

// Scanning, searching and deleting lines need an open invoice on display.
bool InvoiceLogic::canAddLines() const {
    const InvStatus s = status();
    return m_view.displaysOn && s != InvStatus::None && !IsFinal(s);
}

int InvoiceLogic::lineCount() const {
    const Dataset& lines = m_data.InvoiceItemTable;
    return lines.Active() ? lines.RecordCount() : 0;
}

// ------------------------------------------------------------ the window

void InvoiceLogic::Open() {
    SettingsFile& s = *m_data.Settings;
    // The journal and the item cache open with the window, and the cache
    // follows the server from then on, beside the cashier.
    if (!m_till && m_offlineProblem.isEmpty()) {
        try {
            m_till = std::make_unique<OfflineTill>(m_data);
        } catch (const DatabaseError& e) {
            m_offlineProblem = e.message();
        }
    }
    showServerState();
    m_view.additionsVisible = s.ReadBool(u"Settings"_s, u"ShowAdditions"_s, false);
    m_view.layBuyVisible = s.ReadBool(u"LayBuySetup"_s, u"Enable"_s, false);
    m_supervisor = false;
    m_view.descDisp.clear();
    m_firstTender = m_secondTender = 0;
    m_view.otherCaption = s.ReadString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s);
    m_view.commentTitle = s.ReadString(u"Settings"_s, u"CommentDescr"_s, u"Comment"_s);
    m_view.focus = Focus::NewInv;
    m_quoteMode.clear();
    showList();
    // The stock view is read only when the stock search needs it: a scan
    // looks its code up on the server, so the till opens as fast with a
    // million items as with a hundred.
    m_data.StockTable.Close();
}

void InvoiceLogic::OpenInvoiceList() {
    // Users below "POS Manager" see only their own invoices; managers too
    // when Settings/CurrentUser is set.
    const bool ownOnly = !Allowed(Command::InvListOtherUsers, m_data.Rights()) ||
                         m_data.Settings->ReadBool(u"Settings"_s, u"CurrentUser"_s, false);
    m_invoiceUserFilter = ownOnly ? u"and InvBy = "_s + SqlQuote(m_data.LoggedInUser) : QString();
    QString dateFilter;
    if (!m_showAllInvoices) {
        const QDate today = QDate::currentDate();
        dateFilter = u"and InvDate > "_s + QString::number(DateToInt(QDate(today.year(), today.month(), 1)));
    }
    Dataset& inv = m_data.InvoiceTable;
    m_data.InvoiceItemTable.Close();
    inv.Close();
    inv.SqlClear();
    inv.SqlAdd(u"select * from invoice_db"_s);
    inv.SqlAdd(u"where ((InvClose='Open') or (InvClose='Close') or (InvClose='LaybO') or "
               u"(InvClose='LaybC') or "
               "(InvClose='LaybX'))"_s);
    if (!dateFilter.isEmpty()) inv.SqlAdd(dateFilter);
    if (!m_invoiceUserFilter.isEmpty()) inv.SqlAdd(m_invoiceUserFilter);
    inv.Open();
    inv.Last();
    m_data.InvoiceItemTable.Open();
    m_coloursLoaded = false;
}

// The invoice list, or while the server is away (a till started without
// it, or the server gone again as the till came back) the views held and
// empty: the till sells by itself from there.
void InvoiceLogic::openList() {
    try {
        OpenInvoiceList();
        if (m_till) m_till->KeepShapes(m_data.InvoiceTable, m_data.InvoiceItemTable);
    } catch (const DatabaseError& e) {
        if (!e.ConnectionLost() || !m_till || !m_till->OpenHeld(m_data.InvoiceTable, m_data.InvoiceItemTable))
            throw;
        holdSale();
    }
}

void InvoiceLogic::showList() {
    openList();
    ShowInvoiceHeader();
    // The last sale of the list is not shown when it is closed: the
    // cashier starts a new invoice or moves to one.
    if (status() != InvStatus::Open)
        m_view.displaysOn = false;
    else
        ShowTotals();
}

void InvoiceLogic::ShowInvoiceHeader() {
    const Dataset& inv = m_data.InvoiceTable;
    const int invDate = inv.Active() ? inv.Integer(u"InvDate"_s) : 0;
    if (invDate != 0) m_view.pickerDate = IntToDate(invDate);
    m_view.caption = isCashSale() ? u"Point of Sale"_s
                                  : u"Debtor Invoice ("_s + inv.Text(u"ClientName"_s) + u')';
    const bool open = status() == InvStatus::Open;
    m_view.headerReadOnly = !open;
    m_view.pickerEnabled = open;
    m_view.status = statusText();
    m_view.invoiceNo.clear();
    if (inv.Active() && !inv.IsEmpty()) {
        // A sale closed while the server was away has its provisional number
        // until the server numbers it.
        const QString offlineId = inv.HasField(u"OfflineId"_s) ? inv.Text(u"OfflineId"_s) : QString();
        m_view.invoiceNo = inv.Integer(u"InvNo"_s) == 0 && !offlineId.isEmpty()
                               ? OfflineJournal::ProvisionalNumber(offlineId)
                               : QString::number(inv.Integer(u"BranchNo"_s)) + u'/' +
                                     QString::number(inv.Integer(u"InvNo"_s));
    }
}

void InvoiceLogic::ShowTotals() {
    const qlonglong nr = m_data.InvoiceTable.Active() && !m_data.InvoiceTable.IsEmpty()
                             ? m_data.InvoiceTable.Value(u"Nr"_s).toLongLong()
                             : 0;
    const double total =
        Offline() ? HeldLinesTotal(m_data.InvoiceItemTable, true)
                  : Statement(m_data.Connection,
                              u"SELECT SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * (Discount / 100))) as Total "
                              "FROM invoiceitem_db\nwhere LinkId = ?"_s)
                        .Bind(nr)
                        .Value<double>(0);
    m_invoiceTotal = RoundMoney(total);
    m_view.total = u"Total: "_s + FormatMoney(total);
    const double vat = m_data.Settings->ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    m_view.vatVisible = vat != 0;
    if (vat != 0) m_view.vat = u"VAT: "_s + FormatMoney(total * vat / (vat + 100));

    for (QString& t : m_view.tender) t = u"0.00"_s;
    const Dataset& inv = m_data.InvoiceTable;
    const QString type = inv.Text(u"InvoiceType"_s);
    const QString tendered = QString::number(inv.Number(u"AmmTendered"_s), 'f', 2);
    if (type == u"Cash" || type == u"LayBuy")
        m_view.tender[int(Tender::Cash)] = tendered;
    else if (type == u"CreditCard")
        m_view.tender[int(Tender::CreditCard)] = tendered;
    else if (type == m_view.otherCaption)
        m_view.tender[int(Tender::Other)] = tendered;
    else
        m_view.tender[int(Tender::Cheques)] = tendered;
    // The lines may have changed: their colours are read again now, in the
    // action, so painting never meets the database.
    loadColours();
}

void InvoiceLogic::PostInvoiceItem() {
    Dataset& lines = m_data.InvoiceItemTable;
    if (lines.Editing()) lines.Post();
}

bool InvoiceLogic::CloseQuery() {
    Dataset& inv = m_data.InvoiceTable;
    Dataset& lines = m_data.InvoiceItemTable;
    if (!inv.Editing() && !lines.Editing()) return true;
    if (!m_prompts.YesNo(u"Do you want to exit without saving?"_s)) return false;
    if (lines.Editing()) lines.Cancel();
    if (inv.Editing()) inv.Cancel();
    return true;
}

void InvoiceLogic::Close() {
    m_data.InvoiceItemTable.Close();
    m_data.InvoiceTable.Close();
    releaseSale();
    m_data.StockTable.Close();
    m_data.StockTable.SetReadOnly(false);
    m_view.displaysOn = true;
}

// ------------------------------------------------------------ invoices

void InvoiceLogic::resetDisplays() {
    m_view.change = u"Change R 0.00"_s;
    m_view.total = u"Total R 0.00"_s;
    m_view.vat = u"VAT: R 0.00"_s;
    for (QString& t : m_view.tender) t = u"0.00"_s;
    m_supervisor = false;
    m_firstTender = m_secondTender = 0;
}

void InvoiceLogic::NewInvoice() {
    Save();
    if (Offline()) {
        // The journal keeps closed sales only: one left open would be lost.
        if (saleUnderWay()) {
            m_prompts.Message(u"Close this sale first: while the server is away, the till keeps only the sales it closes."_s);
            return;
        }
        if (m_till->ServerAnswers()) comeBack();
    }
    m_view.displaysOn = true;
    Dataset& inv = m_data.InvoiceTable;
    try {
        inv.Append();
    } catch (const DatabaseError&) {
        // The new invoice's lines cannot be read (the server is away): no
        // half-made invoice is left behind, and the boundary reports it once.
        if (inv.Editing()) {
            try {
                inv.Cancel();
            } catch (const DatabaseError&) {
                // the same failure, reported by the boundary
            }
        }
        throw;
    }
    inv.SetValue(u"InvDate"_s, DateToInt(QDate::currentDate()));
    inv.SetValue(u"ClientName"_s, u"Cash"_s);
    inv.SetValue(u"GLDebNo"_s, cashDebtor());
    inv.SetValue(u"InvBy"_s, m_data.LoggedInUser);
    inv.SetValue(u"InvClose"_s, u"Open"_s);
    bool ok = false;
    const int branch =
        m_data.Settings->ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s).trimmed().toInt(&ok);
    inv.SetValue(u"BranchNo"_s, ok ? branch : 0);
    inv.SetValue(u"ShiftSet"_s, QString(u""_s));
    resetDisplays();
    m_view.descDisp.clear();
    m_coloursLoaded = false;
    ShowInvoiceHeader();
    m_view.focus = Focus::Barcode;
}

void InvoiceLogic::Save() {
    Dataset& inv = m_data.InvoiceTable;
    if (inv.Editing()) {
        const bool inserting = inv.State() == DataState::Insert;
        inv.Post(); // a new invoice is read back with its Nr and defaults
        if (!inserting) inv.RefreshRecord();
    }
    ShowInvoiceHeader();
}

void InvoiceLogic::SetShowAllInvoices(bool on) {
    if (refusedOffline(u"Showing all invoices"_s)) return;
    m_showAllInvoices = on;
    Save();
    OpenInvoiceList();
    ShowInvoiceHeader();
    ShowTotals();
}

void InvoiceLogic::Undo() {
    if (m_data.InvoiceItemTable.Editing()) m_data.InvoiceItemTable.Cancel();
    if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Cancel();
    ShowInvoiceHeader();
}

void InvoiceLogic::EditInvoiceDetails() {
    if (status() != InvStatus::Open) {
        if (Refused(m_prompts, Command::InvEditClosedDetails, m_data.Rights(m_supervisor))) return;
    }
    m_view.headerReadOnly = false;
    m_view.pickerEnabled = true;
    m_view.detailVisible = true;
    m_view.focus = Focus::Name;
}

void InvoiceLogic::ToggleDetail() {
    m_view.detailVisible = !m_view.detailVisible;
    m_view.focus = m_view.detailVisible ? Focus::Name : Focus::Barcode;
}

void InvoiceLogic::AddProducts() {
    m_view.detailVisible = false;
    m_view.focus = Focus::Barcode;
    Save();
}

void InvoiceLogic::DatePicked(const QDate& date) {
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty() || !date.isValid()) return;
    if (date.year() < 1 || date.year() > 9999) {
        m_prompts.Message(u"Choose a date between 0001/01/01 and 9999/12/31."_s);
        ShowInvoiceHeader();
        return;
    }
    const QString picked = date.toString(u"yyyy/MM/dd"_s);
    if (picked == IntToDateText(inv.Integer(u"InvDate"_s)) || picked == u"1899/12/30") return;
    inv.Edit();
    inv.SetValue(u"InvDate"_s, DateToInt(date));
}

void InvoiceLogic::DebtorSearch() {
    if (refusedOffline(u"Choosing a debtor"_s)) return;
    if (Refused(m_prompts, Command::InvDebtorSearch, m_data.Rights())) return;
    if (status() == InvStatus::Close) {
        m_prompts.Message(u"Invoice already closed!"_s);
        return;
    }
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    if (const QString problem = Books::PathProblem(*m_data.Settings); !problem.isEmpty()) {
        m_prompts.Message(problem);
        return;
    }
    Books books(Books::Path(*m_data.Settings)); // bound for the search, released after it
    books.Attach({u"Account.DB"_s}, true);
    AccountSearch search;
    search.Open(books, u"InvDebAcc"_s, {});
    if (!m_windows.ChooseAccount(search) || !search.Current()) return;
    // The debtor's details and account code on the sale, stored, or the
    // sale as it was.
    bool nameCut = false;
    try {
        nameCut = search.CopyDetails(books, inv);
        inv.Post();
    } catch (const DatabaseError&) {
        if (inv.Editing()) inv.Cancel();
        throw;
    }
    ShowInvoiceHeader(); // "Debtor Invoice (<name>)"
    if (nameCut)
        m_view.caption += u" - the debtor's name was cut to "_s +
                          QString::number(inv.FieldWidth(u"ClientName"_s)) + u" characters"_s;
}

void InvoiceLogic::BarcodeLabels() {
    if (refusedOffline(u"Printing labels"_s)) return;
    if (Refused(m_prompts, Command::InvBarcodeLabels, m_data.Rights())) return;
    m_windows.OpenBarcodeLabels();
}

// ------------------------------------------------------------ lines

void InvoiceLogic::BarcodeFocused() {
    if (m_data.InvoiceTable.Editing()) Save();
}

void InvoiceLogic::BarcodeEnter() {
    const QString code = m_view.barcode;
    m_view.barcode.clear();
    if (!canAddLines()) {
        m_prompts.Message(kCreateFirst);
        return;
    }
    if (code.isEmpty()) return; // Enter on an empty field adds nothing
    const bool byLMStockNo = m_data.Settings->ReadBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, false);
    const std::optional<StockItem> item = findItem(byLMStockNo ? u"LMStockNo"_s : u"Barcode"_s, code);
    if (!item) {
        m_prompts.Beep();
        m_prompts.Message(u"Can't find product!"_s);
        return;
    }
    Save();
    insertItem(*item);
}

void InvoiceLogic::InsertProduct() {
    const Dataset& stock = m_data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return;
    insertItem(CurrentStockItem(stock));
}

void InvoiceLogic::insertItem(const StockItem& item) {
    Dataset& lines = m_data.InvoiceItemTable;
    if (!lines.Active()) return;
    try {
        lines.Append();
        lines.SetValue(u"Description"_s, item.description);
        lines.SetValue(u"StockNo"_s, item.nr);
        lines.SetValue(u"LinkId"_s, m_data.InvoiceTable.Value(u"Nr"_s));
        lines.SetValue(u"Qty"_s, 1);
        const double price1 = item.salesPrice.toDouble();
        const double price2 = item.salesPrice2.toDouble();
        double price = price1;
        if (price2 != 0 && price2 != price1 && m_enableSecondPrice) {
            m_prompts.Beep();
            price = m_windows.ChooseSalesPrice(price1, price2);
        }
        lines.SetValue(u"Price"_s, price);
        lines.SetValue(u"CostPrice"_s, item.costPrice);
        lines.SetValue(u"Discount"_s, 0);
        lines.SetValue(u"LMStockNo"_s, item.lmStockNo);
        lines.SetValue(u"ModelNo"_s, item.modelNo);
        m_view.descDisp = item.description.toString() + u' ' + QString::number(price, 'f', 2);
    } catch (const DatabaseError&) {
        if (lines.Editing()) lines.Cancel();
        throw;
    }
    m_view.focus = Focus::Barcode;
    // A line the database refuses stays on screen to be corrected or undone.
    PostInvoiceItem();
    ShowTotals();
}

void InvoiceLogic::SearchStock() {
    Save();
    if (!canAddLines()) {
        m_prompts.Message(kCreateFirst);
        return;
    }
    if (Offline()) {
        const qint64 nr =
            m_windows.ChooseCachedItem([this](const QString& start) { return m_till->Search(start); });
        if (const std::optional<StockItem> item = nr != 0 ? m_till->ByNr(nr) : std::nullopt) insertItem(*item);
        return;
    }
    Dataset& stock = m_data.StockTable;
    if (!stock.Active()) {
        stock.SetReadOnly(true);
        OpenOwnStock(stock);
    }
    m_windows.OpenStockSearch();
}

void InvoiceLogic::GridEntered() {
    m_view.gridReadOnly = status() == InvStatus::Close;
    const bool markup = m_data.Settings->ReadInteger(u"Settings"_s, u"MinimumMarkup"_s, 0) != 0;
    const RightsContext rights = m_data.Rights(m_supervisor);
    // With a minimum markup set anybody may change prices: the markup guards them.
    m_view.priceEditable = markup || Allowed(Command::InvPriceEditable, rights);
    m_view.discountEditable = Allowed(Command::InvDiscountEditable, rights);
    // A line the database refused is being corrected: it stays where it is.
    if (m_data.InvoiceItemTable.Editing()) return;
    m_data.InvoiceItemTable.Last();
    m_view.gridToPriceLastLine = true;
}

void InvoiceLogic::GridLeft() {
    m_view.gridReadOnly = false;
    PostInvoiceItem(); // a refused line stays to be corrected or undone (Esc)
    ShowTotals();
}

void InvoiceLogic::GridEnter() {
    PostInvoiceItem();
    ShowTotals();
    m_view.focus = Focus::Barcode;
}

void InvoiceLogic::GridDelete() {
    Dataset& lines = m_data.InvoiceItemTable;
    if (IsFinal(status())) {
        m_prompts.Message(u"You can't delete an item on an closed Invoice!"_s);
    } else if (lines.Active() && !lines.IsEmpty() &&
               m_prompts.YesNo(u"Are you sure you want to delete line "_s + lines.Text(u"Description"_s))) {
        if (lines.State() == DataState::Insert)
            lines.Cancel();
        else
            lines.Delete();
    }
    ShowTotals();
    m_view.focus = Focus::Barcode;
}

void InvoiceLogic::loadColours() {
    const SettingsFile& s = *m_data.Settings;
    const int markup = s.ReadInteger(u"Settings"_s, u"MinimumMarkup"_s, 0);
    m_colourFactor = markup != 0 ? MarkupFactor(markup) : 0;
    m_colourNegQty = s.ReadBool(u"Settings"_s, u"NegQty"_s, false);
    m_coloursLoaded = true;
    m_stockQty.clear();
    if (m_colourNegQty) loadStockQty();
}

void InvoiceLogic::loadStockQty() {
    m_stockQty.clear();
    const Dataset& lines = m_data.InvoiceItemTable;
    QSet<int> numbers;
    for (int row = 0; row < lines.RecordCount(); ++row)
        numbers.insert(lines.ValueAt(row, u"StockNo"_s).toInt());
    if (numbers.isEmpty()) return;
    if (Offline()) {
        m_stockQty = m_till->Quantities(numbers);
        return;
    }
    QStringList list;
    for (int n : numbers) list.append(QString::number(n));
    Dataset& q = m_data.Query3;
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"Select Nr, Qty from stock_db"_s);
    q.SqlAdd(u"where Nr in ("_s + list.join(u',') + u')');
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) m_stockQty.insert(q.Integer(u"Nr"_s), q.Number(u"Qty"_s));
    q.Close();
}

InvoiceLogic::LineColour InvoiceLogic::ColourOf(int row) {
    // Painting reads what the last action loaded; it never asks the database.
    if (status() != InvStatus::Open || !m_coloursLoaded) return LineColour::Normal;
    const Dataset& lines = m_data.InvoiceItemTable;
    LineColour colour = LineColour::Normal;
    if (m_colourFactor != 0 && lines.ValueAt(row, u"Price"_s).toDouble() <
                                   lines.ValueAt(row, u"CostPrice"_s).toDouble() * m_colourFactor - 1e-9)
        colour = LineColour::Red;
    if (m_colourNegQty) {
        const double onHand = std::nearbyint(m_stockQty.value(lines.ValueAt(row, u"StockNo"_s).toInt()));
        if (lines.ValueAt(row, u"Qty"_s).toDouble() > onHand) colour = LineColour::Green;
    }
    return colour;
}

// ------------------------------------------------------------ the server away

std::optional<StockItem> InvoiceLogic::findItem(const QString& column, const QString& code) {
    return Offline() ? m_till->Find(column, code) : FindOwnStockItem(m_data, column, code);
}

bool InvoiceLogic::Offline() const {
    return m_till && m_till->Away();
}

bool InvoiceLogic::saleUnderWay() const {
    return m_data.InvoiceTable.Editing() || m_data.InvoiceItemTable.Editing() ||
           (status() == InvStatus::Open && lineCount() > 0);
}

bool InvoiceLogic::refusedOffline(const QString& what) {
    if (!Offline()) return false;
    m_prompts.Message(what + u" waits for the server: while it is away, this till only rings up and closes sales."_s);
    return true;
}

bool InvoiceLogic::GoOffline() {
    // Already away (this failure is another's to report), or no sale window
    // to go on with.
    if (!m_till || m_till->Away() || !m_data.InvoiceTable.Active() || !m_data.InvoiceItemTable.Active())
        return false;
    holdSale();
    m_prompts.Message(u"The database server cannot be reached. This till goes on selling and keeps its "
                      "sales until the server returns; repeat the last step."_s);
    m_view.focus = Focus::Barcode;
    return true;
}

// The sale on screen goes on in memory: what was typed and not stored
// stays in edit and is kept with it.
void InvoiceLogic::holdSale() {
    m_data.InvoiceTable.SetHeld(true);
    m_data.InvoiceItemTable.SetHeld(true);
    m_data.ServerAway = true;
    m_till->SetAway(true);
    showServerState();
}

void InvoiceLogic::ServerTick() {
    if (!m_till) return;
    if (Offline()) {
        m_till->Nudge();
        if (m_till->ServerAnswers() && !saleUnderWay()) comeBack();
    }
    showServerState();
}

void InvoiceLogic::comeBack() {
    // The till's own link answers too before the held sale is let go.
    try {
        Statement(m_data.Connection, u"select 1"_s).Value<int>(0);
    } catch (const DatabaseError& e) {
        if (e.ConnectionLost()) return; // still away for this till: the next tick tries again
        throw;
    }
    releaseSale();
    showList();
    showServerState();
}

// The invoice views let go of what they held: the server's rows count again.
void InvoiceLogic::releaseSale() {
    m_data.InvoiceTable.SetHeld(false);
    m_data.InvoiceItemTable.SetHeld(false);
    m_data.ServerAway = false;
    if (m_till) m_till->SetAway(false);
}

void InvoiceLogic::showServerState() {
    m_view.serverAway = Offline();
    if (!m_till) {
        m_view.serverState = m_offlineProblem.isEmpty()
                                 ? QString()
                                 : u"This till cannot sell without the server: "_s + m_offlineProblem;
        return;
    }
    if (m_view.serverAway) {
        m_view.serverState = u"Offline: sales are kept on this till"_s;
        return;
    }
    const int waiting = m_till->Waiting();
    m_view.serverState = waiting == 0 ? u"Online"_s
                         : waiting == 1
                             ? u"Online: 1 sale waits to be stored on the server"_s
                             : u"Online: "_s + QString::number(waiting) + u" sales wait to be stored on the server"_s;
}

double HeldLinesTotal(const Dataset& lines, bool roundEachLine) {
    // In ten-thousandths of a cent: a discount of d hundredths of a percent
    // of an amount in cents is exact there.
    __int128 sum = 0; // the columns' largest values multiplied outgrow 64 bits
    for (int row = 0; lines.Active() && row < lines.RecordCount(); ++row) {
        const double price = lines.ValueAt(row, u"Price"_s).toDouble();
        const double qty = lines.ValueAt(row, u"Qty"_s).toDouble();
        const __int128 discount = Cents(lines.ValueAt(row, u"Discount"_s).toDouble());
        // Price and quantity have two places each: their product has four.
        const __int128 amount = roundEachLine ? __int128(Cents(price * qty)) * 10000
                                              : __int128(Cents(price)) * Cents(qty) * 100;
        sum += amount - amount * discount / 10000;
    }
    const qint64 cents = qint64((sum >= 0 ? sum + 5000 : sum - 5000) / 10000);
    return double(cents) / 100.0;
}

// ------------------------------------------------------------ keys

bool InvoiceLogic::FunctionKey(int key, bool inGrid) {
    const int f = key - Qt::Key_F1 + 1;
    if (f < 1 || f > 12) return false;
    if (inGrid) {
        // Keys pressed in the grid store the line being typed first.
        PostInvoiceItem();
        ShowTotals();
        if (f == 10) {
            ToggleDetail();
            return true;
        }
    }
    switch (f) {
    case 1:
        m_view.detailVisible = false;
        m_view.focus = Focus::BarcodeSelectAll;
        return true;
    case 2:
        Save();
        CloseInvoice();
        return true;
    case 3:
        SearchStock();
        return true;
    case 4: m_view.focus = Focus::Grid; return true;
    case 5: m_view.focus = Focus::AdditionsName; return true;
    case 6: LayBuy(); return true;
    case 7: m_view.focus = Focus::NewInv; return true;
    case 11: NewInvoice(); return true;
    case 8: ToggleSupervisorBox(); return true;
    case 9: SupervisorDisable(); return true;
    case 12: ToggleDetail(); return true;
    default: return false;
    }
}

} // namespace zelko
