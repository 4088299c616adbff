#pragma once
// TStockSearchForm: the keyboard stock search, a thin widget over StockSearchLogic.

#include "stock/StockSearchLogic.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelko {

class DatasetGrid;
class TDataForm2;

class TStockSearchForm : public QDialog {
    Q_OBJECT
public:
    TStockSearchForm(TDataForm2& data, StockSearchOpener* opener = nullptr, QWidget* parent = nullptr);

    StockSearchLogic& logic() { return m_logic; }
    // Sets the mode and shows the window modally.
    int Run(const QString& mode);

    // The stock column the transfer window reads, and its search calls.
    QString SearchField() const { return StockSearchLogic::SearchField(); }
    void SearchDescription();
    void SearchBarcode();

    DatasetGrid* Grid = nullptr;
    QLineEdit* DescEdit = nullptr;
    QLineEdit* BarcodeEdit = nullptr;
    QLineEdit* ExtraEdit = nullptr;
    QLabel* LayBuyLabel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void functionKey(int key);
    void first(StockSearchLogic::Kind kind);
    void next(StockSearchLogic::Kind kind);
    void handOver(bool viaEnter);
    QLineEdit* editFor(StockSearchLogic::Kind kind) const;
    void searching(const std::function<void()>& search);

    TDataForm2& m_data;
    StockSearchLogic m_logic;
};

} // namespace zelko
