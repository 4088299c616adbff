#pragma once
// "Point of Sale": ring up a sale on the shared InvoiceTable and its lines,
// take the tender and close it with the next number of the sales sequence.
// The widget TInvoiceForm copies the field texts into View before an action
// and shows View afterwards; everything the cashier can do is a method here.

#include "core/InvStatus.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zelko {

class Dataset;
class DbConnection;
class OfflineTill;
class TDataForm2;
class PageWriter;
class Prompts;
struct CachedItem;
struct SaleDoc;
struct StockItem;

// Windows and dialogs the sale window opens.
class AccountSearch;

class InvoiceWindows {
public:
    virtual ~InvoiceWindows() = default;
    virtual void OpenStockSearch() = 0; // mode "Invoice"
    // "Choose Sales Price": the price of the button pressed, 0 when the
    // dialog is closed without a choice.
    virtual double ChooseSalesPrice(double price1, double price2) = 0;
    // The debtor of the invoice: the account pick-list over the debtors of
    // the books; true when one was chosen (the search's current account).
    virtual bool ChooseAccount(AccountSearch& search) = 0;
    virtual void OpenBarcodeLabels() = 0; // labels of the invoice's lines
    virtual void OpenLayBuy() = 0;        // hand the open sale to the lay-buy window
    // "Stock Search" while the server is away, over the items as the till
    // last saw them: `search` gives those whose description starts with the
    // text typed. The Nr of the item chosen, 0 when none was.
    virtual qint64 ChooseCachedItem(const std::function<std::vector<CachedItem>(const QString&)>& search) = 0;
    // Pages through the printer driver: the output choice, a preview, the
    // printer; render draws them.
    virtual void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) = 0;
};

enum class Tender { Cash, Cheques, CreditCard, Other };

class InvoiceLogic {
public:
    enum class Focus {
        None, Barcode, BarcodeSelectAll, NewInv, Grid, Name, AdditionsName,
        Cash, Cheques, CreditCard, Other, SearchInvNo, SuUserName
    };

    struct View {
        QString caption = QStringLiteral("Point of Sale");
        QString invoiceNo;  // "<BranchNo>/<InvNo>" after "Invoice No:"
        QString status;     // "Inv Status:" and the invoice's InvClose
        QString total, vat, change, descDisp;
        bool vatVisible = true;
        QString tender[4]; // field texts, indexed by Tender
        QString otherCaption = QStringLiteral("Other");
        QString commentTitle = QStringLiteral("Comment");
        QString barcode; // text of "Barcode: (F1)"
        bool displaysOn = true;
        bool headerReadOnly = true;
        bool detailVisible = false;
        bool additionsVisible = false;
        bool layBuyVisible = false;
        QDate pickerDate;
        bool pickerEnabled = false;
        // Lines grid: read-only as a whole, and its two guarded columns.
        bool gridReadOnly = false;
        bool priceEditable = false;
        bool discountEditable = false;
        bool gridToPriceLastLine = false; // move to the price column, last line
        Focus focus = Focus::None;        // where the cursor goes after the action
        // "Search for Invoice" box: "Inv No." and "Branch No:".
        bool searchVisible = false;
        QString searchInvNo, searchBranchNo;
        // "Password" box of the supervisor login: "UserName:" and "Password:".
        bool passwordVisible = false;
        QString suUserName, suPassword;
        // The status bar's word on the server: "Online", the sales waiting
        // for it, or (red) "Offline: sales are kept on this till".
        QString serverState;
        bool serverAway = false;
    };

    InvoiceLogic(TDataForm2& data, Prompts& prompts, InvoiceWindows& windows);
    ~InvoiceLogic();

    View& view() { return m_view; }
    TDataForm2& data() { return m_data; }

    // The sale under way, as the window and the receipts read it.
    double InvoiceTotal() const { return m_invoiceTotal; }
    double FirstTender() const { return m_firstTender; }
    double SecondTender() const { return m_secondTender; }
    // "Cash", "CreditCard", "Cheques", the other tender's caption, "Double"
    // while a split is typed, "Double<xy>" once resolved; empty before Enter.
    const QString& TenderCode() const { return m_tenderCode; }
    const QString& PrintKind() const { return m_printKind; }
    const QString& QuoteMode() const { return m_quoteMode; }
    bool SupervisorMode() const { return m_supervisor; }

    // "Options": "Enable Second Price", and "Show all Invoices" (the
    // invoice is stored and the list read again).
    void SetEnableSecondPrice(bool on) { m_enableSecondPrice = on; }
    void SetShowAllInvoices(bool on);
    // Set by "Su Login (F8)" and cleared by "Su Disable (F9)".
    void SetSupervisorMode(bool on) { m_supervisor = on; }

    // Every action throws DatabaseError when the database fails it; the
    // window reports it once (RunAction) and shows the view.

    // --- the window -------------------------------------------------------
    void Open();
    void OpenInvoiceList();
    void ShowInvoiceHeader();
    void ShowTotals();
    // Stores a line being edited; one the database refuses stays in edit to
    // be corrected or undone.
    void PostInvoiceItem();
    // Asks before closing over an unsaved invoice; true when the window may close.
    bool CloseQuery();
    void Close();

    // --- invoices -----------------------------------------------------------
    void NewInvoice();
    // Stores the invoice when it is being edited and re-reads it.
    void Save();
    void Undo();
    void EditInvoiceDetails();
    void ToggleDetail(); // "Invoice Detail (F12)"
    void AddProducts();
    void DatePicked(const QDate& date);
    void DebtorSearch();
    void BarcodeLabels();

    // --- lines ------------------------------------------------------------
    void BarcodeFocused(); // a new invoice is stored when the barcode field gains focus
    void BarcodeEnter();
    void InsertProduct(); // the current StockTable row as a new line
    void SearchStock();
    void GridEntered();
    void GridLeft();
    void GridEnter();
    void GridDelete();
    // Green text: the line sells more than the stock on hand (NegQty);
    // red text: below the minimum markup. Read once per invoice, not per paint.
    enum class LineColour { Normal, Red, Green };
    LineColour ColourOf(int row);

    // --- moving through the list, finding, deleting --------------------------
    void PreviousInvoice();
    void NextInvoice();
    void ToggleFindBox();  // "Find Invoice" on the toolbar
    void FindInvoice();    // the box's "Find Invoice" button
    void DeleteInvoice();  // the invoice, its lines and its lay-buy payments
    void ClearAllInvoices();
    void MarkNotShifted(); // "Mark Current Invoice as not end of Shifted"

    // --- supervisor ---------------------------------------------------------
    void ToggleSupervisorBox(); // "Su Login (F8)"
    void SupervisorLogin();     // confirming the "Password" box
    void SupervisorDisable();   // "Su Disable (F9)"

    // --- the server away -----------------------------------------------------
    // An action failed because the server cannot be reached: the till goes
    // on selling by itself (true), or it cannot (false: the failure is
    // reported as it is).
    bool GoOffline();
    bool Offline() const;
    // Every few seconds and at each action: the till comes back online when
    // the server answers again and no sale is under way, and the status bar
    // says how many sales still wait.
    void ServerTick();

    // --- keys ---------------------------------------------------------------
    // A function key pressed anywhere in the window (Qt::Key_F1 ...);
    // inGrid: the lines grid had the focus. True when the key was used.
    bool FunctionKey(int key, bool inGrid);

    // --- tender and closing -------------------------------------------------
    void CloseInvoice(); // "Close Invoice", F2: to the tender fields
    void TenderKeyDown(bool pageDownHeld);
    void TenderEntered(Tender field);
    void TenderLeft(Tender field);
    void TenderReturn(Tender field);
    void ResolveSplitTender();
    void CloseInv(); // "Close Inv" (Button1): the checks, then CloseSale
    void CloseSale();
    void PrintInvoice(); // "Print Invoice"
    // Numbers, closes and stores the sale and takes it off stock, all or
    // nothing; on failure the invoice is shown as it is stored.
    void NumberAndCloseInvoice();
    void LayBuy(); // "Lay Buy (F6)"

    // --- printing -----------------------------------------------------------
    // The sale as it prints now: the stored invoice with the till's values.
    SaleDoc Sale();
    // The receipt question, the drawer and the receipt after a sale closes.
    void ReceiptAndDrawer();
    // Pages through the printer driver: a quotation, the narrow receipt or the A4 page.
    void ReceiptPrinting();
    void PrintQuote(); // "Print Quote"
    // Prints the current invoice with this print kind through the driver
    // ("Other": a new lay-buy's receipt; "LayBuy": its statement).
    void PrintCurrentAs(const QString& printKind);

    // Minimum markup factor of Settings/MinimumMarkup (1 + m/100 for 1..199).
    static double MarkupFactor(int minimumMarkup);
    static QString TenderName(Tender field, const QString& otherCaption);

private:
    QString cashDebtor() const;
    bool isCashSale() const;
    QString statusText() const; // as stored (a new invoice: as set)
    InvStatus status() const;
    bool otherCaptionFits();
    bool canAddLines() const;
    int lineCount() const;
    std::optional<double> tenderValue(Tender field);
    double tenderAmount(Tender field) const; // 0 when the text is no number
    void resetDisplays();
    void loadColours();
    void insertItem(const StockItem& item);
    void moveInList(bool forward);
    void showCurrent();
    void loadStockQty();
    std::optional<StockItem> findItem(const QString& column, const QString& code);
    bool saleUnderWay() const;
    bool refusedOffline(const QString& what);
    void openList();
    void showList(); // the list opened, its last sale shown when open
    void holdSale();
    void releaseSale();
    void comeBack();
    void closeOffline();
    void showServerState();

    TDataForm2& m_data;
    Prompts& m_prompts;
    InvoiceWindows& m_windows;
    View m_view;
    // The line colours' inputs, read once per change of the lines, not per paint.
    bool m_coloursLoaded = false;
    double m_colourFactor = 0; // minimum markup factor, 0 when none is set
    bool m_colourNegQty = false;
    QHash<int, double> m_stockQty; // stock Nr -> Qty

    double m_invoiceTotal = 0;
    double m_firstTender = 0, m_secondTender = 0;
    QString m_tenderCode;
    QString m_printKind;
    QString m_quoteMode;
    bool m_supervisor = false;
    QString m_invoiceUserFilter;
    bool m_enableSecondPrice = false;
    bool m_showAllInvoices = false;
    // Selling while the server is away; null when this till cannot (its
    // journal or item cache unusable: m_offlineProblem says why).
    std::unique_ptr<OfflineTill> m_till;
    QString m_offlineProblem;
};

// The sale's lines as the server sums them (each line's amount rounded to
// the cent before its discount when roundEachLine), summed exactly and
// rounded to the cent once: the total of a sale held on the till.
double HeldLinesTotal(const Dataset& lines, bool roundEachLine);

// Takes the lines of the invoice shown in InvoiceItemTable off stock, one
// "set Qty = Qty - <n>" per line (non-stock items unchanged; each item's
// LastSold becomes the sale's day), and refreshes those items in the stock
// view.
void TakeOffStock(TDataForm2& data);
// The sale shown in InvoiceTable has just closed (a till's sale, a lay-buy
// paid up), in the caller's transaction: its goods leave stock
// (TakeOffStock) and it keeps its summary (StoreSaleSummary) with the time
// by this computer's clock.
void StoreClosedSale(TDataForm2& data);
// What the owner's overview reads of the closed sale `nr` instead of its
// lines: the time it closed (null: not known), what its lines cost (each
// line's cost price times its quantity to the cent) and what its refund
// lines (below 0) gave back, less their discount, as the shift report
// counts them.
void StoreSaleSummary(DbConnection& connection, const QVariant& nr, const QVariant& closeTime);
// The next number of the sales sequence ("Close", "LaybC", "LaybO"): one more
// than the larger of global_db InvNo and the highest stored number, taken in
// one atomic update so two tills never get the same number.
int NextSalesNumber(TDataForm2& data);
int NextSalesNumber(DbConnection& connection); // the shared counter view not refreshed

} // namespace zelko
