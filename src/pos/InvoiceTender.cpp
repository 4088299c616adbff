// The sale window's tender fields, the "Close Inv" checks, numbering and
// closing a sale, taking it off stock, and the lay-buy hand-over.

#include "pos/InvoiceLogic.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Transaction.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Money compared in whole cents, so 100.50 - 1 and 99.50 meet exactly.
qint64 cents(double value) {
    return std::llround(value * 100.0);
}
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
    return value;
}

double InvoiceLogic::tenderAmount(Tender field) const {
    return QLocale::c().toDouble(m_view.tender[int(field)].trimmed());
}

// ------------------------------------------------------------ tender fields

void InvoiceLogic::CloseInvoice() {
    if (!PostInvoiceItem()) return;
    if (lineCount() == 0) {
        m_prompts.Message(u"No Items in invoice!"_s);
        return;
    }
    ShowTotals();
    m_view.focus = Focus::Cash;
}

void InvoiceLogic::TenderKeyDown(bool pageDownHeld) {
    if (pageDownHeld) TenderCode = u"Double"_s;
}

void InvoiceLogic::TenderEntered(Tender field) {
    if (field != Tender::Cash && TenderCode == u"Double") return; // a split goes on
    // A cash customer's amount starts at the total.
    if (invClose() != u"Close" && isCashSale())
        m_view.tender[int(field)] = QString::number(InvoiceTotal, 'f', 2);
    TenderCode.clear();
    if (field == Tender::Cash) FirstTender = SecondTender = 0;
}

void InvoiceLogic::TenderLeft(Tender field) {
    if (invClose() == u"Close") return;
    if (TenderCode != TenderName(field, m_view.otherCaption) && TenderCode != u"Double")
        m_view.tender[int(field)] = u"0.00"_s;
    if (field == Tender::Cash && TenderCode == u"Double") {
        // An unreadable amount (0 here) was reported already when Enter was pressed.
        if (const double value = tenderAmount(field); value != 0) FirstTender = value;
    }
}

void InvoiceLogic::TenderReturn(Tender field) {
    if (TenderCode != u"Double") {
        const std::optional<double> value = tenderValue(field);
        if (!value) return;
        FirstTender = *value;
        SecondTender = 0;
        TenderCode = TenderName(field, m_view.otherCaption);
        m_view.change = u"Change "_s + FormatMoney(FirstTender - InvoiceTotal);
    } else {
        for (Tender t : {Tender::Cash, Tender::CreditCard, Tender::Cheques, Tender::Other})
            if (!tenderValue(t)) return;
        ResolveSplitTender();
    }
    CloseInv();
}

void InvoiceLogic::ResolveSplitTender() {
    if (TenderCode != u"Double") return;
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
            TenderCode = QString::fromUtf16(p.code);
            FirstTender = a;
            SecondTender = b;
            return;
        }
    }
}

// ------------------------------------------------------------ closing

void InvoiceLogic::CloseInv() {
    if (!PostInvoiceItem()) return;
    const Dataset& lines = m_data.InvoiceItemTable;
    const QString status = invClose();
    // The checks guard a sale being closed; a closed sale whose receipt is
    // printed again has already left the stock and passes straight through.
    const bool closing = status != u"Close" && status != u"LaybO" && status != u"LaybC";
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
        try {
            loadStockQty();
        } catch (const DatabaseError& e) {
            m_prompts.Message(e.message());
            return;
        }
        const bool mayOversell =
            Allowed(Command::InvSellBeyondStock, m_data.Rights(SupervisorMode == u"True"));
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
    if (TenderCode.isEmpty()) {
        m_prompts.Message(u"No Ammount Added press \"ENTER\" on payment!"_s);
        m_view.focus = Focus::Cash;
        return;
    }
    CloseSale();
}

void InvoiceLogic::CloseSale() {
    PrintKind = u"POS"_s;
    if (lineCount() == 0) {
        m_prompts.Message(u"Add Products First!"_s);
        return;
    }
    // The till refuses a cash sale short by 1.00 or more; a debtor's sale
    // may be closed with any payment.
    const Dataset& inv = m_data.InvoiceTable;
    if (cents(InvoiceTotal) - 100 >= cents(FirstTender + SecondTender) &&
        inv.Text(u"InvoiceType"_s) != u"LayBuy" && isCashSale()) {
        m_prompts.Message(u"Money is not enough!"_s);
        return;
    }
    if (!NumberAndCloseInvoice()) return;
    ReceiptAndDrawer();
    ShowInvoiceHeader();
    m_view.focus = Focus::NewInv;
}

bool InvoiceLogic::NumberAndCloseInvoice() {
    const double paid = FirstTender + SecondTender;
    if (!isCashSale() && cents(InvoiceTotal) >= cents(paid))
        m_view.change.clear();
    else
        m_view.change = u"Change "_s + FormatMoney(paid - InvoiceTotal);

    const QString status = invClose();
    if (status == u"Close" || status == u"LaybC" || status == u"LaybO") return true;

    Dataset& inv = m_data.InvoiceTable;
    try {
        inv.Edit();
        // A quote printed earlier keeps the number it was given then.
        if (inv.Integer(u"InvNo"_s) == 0) inv.SetValue(u"InvNo"_s, NextSalesNumber(m_data));
        inv.SetValue(u"InvClose"_s, u"Close"_s);
        inv.SetValue(u"InvTotal"_s, InvoiceTotal);
        inv.SetValue(u"AmmTendered"_s, FirstTender);
        inv.SetValue(u"Premium"_s, SecondTender);
        inv.SetValue(u"InvoiceType"_s, TenderCode);
    } catch (const DatabaseError& e) {
        m_prompts.Message(e.message());
        return false;
    }
    // The sale is closed and taken off stock together or not at all.
    try {
        Transaction work(m_data.Connection.Name());
        inv.Post();
        TakeOffStock(m_data);
        work.Commit();
    } catch (const DatabaseError& e) {
        m_prompts.Message(e.message());
        // A failed store leaves the invoice in edit; a failure after it was
        // stored was rolled back, so show the invoice as it is stored.
        if (!inv.Editing()) inv.RefreshRecord();
        return false;
    }
    inv.RefreshRecord();
    m_coloursLoaded = false;
    return true;
}

void InvoiceLogic::LayBuy() {
    if (invClose() == u"Close") {
        m_prompts.Message(u"Invoice already closed!"_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to convert to a lay buy account"_s)) return;
    if (!PostInvoiceItem()) return;
    if (lineCount() == 0) {
        m_prompts.Message(u"Add Products First!"_s);
        return;
    }
    m_view.focus = Focus::NewInv;
    m_windows.OpenLayBuy();
}

// ------------------------------------------------------------ the database

int NextSalesNumber(TDataForm2& data) {
    Dataset& q = data.Query2;
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"SELECT MAX(InvNo) as MaxNo FROM invoice_db"_s);
    q.SqlAdd(u"where InvClose = \"Close\" or InvClose = \"LaybC\" or InvClose = \"LaybO\""_s);
    q.Open();
    const qlonglong highest = q.Value(u"MaxNo"_s).toLongLong();
    q.Close();
    // The counter catches up with the highest stored number and moves on in
    // one statement, so two tills closing at once get different numbers.
    for (int attempt = 0; attempt < 2; ++attempt) {
        q.SqlClear();
        q.SqlAdd(u"update global_db"_s);
        q.SqlAdd(u"set InvNo = LAST_INSERT_ID(GREATEST(IFNULL(InvNo, 0), "_s + SqlNumber(highest) +
                 u") + 1)"_s);
        q.SqlAdd(u"order by Nr limit 1"_s);
        q.ExecSql();
        if (q.RowsAffected() > 0) break;
        // No counter row yet: start it at the next number.
        q.SqlClear();
        q.SqlAdd(u"insert ignore into global_db (Nr, InvNo, PurchaseInvNo)"_s);
        q.SqlAdd(u"values (1, 0, 0)"_s);
        q.ExecSql();
    }
    const int number = q.LastInsertId().toInt();
    if (number <= 0) throw DatabaseError(u"global_db: no sales number could be taken"_s);
    if (data.GlobalTable.Active()) data.GlobalTable.Refresh();
    return number;
}

void TakeOffStock(TDataForm2& data) {
    const Dataset& lines = data.InvoiceItemTable;
    Dataset& q = data.Query2;
    QList<qlonglong> items;
    for (int row = 0; row < lines.RecordCount(); ++row) {
        const qlonglong stockNo = lines.ValueAt(row, u"StockNo"_s).toLongLong();
        q.Close();
        q.SqlClear();
        q.SqlAdd(u"update stock_db"_s);
        q.SqlAdd(u"set Qty = Qty - "_s + SqlNumber(lines.ValueAt(row, u"Qty"_s).toDouble()));
        q.SqlAdd(u"where Nr = "_s + SqlNumber(stockNo));
        q.SqlAdd(u"and NonStockItem = \"False\""_s);
        q.ExecSql();
        items.append(stockNo);
    }
    // The stock view shows the new quantities without reading every item again.
    data.StockTable.RefreshRecords(items);
}

} // namespace zelko
