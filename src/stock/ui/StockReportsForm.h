/*
 * Declares the Stock Reports dialog. Its option controls are public, and it inherits
 * StockReportsLogic::Windows privately, so the preview callback is reachable only from the form
 * itself, which hands itself to the logic it owns.
 */
#pragma once
// TStockReportsForm ("Stock Reports"): a thin widget over StockReportsLogic.

#include "stock/StockReports.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace zelko {

class TStockReportsForm : public QDialog, private StockReportsLogic::Windows {
    Q_OBJECT
public:
    TStockReportsForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);
    StockReportsLogic& logic() { return m_logic; }
    void Open();

    QCheckBox* LocalCheck = nullptr;
    QComboBox* BranchBox = nullptr;
    QCheckBox* ExcludeZeroCheck = nullptr;
    QDateEdit* FromDate = nullptr;
    QDateEdit* ToDate = nullptr;

private:
    void Preview(const QString& title, PagedReport& report) override;
    void act(const std::function<void()>& action);
    Prompts& m_prompts;
    StockReportsLogic m_logic;
};

} // namespace zelko
