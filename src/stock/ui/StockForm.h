#pragma once
// TStockForm ("Stock Administration"): a thin widget over StockLogic.

#include "stock/StockLogic.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zelko {

class DatasetGrid;
class FieldBinder;
class Prompts;
class TDataForm2;

class TStockForm : public QDialog, private StockWindows {
    Q_OBJECT
public:
    TStockForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);

    StockLogic& logic() { return m_logic; }
    void ApplyView();

    DatasetGrid* Grid = nullptr;
    QLineEdit* DescriptionEdit = nullptr;
    QLineEdit* LMStockNoEdit = nullptr;
    QLabel* HQQtyCaption = nullptr;
    QLabel* HQQtyValue = nullptr;
    QPushButton* UpdateToLMButton = nullptr;
    QCheckBox* NonStockCheck = nullptr;

    // Fills the window with the stock view; done by the opener before exec().
    void Open();

protected:
    void reject() override;

private:
    // StockWindows
    void OpenStockSearch() override;
    void OpenFullBarcodeList() override;
    void OpenItemLabels(bool itemQty) override;
    void OpenImportStock() override;

    void act(const std::function<void()>& action);

    TDataForm2& m_data;
    Prompts& m_prompts;
    StockLogic m_logic;
    FieldBinder* m_binder = nullptr;
    QCheckBox* m_itemQty = nullptr;
};

} // namespace zelko
