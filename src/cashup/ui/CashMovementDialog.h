#pragma once
// "Cash In / Out": a float, paid-in or paid-out typed at the till. The
// dialog stays open on a refusal so the amount or reason can be mended;
// Enter records, Escape gives up. ReceiptDrawer is the drawer and receipt
// printer of a window.

#include "cashup/CashDrawer.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace zelko {

class ReceiptDrawer : public DrawerWindows {
public:
    ReceiptDrawer(QWidget* parent, TDataForm2& data, Prompts& prompts)
        : m_parent(parent), m_data(data), m_prompts(prompts) {}
    void OpenDrawer() override;
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;

private:
    QWidget* m_parent;
    TDataForm2& m_data;
    Prompts& m_prompts;
};

class TCashMovementDialog : public QDialog {
    Q_OBJECT
public:
    TCashMovementDialog(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);

    QComboBox* KindBox = nullptr;
    QLineEdit* AmountEdit = nullptr;
    QLineEdit* ReasonEdit = nullptr;

    void accept() override;

private:
    Prompts& m_prompts;
    ReceiptDrawer m_drawer;
    CashDrawer m_logic;
};

} // namespace zelko
