#pragma once
// TBarcodePrintingForm ("Barcode Printing"): a thin widget over
// BarcodePrintingLogic; also the labels' output for the stock window.

#include "stock/BarcodePrinting.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zelko {

// Labels through the output choice, the printer preselected.
class LabelOutput : public LabelWindows {
public:
    LabelOutput(QWidget* parent, Prompts& prompts) : m_parent(parent), m_prompts(prompts) {}
    void PrintLabels(const QString& title, PagedReport& labels, int copies) override;

private:
    QWidget* m_parent;
    Prompts& m_prompts;
};

class TBarcodePrintingForm : public QDialog {
    Q_OBJECT
public:
    TBarcodePrintingForm(TDataForm2& data, Prompts& prompts, const QString& mode, QWidget* parent = nullptr);
    BarcodePrintingLogic& logic() { return m_logic; }

    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    QCheckBox* RangeCheck = nullptr;
    QSpinBox* LimitEdit = nullptr;
    QCheckBox* SheetCheck = nullptr;   // "Sheet (A4)"
    QSpinBox* StartAtEdit = nullptr;   // "Start at label:"
    QCheckBox* ChangedCheck = nullptr; // "Changed since" (the stock list)
    QDateEdit* ChangedSinceEdit = nullptr;
    QPushButton* PrintButton = nullptr;

private:
    Prompts& m_prompts;
    LabelOutput m_output;
    BarcodePrintingLogic m_logic;
};

} // namespace zelko
