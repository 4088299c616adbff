#pragma once
// TLayBuyForm ("Lay Buy"): a thin widget over LayBuyLogic, opened by the
// sale window (mode "POS", over its open sale) or the main window ("MAIN").

#include "laybuy/LayBuyLogic.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zelko {

class DatasetGrid;
class FieldBinder;
class InvoiceLogic;
class Prompts;
class TDataForm2;

class TLayBuyForm : public QDialog, private LayBuyWindows {
    Q_OBJECT
public:
    // sale: the sale window's logic in mode "POS"; null in mode "MAIN".
    TLayBuyForm(TDataForm2& data, Prompts& prompts, InvoiceLogic* sale, QWidget* parent = nullptr);

    LayBuyLogic& logic() { return m_logic; }
    void OpenPos(double saleTotal);
    void OpenMain();
    void ApplyView();

    QTabWidget* Tabs = nullptr;
    DatasetGrid* ListGrid = nullptr;
    DatasetGrid* ItemsGrid = nullptr;
    DatasetGrid* PaymentsGrid = nullptr;
    QLineEdit* TermEdit = nullptr;
    QLineEdit* DepositEdit = nullptr;
    QComboBox* SetupTypeBox = nullptr;
    QLabel* SetupPremiumLabel = nullptr;
    QPushButton* AcceptButton = nullptr;
    QLineEdit* AmountEdit = nullptr;
    QDateEdit* PaymentDateEdit = nullptr;
    QComboBox* PaymentTypeBox = nullptr;
    QLineEdit* SearchEdit = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInvoiceDate();
    // LayBuyWindows
    void OpenDrawer() override;
    void PrintSale(const QString& printKind) override;
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;

    QWidget* buildListTab();
    QWidget* buildItemsTab();
    QWidget* buildPaymentsTab();
    QWidget* buildSetupTab();
    // The customer fields of a tab, bound to the lay-buy.
    QWidget* buildDetails(bool setup);
    void readFields();
    void act(const std::function<void()>& action);

    TDataForm2& m_data;
    Prompts& m_prompts;
    InvoiceLogic* m_sale;
    LayBuyLogic m_logic;
    std::vector<FieldBinder*> m_details;
    std::vector<QDateEdit*> m_invoiceDates;
    QLabel* m_total = nullptr;
    QLabel* m_paid = nullptr;
    QLabel* m_owing = nullptr;
    QLabel* m_cancelled = nullptr;
    QLabel* m_setupTotal = nullptr;
    std::vector<QLineEdit*> m_aging;
};

} // namespace zelko
