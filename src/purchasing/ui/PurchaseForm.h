/*
 * Declares two dialogs that keep a TDataForm2 and a Prompts by reference, so both must outlive the
 * form. TGrnForm takes a GRN number and a DatasetGrid and overrides done. TPurchaseForm owns a
 * PurchaseLogic and a SheetImport. It spreads its widgets over details, items and import page
 * methods. It answers the hooks of its private PurchaseWindows and StockSearchOpener bases.
 */
#pragma once
// TPurchaseForm ("Purchase") and TGrnForm ("Goods Received Notice"): thin
// widgets over PurchaseLogic and the GRN line view.

#include "purchasing/PurchaseLogic.h"
#include "purchasing/SheetImport.h"
#include "stock/StockSearchLogic.h"

#include <QDialog>

// Forward declarations are enough because the header holds these widgets only by pointer.
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zelko {

class DatasetGrid;
class ProgressWindow;
class FieldBinder;

class TGrnForm : public QDialog {
    Q_OBJECT
public:
    TGrnForm(TDataForm2& data, Prompts& prompts, qlonglong grn, QWidget* parent = nullptr);
    ~TGrnForm() override;
    void done(int result) override;
    DatasetGrid* Grid = nullptr;

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
};

// The bases are private, so the hook overrides below can only be reached through a PurchaseWindows
// or StockSearchOpener reference, and only the form's own code can form one from this class.
class TPurchaseForm : public QDialog, private PurchaseWindows, private StockSearchOpener {
    Q_OBJECT
public:
    TPurchaseForm(TDataForm2& data, Prompts& prompts, const QString& mode, QWidget* parent = nullptr);
    ~TPurchaseForm() override;
    PurchaseLogic& logic() { return m_logic; }
    void Open();
    void ApplyView();

    // The public widget pointers start null, and code that reaches them before the widgets exist
    // must check them.
    QTabWidget* Pages = nullptr;
    DatasetGrid* DocumentGrid = nullptr;
    DatasetGrid* LineGrid = nullptr;
    QLineEdit* NameEdit = nullptr;
    QDateEdit* DateEdit = nullptr;
    QPushButton *CreateButton = nullptr, *EditButton = nullptr, *SaveButton = nullptr, *PrintButton = nullptr,
                *CloseDocButton = nullptr, *GrnButton = nullptr, *ToInvoiceButton = nullptr,
                *ToOrderButton = nullptr, *TransferButton = nullptr, *InsertButton = nullptr,
                *FromStockButton = nullptr;
    QLabel *ExclLabel = nullptr, *InclLabel = nullptr;
    QPushButton* CreditorSearchButton = nullptr;
    QAction* ImportAction = nullptr;
    // "Import Stock Items"
    QLineEdit* FileEdit = nullptr;
    QPushButton *BrowseButton = nullptr, *ConnectButton = nullptr, *ImportItemsButton = nullptr;
    QComboBox* SheetBox = nullptr;
    QTableView* PreviewGrid = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenStockSearch() override;
    void OpenGrnQuantities() override;
    bool ChooseAccount(AccountSearch& search) override;
    int ChoosePeriod(const std::vector<BooksPeriod>& periods) override;
    // A line taken from the stock search: its cost is typed next.
    void PurchaseLineAdded() override;
    // The totals follow every stored line and every move, once the change
    // in hand is complete.
    void queueTotals();
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;
    void act(const std::function<void()>& action);
    QWidget* detailsPage();
    QWidget* itemsPage();
    QWidget* importPage();
    // The import page shows the sheet in hand.
    void showSheet();

    TDataForm2& m_data;
    Prompts& m_prompts;
    // m_logic is declared after m_data and m_prompts, so it is constructed after them and can be
    // given them in the initializer list.
    PurchaseLogic m_logic;
    ProgressWindow* m_progress = nullptr;
    SheetImport m_sheet;
    // This elaborated declaration also declares SheetModel in namespace zelko. Only a pointer is
    // held, so the full definition is needed only where it is used.
    class SheetModel* m_sheetModel = nullptr;
    FieldBinder* m_binder = nullptr;
    QList<QLineEdit*> m_header;
    QLineEdit* m_creditor = nullptr;
    QGroupBox* m_detailGroup = nullptr;
    QGroupBox* m_transferGroup = nullptr;
    QComboBox* m_branches = nullptr;
    bool m_totalsQueued = false;
};

} // namespace zelko
