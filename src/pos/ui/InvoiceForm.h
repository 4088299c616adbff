/*
 * A point-of-sale invoice dialog that owns an InvoiceLogic and lays out its widgets, with public
 * pointers to them so callers and tests can reach the fields directly. It privately implements
 * InvoiceWindows and StockSearchOpener, opening the dialogs and print jobs those interfaces ask
 * for. It opens the windows of other subsystems through the TillWindows it is given. Open() must
 * run before exec(). Each window action is meant to go through act(), and m_acting records that
 * one is running.
 */
#pragma once
// TInvoiceForm ("Point of Sale"): a thin widget over InvoiceLogic.

#include "pos/InvoiceLogic.h"
#include "pos/ui/TillWindows.h"
#include "stock/StockSearchLogic.h"

#include <QDialog>
#include <functional>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QToolBar;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace zelko {

class DatasetGrid;
class FieldBinder;
class PageWriter;
class Prompts;
class TDataForm2;
class TStockSearchForm;

// Private inheritance means code outside this class cannot convert a TInvoiceForm to
// InvoiceWindows or StockSearchOpener; only the form itself can hand out those interfaces.
class TInvoiceForm : public QDialog, private InvoiceWindows, private StockSearchOpener {
    Q_OBJECT
public:
    // data, prompts and tillWindows are kept as references, so each must outlive the form.
    TInvoiceForm(TDataForm2& data, Prompts& prompts, TillWindows& tillWindows, QWidget* parent = nullptr);
    ~TInvoiceForm() override;

    // m_logic is a by-value member, so this reference is valid only while the form exists.
    InvoiceLogic& logic() { return m_logic; }
    // Fills the window; done by the opener before exec().
    void Open();
    void ApplyView();

    // Tests answer the price dialog; the program shows PriceChooseFrm.
    std::function<double(double, double)> chooseSalesPrice;

    QPushButton* NewInvButton = nullptr;
    QLineEdit* BarcodeEdit = nullptr;
    DatasetGrid* Grid = nullptr;
    // The four tender boxes sit in a fixed order, so an index into this array always picks the
    // same kind of payment.
    QLineEdit* TenderEdit[4] = {}; // CashEdit, ChequesEdit, CreditCardEdit, OtherEdit
    QLabel* OtherLabel = nullptr;
    QPushButton* CloseInvButton = nullptr; // Button1
    QPushButton* LayBuyButton = nullptr;   // JvBitBtn1
    QGroupBox* DetailBox = nullptr;
    QLineEdit* NameEdit = nullptr;
    QGroupBox* AdditionsBox = nullptr;
    QLineEdit* AdditionsNameEdit = nullptr;
    QDateEdit* DatePicker = nullptr;
    QLabel* TotalLabel = nullptr;
    QLabel* VatLabel = nullptr;
    QLabel* ChangeLabel = nullptr;
    QLabel* DescDisp = nullptr;
    QLabel* InvoiceNoLabel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* ServerLabel = nullptr; // "Online", or red "Offline: sales are kept on this till"
    // "Search for Invoice" and the supervisor's "Password" box.
    QGroupBox* SearchBox = nullptr;
    QLineEdit* SearchInvNoEdit = nullptr;
    QLineEdit* SearchBranchEdit = nullptr;
    QGroupBox* PasswordBox = nullptr;
    QLineEdit* SuUserNameEdit = nullptr;
    QLineEdit* SuPasswordEdit = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // InvoiceWindows
    void OpenStockSearch() override;
    double ChooseSalesPrice(double price1, double price2) override;
    bool ChooseAccount(AccountSearch& search) override;
    void OpenBarcodeLabels() override;
    void OpenLayBuy() override;
    qint64 ChooseCachedItem(const std::function<std::vector<CachedItem>(const QString&)>& search) override;
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;
    // StockSearchOpener
    void InsertProduct() override;
    QString BarcodeText() const override;
    void FocusBarcode() override;

    QMenuBar* buildMenus();
    QToolBar* buildToolbar();
    void buildDetailBox();
    QGroupBox* buildPrices();
    QGroupBox* buildTenderBox();
    QGroupBox* buildItems();
    void buildAdditions();
    void buildSearchAndPassword();
    void buildKeys();
    void act(const std::function<void()>& action);
    void serverTick();
    void showServerState();
    void readFields();
    int tenderOf(QObject* watched) const;

    TDataForm2& m_data;
    Prompts& m_prompts;
    TillWindows& m_tillWindows;
    // Constructed after the three references above because members are initialised in declaration
    // order.
    InvoiceLogic m_logic;
    FieldBinder* m_binder = nullptr;
    TStockSearchForm* m_search = nullptr;
    QMetaObject::Connection m_focusWatch;
    bool m_acting = false; // an action runs (its message box may be open)
};

} // namespace zelko
