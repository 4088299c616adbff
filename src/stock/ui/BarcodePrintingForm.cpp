/*
 * Builds the "Barcode Printing" dialog: a code range with its enabling box, a limit, an A4 sheet
 * option with a start label, and a "changed since" date. On Print the dialog copies every control
 * into BarcodePrintingLogic's view, then runs Print through RunAction. LabelOutput sends the
 * finished labels to PrintWithOutputChoice, with this dialog as parent.
 */
#include "stock/ui/BarcodePrintingForm.h"

#include "core/Helpers.h"
#include "core/UserAction.h"
#include "print/PageWriter.h"
#include "print/ui/PrintOutput.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

void LabelOutput::PrintLabels(const QString& title, PagedReport& labels, int copies) {
    PrintWithOutputChoice(m_parent, m_prompts, title, labels, copies);
}

// m_output is handed to m_logic, which prints through it.
TBarcodePrintingForm::TBarcodePrintingForm(TDataForm2& data, Prompts& prompts, const QString& mode, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_output(this, prompts), m_logic(data, prompts, m_output, mode) {
    setObjectName(u"BarcodePrintingForm"_s);
    setWindowTitle(u"Barcode Printing"_s);
    auto* range = new QGroupBox(u"Type Range and then check box to enable the Range"_s);
    auto* rangeForm = new QFormLayout(range);
    FromEdit = new QLineEdit;
    ToEdit = new QLineEdit;
    RangeCheck = new QCheckBox(u"&Enable Range"_s);
    rangeForm->addRow(u"&From:"_s, FromEdit);
    rangeForm->addRow(u"&To:"_s, ToEdit);
    rangeForm->addRow(RangeCheck);
    LimitEdit = new QSpinBox;
    // 0 asks for all barcodes.
    LimitEdit->setRange(0, 1000000);
    auto* limitForm = new QFormLayout;
    limitForm->addRow(u"&Limit Qty Barcodes (0 for all barcodes)"_s, LimitEdit);
    // A sheet of labels on an office printer, partly used sheets too.
    SheetCheck = new QCheckBox(u"&Sheet (A4)"_s);
    StartAtEdit = new QSpinBox;
    // The start label runs from 1 to 500. It stays disabled until Sheet is checked, and the
    // toggled connection keeps the two in step.
    StartAtEdit->setRange(1, 500);
    StartAtEdit->setEnabled(false);
    connect(SheetCheck, &QCheckBox::toggled, StartAtEdit, &QWidget::setEnabled);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(SheetCheck);
    sheetRow->addStretch();
    limitForm->addRow(sheetRow);
    limitForm->addRow(u"St&art at label:"_s, StartAtEdit);
    // Shelf labels after a price change: the stock list only.
    ChangedCheck = new QCheckBox(u"C&hanged since"_s);
    ChangedSinceEdit = new QDateEdit(QDate::currentDate());
    ChangedSinceEdit->setDisplayFormat(ShortDateFormat());
    ChangedSinceEdit->setCalendarPopup(true);
    ChangedSinceEdit->setEnabled(false);
    connect(ChangedCheck, &QCheckBox::toggled, ChangedSinceEdit, &QWidget::setEnabled);
    // The changed-since controls show only in "StockA" mode. Elsewhere the hidden box stays
    // unchecked, so changedSince is sent as false.
    ChangedCheck->setVisible(mode == u"StockA");
    ChangedSinceEdit->setVisible(mode == u"StockA");
    limitForm->addRow(ChangedCheck, ChangedSinceEdit);
    PrintButton = new QPushButton(u"&Print Barcodes"_s);
    auto* close = new QPushButton(u"Close"_s);
    // With autoDefault off, Enter in an edit does not press Print.
    for (QPushButton* b : {PrintButton, close}) b->setAutoDefault(false);
    // The controls are read only at the click, so the view always holds what is on screen when
    // Print runs.
    connect(PrintButton, &QPushButton::clicked, this, [this] {
        BarcodePrintingLogic::View& v = m_logic.view();
        v.from = FromEdit->text();
        v.to = ToEdit->text();
        v.range = RangeCheck->isChecked();
        v.limit = LimitEdit->value();
        v.sheet = SheetCheck->isChecked();
        v.startAt = StartAtEdit->value();
        v.changedSince = ChangedCheck->isChecked();
        v.since = ChangedSinceEdit->date();
        RunAction(m_prompts, [this] { m_logic.Print(); });
    });
    // Close only rejects the dialog; nothing is printed.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PrintButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(range);
    layout->addLayout(limitForm);
    layout->addLayout(buttons);
    FromEdit->setFocus();
}

} // namespace zelko
