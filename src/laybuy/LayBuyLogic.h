#pragma once
// "Lay Buy": a sale becomes a lay-buy at the till (mode "POS": the set-up
// tab, "Calculate Premium", "Accept"), and the main window manages them all
// (mode "MAIN": the list, sorting and searching, customer details, items
// and aging, payments and the statement). The widget TLayBuyForm shows View
// and forwards the user's actions here.
//
// The lay-buys are invoice_db rows ("LaybO" while money is owed, "LaybC"
// once paid up, "LaybX" once cancelled) in the shared InvoiceTable, with their lines in
// InvoiceItemTable and their deposit and payments (trans_db) in TransQuery.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace zelko {

class TDataForm2;
class DbConnection;
class PageWriter;
class Prompts;

// What was paid on the lay-buy of this number and branch (its deposit and
// payments), in cents.
qint64 PaidOnLayBuyCents(DbConnection& connection, const QVariant& invNo, const QVariant& branchNo);

// What the lay-buy window does through the sale window and the till's devices.
class LayBuyWindows {
public:
    virtual ~LayBuyWindows() = default;
    virtual void OpenDrawer() = 0;
    // Prints the current invoice through the sale window's printing with
    // this print kind: "Other" (the receipt of a new lay-buy) or "LayBuy"
    // (the statement, its payments from TransQuery).
    virtual void PrintSale(const QString& printKind) = 0;
    // Pages through the printer driver: a payment's or cancellation's
    // receipt when the receipt output is a driver.
    virtual void PrintPages(const QString& title,
                            const std::function<void(PageWriter&)>& render) = 0;
};

class LayBuyLogic {
public:
    enum class Mode { Pos, Main };
    enum class Search { InvNo, Name, Ref };
    static const QStringList kPaymentTypes; // "Cash", "CreditCard", "Cheque", "Other"
    // The list's sortable columns, in grid order.
    static const QStringList kSortFields;

    struct View {
        // "Initial Lay Buy Setup" (mode "POS")
        QString setupTotal;     // after "Lay Buy Inv Total: R"
        QString term;           // "Term (Months):", typed
        QString deposit;        // "Deposit:", typed
        QString setupPremium;   // "Premium:" after "Calculate Premium"
        // "Transactions / Payments"
        QString total, paid, owing; // 2 decimals
        // A cancelled lay-buy: when, what was refunded and the fee kept.
        QString cancelled;
        QString amountToPay;    // "Premium:" box, typed
        QDate paymentDate;
        QString paymentType;    // chosen in either list
        // the customer fields may be typed into (and the invoice date picked)
        bool detailsEditable = false;
        bool setupVisible = false;
        bool closeWindow = false;
    };

    LayBuyLogic(TDataForm2& data, Prompts& prompts, LayBuyWindows& windows);

    View& view() { return m_view; }
    const QString& Order() const { return m_order; }

    // The sale window's open sale (the current InvoiceTable row) of this total.
    void OpenPos(double saleTotal);
    // Every lay-buy, by number.
    void OpenMain();

    // Leaving a payment-type list marks the choice as made.
    void ChoosePaymentType(const QString& type);
    void CalculatePremium();
    // "Accept": the sale becomes a lay-buy with its deposit, in one transaction.
    void Accept();
    // Payments, paid, owing and the amount to pay of the current lay-buy.
    void Refresh();
    // "Do Payment" of view().amountToPay on view().paymentDate.
    void DoPayment();
    void PrintStatement();
    // "Cancel Lay Buy" (a manager): what was paid, less the cancellation fee
    // of Setup ([LayBuySetup] CancelFee, 0.00 by default), is refunded in the
    // payment type chosen as a negative "Refund" payment; the lay-buy becomes
    // "LaybX" with its lines and payments kept, and its goods stay in stock.
    void CancelLayBuy();

    void SortByColumn(int column); // 0..6
    void SearchFor(Search kind, const QString& text);
    void EditDetails();
    void SaveDetails();
    // A date picked for the invoice; the empty date changes nothing.
    void SetInvoiceDate(const QDate& date);
    void Close();

private:
    // Typed amounts and terms, checked before anything is written; a
    // refusal is shown and nothing returned.
    std::optional<qint64> typedCents(const QString& text, const QString& what);
    std::optional<int> typedTerm();
    void loadList();
    qint64 paidCents();
    // A receipt on the receipt printer (none when no receipt output is set).
    void printReceipt(const QString& title, const QStringList& lines);
    QStringList receiptHead(const QString& title) const;

    TDataForm2& m_data;
    Prompts& m_prompts;
    LayBuyWindows& m_windows;
    View m_view;
    Mode m_mode = Mode::Main;
    QString m_order = QStringLiteral("InvNo");
    QVariant m_saleNr;      // mode "POS": the sale handed over (its Nr)
    qint64 m_saleTotal = 0; // cents, mode "POS"
    bool m_typeChosen = false;
};

} // namespace zelko
