/*
 * Builds the Cash In / Out dialog and the window-side drawer and printer that it hands to
 * CashDrawer. On OK, the kind, amount and reason go to CashDrawer::Record. ReceiptDrawer is the
 * object Record reaches to kick the drawer and to print through the output choice. The dialog
 * closes only once LastStored reports a stored movement; otherwise it stays open for another try.
 */
#include "cashup/ui/CashMovementDialog.h"

#include "core/DataForm2.h"
#include "core/UserAction.h"
#include "pos/Receipts.h"
#include "print/ui/PrintOutput.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

void ReceiptDrawer::OpenDrawer() {
    KickDrawer(*m_data.Settings);
}

void ReceiptDrawer::PrintPages(const QString& title,
                               const std::function<void(PageWriter&)>& render) {
    PrintWithOutputChoice(m_parent, m_prompts, title, render);
}

// m_drawer must exist before m_logic, which is given a reference to it; the header declares
// m_drawer first, so this initialiser order holds.
TCashMovementDialog::TCashMovementDialog(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_drawer(this, data, prompts),
      m_logic(data, prompts, m_drawer) {
    setObjectName(u"CashMovementDialog"_s);
    setWindowTitle(u"Cash In / Out"_s);
    KindBox = new QComboBox;
    KindBox->setObjectName(u"KindBox"_s);
    // Each item carries its CashMoveKind as int user data, so accept reads the kind back from
    // currentData rather than from the caption or the index.
    for (const CashMoveKind kind :
         {CashMoveKind::Float, CashMoveKind::PaidIn, CashMoveKind::PaidOut})
        KindBox->addItem(Caption(kind), int(kind));
    AmountEdit = new QLineEdit;
    AmountEdit->setObjectName(u"AmountEdit"_s);
    ReasonEdit = new QLineEdit;
    ReasonEdit->setObjectName(u"ReasonEdit"_s);
    ReasonEdit->setMaxLength(60);
    auto* form = new QFormLayout;
    auto row = [form](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        // The screen-reader name is the caption without its mnemonic marker and colon, e.g.
        // "&Amount:" becomes "Amount".
        field->setAccessibleName(QString(caption).remove(u'&').remove(u':'));
        form->addRow(label, field);
    };
    row(u"&Kind:"_s, KindBox);
    row(u"&Amount:"_s, AmountEdit);
    row(u"&Reason:"_s, ReasonEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK goes to the overridden accept, which records first, rather than straight to
    // QDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &TCashMovementDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    KindBox->setFocus();
}

void TCashMovementDialog::accept() {
    const auto kind = CashMoveKind(KindBox->currentData().toInt());
    // Record runs under RunAction with the prompts; whether anything was stored is read afterwards
    // from LastStored, not from this call.
    RunAction(m_prompts, [&] { m_logic.Record(kind, AmountEdit->text(), ReasonEdit->text()); });
    // Stored, even when the drawer or the printer failed after it (shown):
    // the movement stands and the dialog closes, so it is not typed twice.
    if (m_logic.LastStored() != 0) {
        QDialog::accept();
        return;
    }
    // Nothing was stored, so the amount is selected and can be retyped at once.
    AmountEdit->setFocus();
    AmountEdit->selectAll();
}

} // namespace zelko
