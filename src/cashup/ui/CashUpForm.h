#pragma once
// TCashUpForm ("Cash Up / End of Shift"): a thin widget over CashUpLogic.

#include "cashup/CashUpLogic.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelko {

class FieldBinder;

class TCashUpForm : public QDialog, private CashUpWindows {
    Q_OBJECT
public:
    TCashUpForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);

    CashUpLogic& logic() { return m_logic; }
    void Open();
    void ApplyView();

    QComboBox* UserBox = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* AcceptButton = nullptr;
    QGroupBox* RealGroup = nullptr;
    QGroupBox* CountGroup = nullptr;
    QLineEdit* CountEdit[CashUpLogic::kTenders] = {};

protected:
    void reject() override;

private:
    void OpenDrawer() override;
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;
    void act(const std::function<void()>& action);

    TDataForm2& m_data;
    Prompts& m_prompts;
    CashUpLogic m_logic;
    FieldBinder* m_binder = nullptr;
    QWidget* m_diffs = nullptr;
    QLabel* m_diffLabels[CashUpLogic::kTenders] = {};
    QLabel* m_otherCaptions[2] = {};
    QPushButton* m_endOfShift[2] = {};
};

} // namespace zelko
