// The sale window's tender fields, the "Close Inv" checks, numbering and
// closing a sale, taking it off stock, and the lay-buy hand-over.

#include "pos/InvoiceLogic.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "pos/OfflineJournal.h"
#include "pos/OfflineTill.h"

#include <QLocale>
#include <optional>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Tenders are stored as decimal(10,2).
constexpr double kMaxAmount = 100000000.0;
} // namespace

double InvoiceLogic::MarkupFactor(int m) {
    // The factor is written out as a number: "1.05" for 5, "1.25" for 25,
    // "2.50" for 150 (the Setup window allows 1 to 199).
    const QString n = QString::number(m);
    const QString text = m < 10 ? u"1.0"_s + n : m < 100 ? u"1."_s + n : u"2."_s + n.mid(1, 2);
    return text.toDouble();
}

QString InvoiceLogic::TenderName(Tender field, const QString& otherCaption) {
    switch (field) {
    case Tender::Cash: return u"Cash"_s;
    case Tender::Cheques: return u"Cheques"_s;
    case Tender::CreditCard: return u"CreditCard"_s;
    case Tender::Other: return otherCaption;
    }
    return {};
}

std::optional<double> InvoiceLogic::tenderValue(Tender field) {
    const QString text = m_view.tender[int(field)].trimmed();
    if (text.isEmpty()) return 0.0;
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale::system().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) {
        m_prompts.Message(u"'"_s + text + u"' is not a valid amount."_s);
        return std::nullopt;
    }
    // The invoice stores tenders as decimal(10,2).
    if (std::fabs(value) >= kMaxAmount) {
        m_prompts.Message(u"'"_s + text + u"' is too large an amount."_s);
        return std::nullopt;
    }
    return value;
}

double InvoiceLogic::tenderAmount(Tender field) const {
    return QLocale::c().toDouble(m_view.tender[int(field)].trimmed());
}

// ------------------------------------------------------------ tender fields

void InvoiceLogic::CloseInvoice() {
    PostInvoiceItem();
    if (lineCount() == 0) {
        m_prompts.Message(u"No Items in invoice!"_s);
        return;
    }
    ShowTotals();
    m_view.focus = Focus::Cash;
}

void InvoiceLogic::TenderKeyDown(bool pageDownHeld) {
    if (pageDownHeld) m_tenderCode = u"Double"_s;
}

void InvoiceLogic::TenderEntered(Tender field) {
    if (field != Tender::Cash && m_tenderCode == u"Double") return; // a split goes on
    // A cash customer's amount starts at the total.
    if (status() != InvStatus::Close && isCashSale())
        m_view.tender[int(field)] = QString::number(m_invoiceTotal, 'f', 2);
    m_tenderCode.clear();
    if (field == Tender::Cash) m_firstTender = m_secondTender = 0;
}

void InvoiceLogic::TenderLeft(Tender field) {
    if (status() == InvStatus::Close) return;
    if (m_tenderCode != TenderName(field, m_view.otherCaption) && m_tenderCode != u"Double")
        m_view.tender[int(field)] = u"0.00"_s;
    if (field == Tender::Cash && m_tenderCode == u"Double") {
        // An unreadable amount (0 here) was reported already when Enter was pressed.
        if (const double value = tenderAmount(field); value != 0) m_firstTender = value;
    }
}

void InvoiceLogic::TenderReturn(Tender field) {
    if (field == Tender::Other && !otherCaptionFits()) return;
    if (m_tenderCode != u"Double") {
        const std::optional<double> value = tenderValue(field);
        if (!value) return;
        m_firstTender = *value;
        m_secondTender = 0;
        m_tenderCode = TenderName(field, m_view.otherCaption);
        m_view.change = u"Change "_s + FormatMoney(m_firstTender - m_invoiceTotal);
    } else {
        for (Tender t : {Tender::Cash, Tender::CreditCard, Tender::Cheques, Tender::Other})
            if (!tenderValue(t)) return;
        if (tenderAmount(Tender::Other) > 0 && !otherCaptionFits()) return;
        ResolveSplitTender();
    }
    CloseInv();
}

void InvoiceLogic::ResolveSplitTender() {
    if (m_tenderCode != u"Double") return;
    struct Pair {
        Tender first, second;
        const char16_t* code;
    };
    static constexpr Pair kPairs[] = {
        {Tender::Cash, Tender::CreditCard, u"DoubleCR"},
        {Tender::Cash, Tender::Cheques, u"DoubleCH"},
        {Tender::Cash, Tender::Other, u"DoubleCO"},
        {Tender::CreditCard, Tender::Cheques, u"DoubleRH"},
        {Tender::CreditCard, Tender::Other, u"DoubleRO"},
        {Tender::Cheques, Tender::Other, u"DoubleHO"},
    };
    for (const Pair& p : kPairs) {
        const double a = tenderAmount(p.first), b = tenderAmount(p.second);
        if (a > 0 && b > 0) {
            m_tenderCode = QString::fromUtf16(p.code);
            m_firstTender = a;
            m_secondTender = b;
            return;
        }
    }
}

// The other tender's caption is stored as the sale's InvoiceType: one that
// the column cannot hold is refused before anything is numbered.
bool InvoiceLogic::otherCaptionFits() {
    const int width = m_data.InvoiceTable.FieldWidth(u"InvoiceType"_s);
    if (width <= 0 || m_view.otherCaption.size() <= width) return true;
    m_prompts.Message(u"The other tender's name \""_s + m_view.otherCaption + u"\" is longer than "_s +
                      QString::number(width) +
                      u" characters, so a sale cannot be stored with it. Shorten it in Setup."_s);
    return false;
}

// ------------------------------------------------------------ closing

void InvoiceLogic::CloseInv() {
    PostInvoiceItem();
    const Dataset& lines = m_data.InvoiceItemTable;
    // The checks guard a sale being closed; a closed sale whose receipt is
    // printed again has already left the stock and passes straight through.
    const bool closing = !IsFinal(status());
    const int markup = m_data.Settings->ReadInteger(u"Settings"_s, u"MinimumMarkup"_s, 0);
    if (closing && markup != 0) {
        const double factor = MarkupFactor(markup);
        for (int row = 0; row < lines.RecordCount(); ++row) {
            if (lines.ValueAt(row, u"Price"_s).toDouble() <
                lines.ValueAt(row, u"CostPrice"_s).toDouble() * factor - 1e-9) {
                m_prompts.Message(u"One Item is below Minimum Sales Price Fix Item!"_s);
                m_view.focus = Focus::Grid;
                return;
            }
        }
    }
    if (closing && m_data.Settings->ReadBool(u"Settings"_s, u"NegQty"_s, false)) {
        loadStockQty();
        const bool mayOversell =
            Allowed(Command::InvSellBeyondStock, m_data.Rights(m_supervisor));
        for (int row = 0; row < lines.RecordCount() && !mayOversell; ++row) {
            // Stock on hand to a whole number, halves to the even one: 2.5 -> 2, 3.5 -> 4.
            const double onHand = std::nearbyint(m_stockQty.value(lines.ValueAt(row, u"StockNo"_s).toInt()));
            if (lines.ValueAt(row, u"Qty"_s).toDouble() > onHand) {
                m_prompts.Message(u"Trying to sell a zero Qty Stock Item!"_s);
                m_view.focus = Focus::Grid;
                return;
            }
        }
    }
    if (m_tenderCode.isEmpty()) {
        m_prompts.Message(u"No Ammount Added press \"ENTER\" on payment!"_s);
        m_view.focus = Focus::Cash;
        return;
    }
    CloseSale();
}

// "Print Invoice": a closed sale prints again; an open one is closed only
// through every check of "Close Inv".
void InvoiceLogic::PrintInvoice() {
    if (IsFinal(status()))
        CloseSale();
    else
        CloseInv();
}

void InvoiceLogic::CloseSale() {
    m_printKind = u"POS"_s;
    if (lineCount() == 0) {
        m_prompts.Message(u"Add Products First!"_s);
        return;
    }
    // The till refuses a cash sale short by 1.00 or more; a debtor's sale
    // may be closed with any payment.
    const Dataset& inv = m_data.InvoiceTable;
    if (Cents(m_invoiceTotal) - 100 >= Cents(m_firstTender + m_secondTender) &&
        inv.Text(u"InvoiceType"_s) != u"LayBuy" && isCashSale()) {
        m_prompts.Message(u"Money is not enough!"_s);
        return;
    }
    NumberAndCloseInvoice();
    ReceiptAndDrawer();
    ShowInvoiceHeader();
    m_view.focus = Focus::NewInv;
}

void InvoiceLogic::NumberAndCloseInvoice() {
    auto showChange = [this] {
        const double paid = m_firstTender + m_secondTender;
        if (!isCashSale() && Cents(m_invoiceTotal) >= Cents(paid))
            m_view.change.clear();
        else
            m_view.change = u"Change "_s + FormatMoney(paid - m_invoiceTotal);
    };
    if (IsFinal(status())) {
        showChange();
        return;
    }
    Dataset& inv = m_data.InvoiceTable;
    // Details typed into the header are stored first, as a change of their
    // own; the close below starts from the stored row.
    Save();
    if (Offline()) {
        closeOffline();
        showChange();
        m_coloursLoaded = false;
        return;
    }
    // The sale is numbered, closed and taken off stock together or not at
    // all. Tills closing at the same moment may pick each other as deadlock
    // victims: the whole work is done again a few times before the cashier
    // hears of it. A failure leaves the invoice as it is stored.
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction work(m_data.Connection);
            // The stored row decides, read under lock: a sale already closed
            // (by a close whose answer was lost on the way, or by another
            // till) is never numbered or taken off stock twice.
            const std::optional<Row> stored =
                Statement(m_data.Connection, u"select InvClose, InvNo from invoice_db where Nr = ? for update"_s)
                    .Bind(inv.Value(u"Nr"_s))
                    .First();
            if (!stored) throw DatabaseError(u"This invoice is no longer stored."_s);
            if (!IsFinal(InvStatusOf(stored->Text(0)))) {
                // Stored otherwise than the window shows it (not open but not
                // a sale either): refused. This read is the header's check,
                // so the post below does not send its own.
                if (stored->Text(0) != inv.StoredValue(u"InvClose"_s).toString()) {
                    inv.RefreshRecord();
                    RefuseChangedDocument(stored->Text(0));
                }
                inv.Edit();
                // A quote printed earlier keeps the number it was given then.
                inv.SetValue(u"InvNo"_s, stored->Long(1) != 0 ? stored->Long(1) : NextSalesNumber(m_data));
                inv.SetValue(u"InvClose"_s, u"Close"_s);
                inv.SetValue(u"InvTotal"_s, m_invoiceTotal);
                inv.SetValue(u"AmmTendered"_s, m_firstTender);
                inv.SetValue(u"Premium"_s, m_secondTender);
                inv.SetValue(u"InvoiceType"_s, m_tenderCode);
                inv.PostLocked();
                StoreClosedSale(m_data);
            }
            work.Commit();
            break;
        } catch (const DatabaseError& e) {
            if (inv.Editing()) inv.Cancel();
            if (e.Retryable() && attempt < kAttempts) {
                WaitBeforeRetry(attempt);
                continue;
            }
            ShowInvoiceHeader(); // as stored: Open, with its number
            throw;
        }
    }
    showChange();
    m_coloursLoaded = false;
    try {
        inv.RefreshRecord();
    } catch (const DatabaseError&) {
        // The sale is stored; the row in memory holds what was stored, so
        // the receipt may print from it.
    }
}

// The server away: the sale is stored in the till's journal for good
// before anything else happens, then shown closed under its provisional
// number. A journal that fails it leaves the sale open as it was.
void InvoiceLogic::closeOffline() {
    Dataset& inv = m_data.InvoiceTable;
    const Dataset& lines = m_data.InvoiceItemTable;
    OfflineSale sale;
    // The server's own copy of a sale begun before it went away is replaced by this one.
    sale.serverNr = std::max<qlonglong>(inv.Value(u"Nr"_s).toLongLong(), 0);
    sale.branchNo = inv.Integer(u"BranchNo"_s);
    sale.invDate = inv.Integer(u"InvDate"_s);
    sale.invBy = inv.Text(u"InvBy"_s);
    const std::pair<QString*, const char16_t*> texts[] = {
        {&sale.clientName, u"ClientName"},   {&sale.clientTelW, u"ClientTelW"}, {&sale.clientTelC, u"ClientTelC"},
        {&sale.clientAdr1, u"ClientAdr1"},   {&sale.clientAdr2, u"ClientAdr2"}, {&sale.clientAdr3, u"ClientAdr3"},
        {&sale.clientPCode, u"ClientPCode"}, {&sale.clientVatNo, u"ClientVatNo"},
        {&sale.clientEMail, u"ClientEMail"}, {&sale.glDebNo, u"GLDebNo"},       {&sale.refNo, u"RefNo"}};
    for (const auto& [text, field] : texts) {
        const QString name = QString::fromUtf16(field);
        if (inv.HasField(name)) *text = inv.Text(name);
    }
    sale.total = Cents(m_invoiceTotal);
    sale.firstTender = Cents(m_firstTender);
    sale.secondTender = Cents(m_secondTender);
    sale.invoiceType = m_tenderCode;
    for (int row = 0; row < lines.RecordCount(); ++row) {
        auto text = [&](const char16_t* field) { return lines.ValueAt(row, QString::fromUtf16(field)).toString(); };
        auto cents = [&](const char16_t* field) { return Cents(lines.ValueAt(row, QString::fromUtf16(field)).toDouble()); };
        OfflineLine l;
        l.stockNo = lines.ValueAt(row, u"StockNo"_s).toLongLong();
        l.description = text(u"Description");
        l.price = cents(u"Price");
        l.price2 = cents(u"Price2");
        l.qty = cents(u"Qty");
        l.discount = cents(u"Discount");
        l.costPrice = cents(u"CostPrice");
        l.lmStockNo = text(u"LMStockNo");
        l.comment = text(u"Comment");
        l.modelNo = text(u"ModelNo");
        l.extraDescr = text(u"ExtraDescr");
        l.barcode = text(u"Barcode");
        sale.lines.push_back(std::move(l));
    }
    m_till->Store(sale);
    inv.Edit();
    inv.SetValue(u"InvClose"_s, u"Close"_s);
    inv.SetValue(u"InvTotal"_s, m_invoiceTotal);
    inv.SetValue(u"AmmTendered"_s, m_firstTender);
    inv.SetValue(u"Premium"_s, m_secondTender);
    inv.SetValue(u"InvoiceType"_s, m_tenderCode);
    inv.SetValue(u"InvNo"_s, 0);
    inv.SetValue(u"OfflineId"_s, sale.offlineId);
    inv.Post(); // held: in memory
}

void InvoiceLogic::LayBuy() {
    if (refusedOffline(u"A lay-buy"_s)) return;
    // A closed sale or a paid-up lay-buy has left the shop: it is no lay-buy.
    if (status() == InvStatus::Close || status() == InvStatus::LaybC) {
        m_prompts.Message(u"Invoice already closed!"_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to convert to a lay buy account"_s)) return;
    PostInvoiceItem();
    if (lineCount() == 0) {
        m_prompts.Message(u"Add Products First!"_s);
        return;
    }
    m_view.focus = Focus::NewInv;
    m_windows.OpenLayBuy();
}

// ------------------------------------------------------------ the database

int NextSalesNumber(TDataForm2& data) {
    const int number = NextSalesNumber(data.Connection);
    if (data.GlobalTable.Active()) data.GlobalTable.Refresh();
    return number;
}

int NextSalesNumber(DbConnection& connection) {
    // One MAX per status: each is answered from the (InvClose, InvNo) index.
    const qlonglong highest =
        Statement(
            connection,
            u"select GREATEST("
            "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'Close'), 0), "
            "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybC'), 0), "
            "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybO'), 0), "
            "IFNULL((select MAX(InvNo) from invoice_db where InvClose = 'LaybX'), 0)) as MaxNo"_s)
            .Value<qlonglong>(0);
    // The counter catches up with the highest stored number and moves on in
    // one statement, so two tills closing at once get different numbers.
    qlonglong number = 0;
    for (int attempt = 0; attempt < 2 && number <= 0; ++attempt) {
        Statement next(connection,
                       u"update global_db\n"
                       "set InvNo = LAST_INSERT_ID(GREATEST(IFNULL(InvNo, 0), ?) + 1)\n"
                       "order by Nr limit 1"_s);
        if (next.Bind(highest).Execute() > 0) {
            number = next.LastInsertId().toLongLong();
            break;
        }
        // No counter row yet: start it at the next number.
        Statement(connection,
                  u"insert ignore into global_db (Nr, InvNo, PurchaseInvNo) values (1, 0, 0)"_s)
            .Execute();
    }
    if (number <= 0) throw DatabaseError(u"global_db: no sales number could be taken"_s);
    return int(number);
}

void TakeOffStock(TDataForm2& data) {
    const Dataset& lines = data.InvoiceItemTable;
    // Items are taken off in the order of their numbers, so two tills selling
    // the same items in another order wait for each other instead of
    // deadlocking.
    QList<std::pair<qlonglong, double>> taken;
    for (int row = 0; row < lines.RecordCount(); ++row)
        taken.append({lines.ValueAt(row, u"StockNo"_s).toLongLong(),
                      lines.ValueAt(row, u"Qty"_s).toDouble()});
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const QVariant day = data.InvoiceTable.Value(u"InvDate"_s);
    QList<qlonglong> items;
    for (const auto& [stockNo, qty] : taken) {
        Statement(data.Connection, u"update stock_db\n"
                                   "set Qty = Qty - ?, LastSold = greatest(ifnull(LastSold, 0), ?)\n"
                                   "where Nr = ?\n"
                                   "and NonStockItem = \"False\""_s)
            .Bind(SqlNumber(qty))
            .Bind(day)
            .Bind(stockNo)
            .Execute();
        items.append(stockNo);
    }
    // The stock view shows the new quantities without reading every item again.
    data.StockTable.RefreshRecords(items);
}

void StoreClosedSale(TDataForm2& data) {
    TakeOffStock(data);
    StoreSaleSummary(data.Connection, data.InvoiceTable.Value(u"Nr"_s),
                     QTime::currentTime().toString(u"HH:mm:ss"_s));
}

void StoreSaleSummary(DbConnection& connection, const QVariant& nr, const QVariant& closeTime) {
    Statement(connection, u"update invoice_db d join (select ifnull(sum(round(CostPrice * Qty, 2)), 0) as Cost, "
                          "ifnull(sum(if(Price * Qty < 0, round(Price * Qty - Price * Qty * ifnull(Discount, 0) / "
                          "100, 2), 0)), 0) as Refunds from invoiceitem_db where LinkId = ?) l set d.CloseTime = ?, "
                          "d.CostTotal = l.Cost, d.RefundTotal = l.Refunds where d.Nr = ?"_s)
        .Bind(nr)
        .Bind(closeTime)
        .Bind(nr)
        .Execute();
}

} // namespace zelko
