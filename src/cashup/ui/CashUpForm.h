/*
 * Declares the cash-up dialog, which inherits CashUpWindows privately, so only the class itself
 * can convert to it; it does so when it hands itself to its CashUpLogic. The public widget
 * pointers and the accessors to the logic and end-of-shift objects let other code drive the
 * window. Member order matters, because m_logic and m_shift are built from members declared before
 * them.
 */
#pragma once
// TCashUpForm ("Cash Up / End of Shift"): a thin widget over CashUpLogic.

#include "cashup/CashUpLogic.h"
#include "cashup/EndOfShift.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelko {

class FieldBinder;
class ProgressWindow;

class TCashUpForm : public QDialog, private CashUpWindows {
    Q_OBJECT
public:
    TCashUpForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);

    CashUpLogic& logic() { return m_logic; }
    EndOfShift& endOfShift() { return m_shift; }
    void Open();
    void ApplyView();

    QComboBox* UserBox = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* AcceptButton = nullptr;
    QGroupBox* RealGroup = nullptr;
    QGroupBox* CountGroup = nullptr;
    // Indexed by CashUpLogic::Tender as an int, 0 to kTenders minus 1; index 0 is the cash, which
    // also gets the Count button.
    QLineEdit* CountEdit[CashUpLogic::kTenders] = {};
    // "End of Shift to Ledgermate"
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* JvBitBtn1 = nullptr; // "Send Purchase Inv to LM"
    QCheckBox* EnableEndofShiftDate = nullptr;
    QDateEdit* EndOfShiftDate = nullptr;
    QCheckBox* RangeCheck = nullptr;
    QDateEdit* RangeBegin = nullptr;
    QDateEdit* RangeEnd = nullptr;

protected:
    void reject() override;

private:
    void OpenDrawer() override;
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;
    void act(const std::function<void()>& action);
    QWidget* endOfShiftGroup();

    TDataForm2& m_data;
    Prompts& m_prompts;
    CashUpLogic m_logic;
    ProgressWindow* m_progressWindow;
    // Declared after m_progressWindow, because it is built with it.
    EndOfShift m_shift;
    FieldBinder* m_binder = nullptr;
    QWidget* m_diffs = nullptr;
    QLabel* m_diffLabels[CashUpLogic::kTenders] = {};
    // The real and counted captions of tender 3, retitled by ApplyView.
    QLabel* m_otherCaptions[2] = {};
};

} // namespace zelko
