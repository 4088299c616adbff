#pragma once
// "Purchase" (TPurchaseForm): requisitions, orders, purchase invoices and
// goods received notes in the shared document and purchase line views; the
// widget shows View and forwards the user's actions here. The operations
// that change documents and stock are those of PurchaseDocuments, each one
// transaction.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zelko {

class AccountSearch;
struct BooksPeriod;
class PageWriter;
class SheetImport;
class Prompts;
class TDataForm2;

class PurchaseWindows {
public:
    virtual ~PurchaseWindows() = default;
    virtual void OpenStockSearch() = 0;   // "Insert From Stock", mode "Purchases"
    virtual void OpenGrnQuantities() = 0; // TGrnForm
    virtual void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) = 0;
    // The account search over the books' creditors; true when one was chosen.
    virtual bool ChooseAccount(AccountSearch& search) = 0;
    // TPeriodForm over the books' periods: the row current when it closed.
    virtual int ChoosePeriod(const std::vector<BooksPeriod>& periods) = 0;
};

class PurchaseLogic {
public:
    struct Button {
        QString caption;
        bool visible = true, enabled = true;
    };
    struct View {
        QString caption;        // the status of the current document
        QString detailsCaption; // "Purchase Inv Details", …
        Button create, edit, save, close, print;
        bool creditorSearchVisible = false, creditorEnabled = false;
        bool booksThere = false; // the books' directory exists: the creditor search may be used
        bool grnQtyVisible = false, conversionsVisible = false, importPageVisible = false,
             transferVisible = false;
        bool linesEditable = true, price2Visible = true;
        bool headerLocked = true;
        QString totalExcl, totalIncl; // "R 27.00"
        QStringList branches;         // the transfer's drop-down
        std::vector<int> branchNrs;
    };

    // mode: "" (requisitions at a branch, purchase invoices at head office),
    // "GRN", "orders" or "hqrecq".
    PurchaseLogic(TDataForm2& data, Prompts& prompts, PurchaseWindows& windows, const QString& mode);
    View& view() { return m_view; }
    const QString& Mode() const { return m_mode; }
    bool Branch() const { return m_branch; }

    void Open();
    void ApplyMode();
    void ShowTotalsAndStatus();
    void Create();
    void Edit();
    void Save();
    // The close button: its question, then the close of the kind.
    void CloseDocument();
    // File / "Delete selected Purchase Inv".
    void DeleteDocument();
    // Lines: typed, from the stock search, deleted, undone.
    void InsertLine();
    void InsertFromStock();
    void DeleteLine();
    void UndoLine();
    // The Items page is shown: its grid editable or not by the state.
    void ItemsShown();
    void InputGrnQuantities();
    void ConvertToInvoice();
    void ConvertToOrder();
    void CreateTransfer(int branchIndex);
    void Print();
    // "Search for LM Creditor": the chosen creditor's name, details and code
    // stored on the document.
    void CreditorSearch();
    // Import / "Purchase invoices from Ledgermate".
    void ImportFromBooks();
    // "Import Items" of the "Import Stock Items" page: the sheet's rows as
    // lines of the current document; the lines made.
    int ImportFromSheet(SheetImport& sheet);
    // True when the window may close (an unsaved header is given up on Yes).
    bool CloseQuery();
    void CloseWindow();

private:
    QString state() const;
    qlonglong current() const;
    bool refuseAdding();
    void reopen(qlonglong nr);

    TDataForm2& m_data;
    Prompts& m_prompts;
    PurchaseWindows& m_windows;
    QString m_mode;
    bool m_branch;
    View m_view;
};

} // namespace zelko
