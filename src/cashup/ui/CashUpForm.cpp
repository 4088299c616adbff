/*
 * Lays out the cash-up window over CashUpLogic and EndOfShift, and is the CashUpWindows through
 * which the logic prints and kicks the drawer. Every button and edit runs its logic call through
 * act, which runs it under RunAction, puts the logic's user back into the user box and redraws
 * everything with ApplyView; the window keeps no totals of its own. System totals and the float,
 * paid-in and paid-out are bound for display to CashUpTable by the FieldBinder. Counted totals are
 * sent to the logic and read back from the table. The end-of-shift group writes its date and range
 * choices straight into EndOfShift's options.
 */
#include "cashup/ui/CashUpForm.h"

#include "cashup/ui/DenominationDialog.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/NamedComboBox.h"
#include "core/ui/ProgressWindow.h"
#include "pos/Receipts.h"
#include "print/ui/PrintOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Captions by tender index 0 to 3, indexed by the same t that the constructor casts to
// CashUpLogic::Tender.
const QString kCaptions[] = {u"Cash:"_s, u"Credit Card:"_s, u"Cheques:"_s, u"Other:"_s};
} // namespace

TCashUpForm::TCashUpForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts), m_logic(data, prompts, *this),
      m_progressWindow(new ProgressWindow(this)), m_shift(data, prompts, *m_progressWindow) {
    setObjectName(u"CashUpForm"_s);
    setWindowTitle(u"Cash Up / End of Shift"_s);
    // The binder is tied to CashUpTable: bound edits show that table's columns, and binder errors
    // come out as prompt messages.
    m_binder = new FieldBinder(data.CashUpTable, this);
    m_binder->onError = [this](const QString& m) { m_prompts.Message(m); };

    auto* userGroup = new QGroupBox(u"User Info"_s);
    auto* userRow = new QHBoxLayout(userGroup);
    UserBox = new NamedComboBox;
    UserBox->setObjectName(u"JvDBLookupCombo1"_s);
    UserBox->setAccessibleName(u"Select User:"_s);
    // textActivated fires only when the user picks an item, not on the setCurrentText calls in
    // Open and act, so those do not select the user again.
    connect(UserBox, &QComboBox::textActivated, this,
            [this](const QString& user) { act([this, user] { m_logic.SelectUser(user); }); });
    auto* userLabel = new QLabel(u"Select User:"_s);
    userLabel->setBuddy(UserBox);
    StartButton = new QPushButton(u"Start Cash Up"_s);
    StartButton->setObjectName(u"Button1"_s);
    // Not auto-default, like every button here, so Enter in a count edit only ends editing instead
    // of pressing a button.
    StartButton->setAutoDefault(false);
    userRow->addWidget(userLabel);
    userRow->addWidget(UserBox, 1);
    userRow->addWidget(StartButton);
    auto* invoices = new QLineEdit;
    invoices->setObjectName(u"TotalInvoicesEdit"_s);
    invoices->setAccessibleName(u"Sales:"_s);
    // Shows TotalInvoices from CashUpTable without money formatting.
    m_binder->bindDisplay(invoices, u"TotalInvoices"_s, GridColumn::Plain);
    auto* top = new QHBoxLayout;
    top->addWidget(userGroup, 1);
    top->addWidget(new QLabel(u"Sales:"_s));
    top->addWidget(invoices);

    // Column name stems: for tender t the edits are Real<part>Edit and Count<part>Edit, and the
    // bound column is Real<part>Total, e.g. RealCashTotal for t 0.
    const QString parts[] = {u"Cash"_s, u"CreditCard"_s, u"Cheques"_s, u"Other"_s};
    RealGroup = new QGroupBox(u"Real Totals"_s);
    RealGroup->setObjectName(u"GroupBox2"_s);
    CountGroup = new QGroupBox(u"Counted Totals"_s);
    CountGroup->setObjectName(u"GroupBox3"_s);
    auto* realForm = new QFormLayout(RealGroup);
    auto* countForm = new QFormLayout(CountGroup);
    m_diffs = new QWidget;
    auto* diffForm = new QFormLayout(m_diffs);
    // One pass per tender builds its system edit, counted edit and difference label, so index t
    // means the same tender in all three arrays.
    for (int t = 0; t < CashUpLogic::kTenders; ++t) {
        auto* realEdit = new QLineEdit;
        realEdit->setObjectName(u"Real"_s + parts[t] + u"Edit"_s);
        // The system's and the counted totals share their captions; a screen
        // reader tells them apart.
        realEdit->setAccessibleName(u"System "_s + kCaptions[t]);
        m_binder->bindDisplay(realEdit, u"Real"_s + parts[t] + u"Total"_s, GridColumn::Money);
        auto* realLabel = new QLabel(kCaptions[t]);
        realForm->addRow(realLabel, realEdit);

        CountEdit[t] = new QLineEdit;
        CountEdit[t]->setObjectName(u"Count"_s + parts[t] + u"Edit"_s);
        CountEdit[t]->setAccessibleName(u"Counted "_s + kCaptions[t]);
        auto* countLabel = new QLabel(kCaptions[t]);
        countLabel->setBuddy(CountEdit[t]);
        const auto tender = CashUpLogic::Tender(t);
        // Only an edit the user changed is sent on. Clearing the modified flag afterwards stops a
        // second editingFinished, such as focus leaving after Enter, from sending the same text
        // again.
        connect(CountEdit[t], &QLineEdit::editingFinished, this, [this, t, tender] {
            if (CountEdit[t]->isModified())
                act([this, t, tender] { m_logic.SetCounted(tender, CountEdit[t]->text()); });
            CountEdit[t]->setModified(false);
        });
        if (t == 0) {
            // Beside the counted cash: counted note by note.
            auto* count = new QPushButton(u"Count…"_s);
            count->setObjectName(u"CountButton"_s);
            count->setAutoDefault(false);
            connect(count, &QPushButton::clicked, this, [this] {
                // The dialog lists the denominations from the settings. On Cancel nothing reaches
                // the logic; on OK the typed counts are captured as text for CountCash.
                TDenominationDialog dialog(Denominations(*m_data.Settings), this);
                if (dialog.exec() != QDialog::Accepted) return;
                act([this, counts = dialog.Counts()] { m_logic.CountCash(counts); });
            });
            auto* row = new QHBoxLayout;
            row->addWidget(CountEdit[t], 1);
            row->addWidget(count);
            countForm->addRow(countLabel, row);
        } else {
            countForm->addRow(countLabel, CountEdit[t]);
        }
        // Tender 3's two labels are kept so that ApplyView can retitle them from the view's
        // otherCaption.
        if (t == 3) {
            m_otherCaptions[0] = realLabel;
            m_otherCaptions[1] = countLabel;
        }
        m_diffLabels[t] = new QLabel;
        // Object names DBText5 to DBText7 for tenders 0 to 2 and DBText9 for tender 3, e.g. t 1
        // gives DBText6.
        m_diffLabels[t]->setObjectName(u"DBText"_s + QString::number(t == 3 ? 9 : t + 5));
        diffForm->addRow(kCaptions[t], m_diffLabels[t]);
    }
    // The drawer's money that is no sale, in the real cash: a manager's lines.
    const std::pair<QString, QString> moves[] = {{u"Float:"_s, u"FloatTotal"_s},
                                                 {u"Paid in:"_s, u"PaidInTotal"_s},
                                                 {u"Paid out:"_s, u"PaidOutTotal"_s}};
    for (const auto& [caption, column] : moves) {
        auto* edit = new QLineEdit;
        edit->setObjectName(column + u"Edit"_s);
        edit->setAccessibleName(caption);
        // A display-only money field in the Real Totals box; nothing typed here goes to the logic.
        m_binder->bindDisplay(edit, column, GridColumn::Money);
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        realForm->addRow(label, edit);
    }
    auto* totals = new QHBoxLayout;
    totals->addWidget(RealGroup);
    totals->addWidget(CountGroup);
    totals->addWidget(m_diffs);

    AcceptButton = new QPushButton(u"Accept Cash Up"_s);
    AcceptButton->setObjectName(u"Button2"_s);
    AcceptButton->setAutoDefault(false);
    auto* print = new QPushButton(u"Print"_s);
    print->setObjectName(u"PrintButton"_s);
    print->setAutoDefault(false);
    // Print, X Report and Z Report only call the logic; what each one prints is decided there.
    connect(print, &QPushButton::clicked, this, [this] { act([this] { m_logic.PrintSlip(); }); });
    auto* xReport = new QPushButton(u"X Report"_s);
    xReport->setObjectName(u"XReportButton"_s);
    xReport->setToolTip(
        u"The selected user's shift so far on the receipt printer; changes nothing"_s);
    xReport->setAutoDefault(false);
    connect(xReport, &QPushButton::clicked, this, [this] { act([this] { m_logic.XReport(); }); });
    auto* zReport = new QPushButton(u"Z Report"_s);
    zReport->setObjectName(u"ZReportButton"_s);
    zReport->setToolTip(
        u"The report the cash up shown was accepted with, on the receipt printer"_s);
    zReport->setAutoDefault(false);
    connect(zReport, &QPushButton::clicked, this,
            [this] { act([this] { m_logic.PrintZReport(); }); });
    auto* close = new QPushButton(u"Close"_s);
    close->setAutoDefault(false);
    connect(StartButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.StartCashUp(); }); });
    connect(AcceptButton, &QPushButton::clicked, this, [this] {
        // A count still being typed counts.
        for (QLineEdit* e : CountEdit)
            if (e->hasFocus() && e->isModified()) Q_EMIT e->editingFinished();
        act([this] { m_logic.AcceptCashUp(); });
    });
    // Close goes through reject, so the logic can refuse to close.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AcceptButton);
    buttons->addWidget(print);
    buttons->addWidget(xReport);
    buttons->addWidget(zReport);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(totals);
    layout->addLayout(buttons);
    layout->addWidget(endOfShiftGroup());
}

// Builds the end-of-shift box. Its date edits start from EndOfShift's options, and every date or
// tick change is written straight back into those options, which the runs read.
QWidget* TCashUpForm::endOfShiftGroup() {
    auto* group = new QGroupBox(u"End of Shift to Ledgermate"_s);
    auto* grid = new QGridLayout(group);
    Button3 = new QPushButton(u"End of Shift to LM per User"_s);
    Button3->setObjectName(u"Button3"_s);
    Button3->setToolTip(
        u"End of shift for User selected on top. (Send POS and Lay Buy Invoices to Ledgermate)"_s);
    Button4 = new QPushButton(u"End of Shift All Users"_s);
    Button4->setObjectName(u"Button4"_s);
    Button4->setToolTip(
        u"End of Shift for All users and all branches. (Send POS and Lay Buy Invoices to Ledgermate)"_s);
    JvBitBtn1 = new QPushButton(u"Send Purchase Inv to LM"_s);
    JvBitBtn1->setObjectName(u"JvBitBtn1"_s);
    JvBitBtn1->setToolTip(u"Close all open Purchase orders for all users"_s);
    // Enabled whatever the books: without them the run says so.
    for (QPushButton* b : {Button3, Button4, JvBitBtn1}) b->setAutoDefault(false);

    auto dateEdit = [](const QString& name, const QString& hint, const QDate& date) {
        auto* edit = new QDateEdit(date);
        edit->setObjectName(name);
        edit->setToolTip(hint);
        edit->setDisplayFormat(u"yyyy/MM/dd"_s);
        edit->setCalendarPopup(true);
        // Each date edit starts disabled; its check box enables it.
        edit->setEnabled(false);
        return edit;
    };
    const EndOfShiftOptions& o = m_shift.Options();
    EnableEndofShiftDate = new QCheckBox(u"Enabled specific day for End of shift Invoices"_s);
    EnableEndofShiftDate->setObjectName(u"EnableEndofShiftDate"_s);
    EnableEndofShiftDate->setToolTip(u"All send invoices will be assigned below date if selected. (Not selected will "
                                     "end of shift invoice on invoice date)"_s);
    EndOfShiftDate = dateEdit(u"EndOfShiftDate"_s,
                              u"This is the date that will be assigned to all the Invoices in Ledgermate."_s, o.date);
    RangeCheck = new QCheckBox(u"Enable End of Shift Range"_s);
    RangeCheck->setObjectName(u"RangeCheck"_s);
    RangeCheck->setToolTip(u"Only invoices in below range will be send into Ledgermate if selected"_s);
    RangeBegin = dateEdit(u"RangeBegin"_s, u"This is the Begin date for the Range"_s, o.begin);
    RangeEnd = dateEdit(u"RangeEnd"_s, u"This is the end date of the Range"_s, o.end);

    // The fixed-date box is a plain option: toggling it sets fixedDate and enables the date
    // without asking the logic.
    connect(EnableEndofShiftDate, &QCheckBox::toggled, this, [this](bool on) {
        m_shift.Options().fixedDate = on;
        EndOfShiftDate->setEnabled(on);
    });
    // The range box asks SetRange, and the tick and both date edits follow its answer. clicked,
    // unlike toggled, is not emitted by setChecked, so resetting the tick here does not loop.
    connect(RangeCheck, &QCheckBox::clicked, this, [this](bool on) {
        bool ticked = false;
        RunAction(m_prompts, [&] { ticked = m_shift.SetRange(on); });
        RangeCheck->setChecked(ticked);
        RangeBegin->setEnabled(ticked);
        RangeEnd->setEnabled(ticked);
    });
    // Each date change goes into the options at once; nothing reads the date edits later.
    connect(EndOfShiftDate, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_shift.Options().date = d; });
    connect(RangeBegin, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_shift.Options().begin = d; });
    connect(RangeEnd, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_shift.Options().end = d; });
    connect(Button3, &QPushButton::clicked, this, [this] {
        // The per-user run takes the name shown in the user box and the logic's unaccepted
        // cash-ups.
        act([this] { m_shift.PerUser(UserBox->currentText(), m_logic.Unaccepted()); });
    });
    connect(Button4, &QPushButton::clicked, this, [this] { act([this] { m_shift.AllUsers(m_logic.Unaccepted()); }); });
    connect(JvBitBtn1, &QPushButton::clicked, this,
            [this] { act([this] { m_shift.SendPurchases(); }); });

    auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(Button3, 0, 0);
    grid->addWidget(Button4, 0, 1);
    grid->addWidget(JvBitBtn1, 0, 2);
    grid->addWidget(EnableEndofShiftDate, 1, 0);
    grid->addWidget(label(u"End of Shift Date:"_s, EndOfShiftDate), 1, 1);
    grid->addWidget(EndOfShiftDate, 1, 2);
    grid->addWidget(RangeCheck, 2, 0);
    grid->addWidget(label(u"Begin date"_s, RangeBegin), 2, 1);
    grid->addWidget(RangeBegin, 2, 2);
    grid->addWidget(label(u"End date"_s, RangeEnd), 3, 1);
    grid->addWidget(RangeEnd, 3, 2);
    return group;
}

// act runs before the box is refilled, so the user is set again once the view's list is in place.
void TCashUpForm::Open() {
    act([this] { m_logic.Open(); });
    UserBox->clear();
    UserBox->addItems(m_logic.view().users);
    UserBox->setCurrentText(m_logic.view().user);
    StartButton->setFocus();
}

// After every action the user box is matched to the view's user only when the two differ, and then
// the whole window is redrawn from the view.
void TCashUpForm::act(const std::function<void()>& action) {
    RunAction(m_prompts, action);
    if (UserBox->currentText() != m_logic.view().user) UserBox->setCurrentText(m_logic.view().user);
    ApplyView();
}

void TCashUpForm::ApplyView() {
    const CashUpLogic::View& v = m_logic.view();
    for (QLabel* l : m_otherCaptions) l->setText(v.otherCaption);
    RealGroup->setVisible(v.realVisible);
    m_diffs->setVisible(v.realVisible);
    CountGroup->setVisible(v.countVisible);
    Button3->setEnabled(v.endOfShiftEnabled);
    // All users needs both flags; per user needs only the first.
    Button4->setEnabled(v.endOfShiftEnabled && v.endOfShiftAllUsersEnabled);
    const Dataset& c = m_data.CashUpTable;
    // The counted edits are writable only while CashUpTable is in edit.
    const bool counting = c.Editing();
    for (int t = 0; t < CashUpLogic::kTenders; ++t) {
        const QString part = CashUpLogic::ColumnPart(CashUpLogic::Tender(t));
        // Each difference reads the <part>Diff column, shown as money; it is blank when the table
        // is closed or empty.
        m_diffLabels[t]->setText(c.Active() && !c.IsEmpty() ? FormatMoney(c.Number(part + u"Diff"_s)) : QString());
        CountEdit[t]->setReadOnly(!counting);
        // While counting, an edit that has focus keeps what is being typed. Otherwise it shows
        // Count<part>Total to two decimals, e.g. 125.5 as 125.50, or blank when the value is null.
        if (!CountEdit[t]->hasFocus() || !counting) {
            const QVariant value =
                c.Active() && !c.IsEmpty() ? c.Value(u"Count"_s + part + u"Total"_s) : QVariant();
            CountEdit[t]->setText(value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2));
        }
    }
    // When counting begins with focus on the Start button, focus moves to the counted cash; focus
    // anywhere else is left alone.
    if (counting && !CountEdit[0]->hasFocus() && QApplication::focusWidget() == StartButton) CountEdit[0]->setFocus();
}

// Escape and Close both arrive here. CloseQuery can keep the window open, and Close runs on the
// logic before the dialog goes.
void TCashUpForm::reject() {
    bool close = true;
    RunAction(m_prompts, [this, &close] { close = m_logic.CloseQuery(); });
    if (!close) return;
    RunAction(m_prompts, [this] { m_logic.Close(); });
    QDialog::reject();
}

// The CashUpWindows side: the logic kicks the drawer with the settings and prints through the
// output choice, parented to this window.
void TCashUpForm::OpenDrawer() {
    KickDrawer(*m_data.Settings);
}

void TCashUpForm::PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) {
    PrintWithOutputChoice(this, m_prompts, title, render);
}

} // namespace zelko
