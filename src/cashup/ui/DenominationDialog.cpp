/*
 * Builds one whole-number edit per denomination and a running total. Counts returns the typed
 * texts in denomination order for the caller to pass on. The total is recomputed through
 * CountTotal on every change to any edit.
 */
#include "cashup/ui/DenominationDialog.h"

#include "core/Helpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

TDenominationDialog::TDenominationDialog(std::vector<Denomination> denominations, QWidget* parent)
    : QDialog(parent), m_denominations(std::move(denominations)) {
    setObjectName(u"DenominationDialog"_s);
    setWindowTitle(u"Count the Cash"_s);
    auto* form = new QFormLayout;
    for (const Denomination& d : m_denominations) {
        auto* edit = new QLineEdit;
        edit->setObjectName(u"Count "_s + d.label);
        edit->setAccessibleName(d.label);
        // Counts are whole numbers from 0 to 1,000,000; an edit may still be left empty.
        edit->setValidator(new QIntValidator(0, 1000000, edit));
        connect(edit, &QLineEdit::textChanged, this, &TDenominationDialog::showTotal);
        form->addRow(d.label, edit);
        CountEdits.push_back(edit);
    }
    m_total = new QLabel;
    m_total->setObjectName(u"TotalLabel"_s);
    form->addRow(u"Total:"_s, m_total);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Fills the total label before anything is typed.
    showTotal();
    if (!CountEdits.empty()) CountEdits.front()->setFocus(); // from the largest note down
}

QStringList TDenominationDialog::Counts() const {
    QStringList counts;
    for (const QLineEdit* e : CountEdits) counts.append(e->text());
    return counts;
}

void TDenominationDialog::showTotal() {
    // CountTotal's result is divided by 100 for FormatMoney, e.g. 12345 shows as 123.45; an empty
    // result leaves the label blank.
    const std::optional<qint64> total = CountTotal(m_denominations, Counts(), nullptr);
    m_total->setText(total ? FormatMoney(double(*total) / 100.0) : QString());
}

} // namespace zelko
