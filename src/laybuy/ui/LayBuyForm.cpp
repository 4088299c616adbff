/*
 * Builds and runs the "Lay Buy" dialog and serves as the LayBuyLogic's LayBuyWindows. Its four
 * tabs are the list with details, the items with aging, the payments, and the set-up. Each user
 * action goes through act(): it copies the typed fields into the logic's View, runs the logic call
 * through RunAction, then writes the View back into the widgets. Tab indices 0 to 3 follow the
 * order the constructor adds the tabs, and the code relies on them for navigation, refreshing and
 * hiding the set-up tab. Printing goes to the sale window's InvoiceLogic when one was given;
 * otherwise it goes to a temporary one built on PrintOnlyWindows.
 */
#include "laybuy/ui/LayBuyForm.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/NamedComboBox.h"
#include "pos/InvoiceLogic.h"
#include "pos/Receipts.h"
#include "print/ui/PrintOutput.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The sale window's printing, for a lay-buy printed from the main window.
struct PrintOnlyWindows : InvoiceWindows {
    // Only PrintPages does real work: it sends the pages to the output chosen by the user. Every
    // other InvoiceWindows hook does nothing or returns a neutral value (0 or false), so a sale
    // printed from here can open no other windows.
    PrintOnlyWindows(QWidget* parent, Prompts& prompts) : parent(parent), prompts(prompts) {}
    void OpenStockSearch() override {}
    double ChooseSalesPrice(double, double) override { return 0; }
    bool ChooseAccount(zelko::AccountSearch&) override { return false; }
    void OpenBarcodeLabels() override {}
    void OpenLayBuy() override {}
    qint64 ChooseCachedItem(const std::function<std::vector<CachedItem>(const QString&)>&) override { return 0; }
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override {
        PrintWithOutputChoice(parent, prompts, title, render);
    }
    QWidget* parent;
    Prompts& prompts;
};

// Auto-default is off so that pressing Enter in a line edit of this dialog does not click
// whichever button last took focus.
QPushButton* button(const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Index -1 leaves the list with no current type, so the placeholder shows until a type is picked.
// ApplyView resets it the same way whenever the View holds no payment type.
QComboBox* paymentTypes(const QString& name, const QString& caption) {
    auto* box = new NamedComboBox; // "Payment type:" also once it holds a type
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->addItems(LayBuyLogic::kPaymentTypes);
    box->setCurrentIndex(-1);
    box->setPlaceholderText(u"Choose…"_s);
    return box;
}

// The minimum date doubles as "no date": a QDateEdit at its minimum shows the special value text.
// showInvoiceDate and ApplyView use this same 1899-12-30 value for a missing date.
QDateEdit* datePicker(const QString& name, const QString& caption) {
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setAccessibleName(caption);
    d->setDisplayFormat(u"yyyy/MM/dd"_s);
    d->setCalendarPopup(true);
    d->setSpecialValueText(u"No Date"_s);
    d->setMinimumDate(QDate(1899, 12, 30));
    return d;
}
} // namespace

// m_logic receives *this as its LayBuyWindows, so the logic can open the drawer and print through
// this dialog. The tabs are added as 0 list, 1 items, 2 payments and 3 set-up. buildListTab runs
// before buildSetupTab, which puts the list tab's details at index 0 of m_details and
// m_invoiceDates, an order ApplyView depends on.
TLayBuyForm::TLayBuyForm(TDataForm2& data, Prompts& prompts, InvoiceLogic* sale, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts), m_sale(sale), m_logic(data, prompts, *this) {
    setObjectName(u"LayBuyForm"_s);
    setWindowTitle(u"Lay Buy"_s);
    setSizeGripEnabled(true);
    Tabs = new QTabWidget;
    Tabs->setObjectName(u"PageControl1"_s);
    Tabs->addTab(buildListTab(), u"Lay Buy details"_s);
    Tabs->addTab(buildItemsTab(), u"Items / Age"_s);
    Tabs->addTab(buildPaymentsTab(), u"Transactions / Payments"_s);
    Tabs->addTab(buildSetupTab(), u"Initial Lay Buy Setup"_s);
    // Only the payments tab refreshes on arrival. Its totals and payment rows then belong to
    // whichever lay-buy is current at that moment.
    connect(Tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 2) act([this] { m_logic.Refresh(); });
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Tabs);
    resize(900, 620);

    // Moving to another invoice row outside any action still updates the invoice date pickers.
    connect(&data.InvoiceTable, &Dataset::currentChanged, this, &TLayBuyForm::showInvoiceDate);
}

// A closed table, an empty one, or a null or zero InvDate shows the minimum date, which displays
// "No Date". Otherwise the stored integer date is converted with IntToDate.
void TLayBuyForm::showInvoiceDate() {
    const Dataset& inv = m_data.InvoiceTable;
    const QDate date = inv.Active() && !inv.IsEmpty() && !inv.IsNull(u"InvDate"_s) &&
                               inv.Integer(u"InvDate"_s) != 0
                           ? IntToDate(inv.Integer(u"InvDate"_s))
                           : QDate(1899, 12, 30);
    // Signals are blocked while the pickers are set. Otherwise each setDate would fire dateChanged
    // and call SetInvoiceDate, writing the shown date back into the row.
    for (QDateEdit* d : m_invoiceDates) {
        const QSignalBlocker block(d);
        d->setDate(date);
    }
}

// Called once per tab that shows details: false for the list tab, true for the set-up tab. Each
// call adds its own FieldBinder and date picker to m_details and m_invoiceDates, so the widget in
// each vector is the one at the index of its call.
QWidget* TLayBuyForm::buildDetails(bool setup) {
    auto* group = new QGroupBox(u"Lay Buy Detail"_s);
    auto* form = new QFormLayout(group);
    auto* binder = new FieldBinder(m_data.InvoiceTable, this);
    binder->onError = [this](const QString& m) { m_prompts.Message(m); };
    m_details.push_back(binder);
    const QString prefix = setup ? u"Setup"_s : QString();
    // Object names join the prefix and the column. In the set-up tab, ClientName becomes
    // "SetupClientNameEdit"; in the list tab it becomes "ClientNameEdit". With display set, the
    // column is only shown, never typed into.
    auto field = [&](const QString& caption, const QString& column, bool display = false) {
        auto* edit = new QLineEdit;
        edit->setObjectName(prefix + column + u"Edit"_s);
        edit->setAccessibleName(caption);
        if (display)
            binder->bindDisplay(edit, column, GridColumn::Plain);
        else
            binder->bindText(edit, column);
        form->addRow(caption, edit);
        return edit;
    };
    field(u"Lay Buy No:"_s, u"InvNo"_s, true);
    field(u"Name (Required):"_s, u"ClientName"_s);
    field(u"Ref:"_s, u"ClientVatNo"_s);
    field(u"Invoice By:"_s, u"InvBy"_s, true);
    QDateEdit* date = datePicker(prefix + u"InvDatePicker"_s, u"Invoice Date:"_s);
    m_invoiceDates.push_back(date);
    // A date the user picks is passed to the logic as an action. Dates set by showInvoiceDate
    // never reach this slot because their signals are blocked.
    connect(date, &QDateEdit::dateChanged, this,
            [this](const QDate& d) { act([this, d] { m_logic.SetInvoiceDate(d); }); });
    form->addRow(u"Invoice Date:"_s, date);
    field(u"Id:"_s, u"RefNo"_s);
    field(u"Address:"_s, u"ClientAdr1"_s);
    field(QString(), u"ClientAdr2"_s);
    field(QString(), u"ClientAdr3"_s);
    field(u"Postal code:"_s, u"ClientPCode"_s);
    field(u"Tel W:"_s, u"ClientTelW"_s);
    field(u"Tel C:"_s, u"ClientTelC"_s);
    field(u"E Mail:"_s, u"ClientEMail"_s);
    return group;
}

QWidget* TLayBuyForm::buildListTab() {
    auto* page = new QWidget;
    page->setObjectName(u"TabSheet1"_s);
    ListGrid = new DatasetGrid;
    ListGrid->setObjectName(u"LayBuyGrid"_s);
    ListGrid->setAccessibleName(u"Lay buys"_s);
    ListGrid->setDataset(m_data.InvoiceTable, {{u"InvNo"_s, u"Inv No"_s},
                                               {u"ClientName"_s, u"Name"_s},
                                               {u"ClientVatNo"_s, u"Ref"_s},
                                               {u"InvDate"_s, u"Inv Date"_s, GridColumn::Date},
                                               {u"InvBy"_s, u"Inv By"_s},
                                               {u"InvTotal"_s, u"Inv Total"_s, GridColumn::Money},
                                               {u"InvClose"_s, u"Inv Close"_s},
                                               {u"ShiftSet"_s, u"End of Shifted"_s}});
    // The list is read-only. Its rows are changed only through the detail fields and the Edit and
    // Save buttons.
    ListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column, "Inv Total" and "Inv Close" too, at the window's size.
    const int widths[] = {70, 170, 90, 90, 80, 90, 70, 110};
    // One width for each of the eight dataset columns above, in the same order.
    for (int c = 0; c < 8; ++c)
        ListGrid->setColumnWidth(c, widths[c]);
    ListGrid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    // Clicking a column title hands the grid's column number to the logic's sort.
    connect(ListGrid, &DatasetGrid::titleClicked, this, [this](int column) {
        act([this, column] { m_logic.SortByColumn(column); });
    });
    // Keyboard movement in the list refreshes the payment figures for the row now selected.
    connect(ListGrid, &DatasetGrid::keyActivity, this, [this] { act([this] { m_logic.Refresh(); }); });

    auto* edit = button(u"Edit Lay Buy Inv."_s, u"EditButton"_s);
    auto* save = button(u"Save Lay Buy Inv Changes"_s, u"SaveButton"_s);
    auto* next = button(u"Next"_s, u"NextButton1"_s);
    connect(edit, &QPushButton::clicked, this, [this] { act([this] { m_logic.EditDetails(); }); });
    connect(save, &QPushButton::clicked, this, [this] { act([this] { m_logic.SaveDetails(); }); });
    // Next saves the details and refreshes inside act, and only then moves to the items tab. The
    // tab change sits outside act, so it follows ApplyView.
    connect(next, &QPushButton::clicked, this, [this] {
        act([this] { m_logic.SaveDetails(); m_logic.Refresh(); });
        Tabs->setCurrentIndex(1);
    });

    auto* search = new QGroupBox(u"Search Lay Buy Accounts"_s);
    auto* searchRow = new QHBoxLayout(search);
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(u"SearchEdit"_s);
    SearchEdit->setAccessibleName(u"Search Lay Buy Accounts"_s);
    searchRow->addWidget(SearchEdit, 1);
    const std::pair<QString, LayBuyLogic::Search> searches[] = {{u"Search Inv No"_s, LayBuyLogic::Search::InvNo},
                                                                {u"Search Name"_s, LayBuyLogic::Search::Name},
                                                                {u"Search Ref"_s, LayBuyLogic::Search::Ref}};
    // The object name is the caption with its spaces removed plus "Button", so "Search Inv No"
    // becomes "SearchInvNoButton". The text is read from SearchEdit when the button is clicked,
    // not when the button is built.
    for (const auto& [caption, kind] : searches) {
        auto* b = button(caption, caption.simplified().remove(u' ') + u"Button"_s);
        connect(b, &QPushButton::clicked, this,
                [this, kind] { act([this, kind] { m_logic.SearchFor(kind, SearchEdit->text()); }); });
        searchRow->addWidget(b);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(next);
    auto* side = new QVBoxLayout;
    side->addWidget(buildDetails(false));
    side->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(ListGrid, 3);
    top->addLayout(side, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addWidget(search);
    return page;
}

QWidget* TLayBuyForm::buildItemsTab() {
    auto* page = new QWidget;
    page->setObjectName(u"TabSheet2"_s);
    ItemsGrid = new DatasetGrid;
    ItemsGrid->setObjectName(u"ItemsGrid"_s);
    ItemsGrid->setAccessibleName(u"Items"_s);
    ItemsGrid->setDataset(m_data.InvoiceItemTable,
                          {{u"DBGLineNo"_s, u"Line No"_s, GridColumn::Plain, true},
                           {u"Description"_s},
                           {u"Qty"_s, u"Qty"_s, GridColumn::Quantity},
                           {u"Price"_s, u"Price"_s, GridColumn::Money, true},
                           {u"SellingPrice"_s, u"Full Price"_s, GridColumn::Money, true},
                           {u"Discount"_s, u"Discount %"_s, GridColumn::Quantity, true}});
    // All six columns are shown, but the model is made editable so the grid's unmarked columns can
    // be changed in place.
    ItemsGrid->datasetModel()->setEditable(true); // Description and Qty
    ItemsGrid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };

    auto* aging = new QGroupBox(u"Aging / Premium"_s);
    auto* form = new QFormLayout(aging);
    auto* binder = new FieldBinder(m_data.InvoiceTable, this);
    const std::pair<QString, QString> buckets[] = {{u"30 Days:"_s, u"Days30"_s},
                                                   {u"60 Days:"_s, u"Days60"_s},
                                                   {u"90 Days:"_s, u"Days90"_s},
                                                   {u"120 Days:"_s, u"Days120"_s},
                                                   {u"Premium:"_s, u"Premium"_s}};
    // The aging buckets and the premium are display-only money fields of the current invoice row.
    // This binder is not added to m_details, so ApplyView never changes its read-only state.
    for (const auto& [caption, column] : buckets) {
        auto* edit = new QLineEdit;
        edit->setObjectName(column + u"Edit"_s);
        edit->setAccessibleName(caption);
        binder->bindDisplay(edit, column, GridColumn::Money);
        form->addRow(caption, edit);
    }
    auto* previous = button(u"Previous"_s, u"PreviousButton2"_s);
    auto* next = button(u"Next"_s, u"NextButton2"_s);
    // CheckBrowseMode on the items runs inside act before the tab changes. On Next it also runs
    // before Refresh recomputes the totals from the current state of the items.
    connect(previous, &QPushButton::clicked, this, [this] {
        act([this] { m_data.InvoiceItemTable.CheckBrowseMode(); });
        Tabs->setCurrentIndex(0);
    });
    connect(next, &QPushButton::clicked, this, [this] {
        act([this] { m_data.InvoiceItemTable.CheckBrowseMode(); m_logic.Refresh(); });
        Tabs->setCurrentIndex(2);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addStretch();
    buttons->addWidget(next);
    auto* top = new QHBoxLayout;
    top->addWidget(ItemsGrid, 3);
    top->addWidget(aging, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TLayBuyForm::buildPaymentsTab() {
    auto* page = new QWidget;
    page->setObjectName(u"TabSheet3"_s);
    m_total = new QLabel;
    m_paid = new QLabel;
    m_owing = new QLabel;
    m_total->setObjectName(u"TotalLabel"_s);
    m_paid->setObjectName(u"PaidLabel"_s);
    m_owing->setObjectName(u"OwingLabel"_s);
    auto* sums = new QHBoxLayout;
    // Each caption label sits just before the value label it introduces, with a gap before the
    // next pair.
    for (const auto& [caption, label] : {std::pair{u"Lay Buy Total: R"_s, m_total},
                                         std::pair{u"Payed: R"_s, m_paid}, std::pair{u"Owing: R"_s, m_owing}}) {
        sums->addWidget(new QLabel(caption));
        sums->addWidget(label);
        sums->addSpacing(24);
    }
    // Shown only while the View's cancelled text is non-empty, which ApplyView enforces.
    m_cancelled = new QLabel;
    m_cancelled->setObjectName(u"CancelledLabel"_s);
    sums->addWidget(m_cancelled);
    sums->addStretch();

    PaymentsGrid = new DatasetGrid;
    PaymentsGrid->setObjectName(u"PaymentsGrid"_s);
    PaymentsGrid->setAccessibleName(u"Payments"_s);
    // "Ammount" is the dataset's own column name, shown under the heading "Amount".
    PaymentsGrid->setDataset(m_data.TransQuery, {{u"Nr"_s},
                                                 {u"Description"_s},
                                                 {u"Ammount"_s, u"Amount"_s, GridColumn::Money},
                                                 {u"Date"_s, u"Date"_s, GridColumn::Date},
                                                 {u"PaymentType"_s},
                                                 {u"PaymentBy"_s},
                                                 {u"ShiftSet"_s, u"End of shifted"_s}});
    PaymentsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* payment = new QGroupBox(u"Payments"_s);
    auto* form = new QFormLayout(payment);
    PaymentDateEdit = datePicker(u"PaymentDatePicker"_s, u"Payment Date:"_s);
    form->addRow(u"Payment Date:"_s, PaymentDateEdit);
    AmountEdit = new QLineEdit;
    AmountEdit->setObjectName(u"AmountEdit"_s);
    AmountEdit->setAccessibleName(u"Premium:"_s);
    form->addRow(u"Premium:"_s, AmountEdit);
    PaymentTypeBox = paymentTypes(u"PaymentTypeBox"_s, u"Payment type:"_s);
    // The event filter turns leaving this list into a payment-type choice; see eventFilter.
    PaymentTypeBox->installEventFilter(this);
    form->addRow(u"Payment type:"_s, PaymentTypeBox);
    auto* pay = button(u"Do Payment"_s, u"DoPaymentButton"_s);
    // The button's object name does not match its caption; it is kept as it stands.
    auto* statement = button(u"Print Statement"_s, u"JvBitBtn13"_s);
    connect(pay, &QPushButton::clicked, this, [this] { act([this] { m_logic.DoPayment(); }); });
    connect(statement, &QPushButton::clicked, this, [this] { act([this] { m_logic.PrintStatement(); }); });
    form->addRow(pay, statement);
    auto* cancel = button(u"Cancel Lay Buy"_s, u"CancelLayBuyButton"_s);
    cancel->setToolTip(
        u"Refunds what was paid, less the cancellation fee, in the payment type chosen"_s);
    connect(cancel, &QPushButton::clicked, this,
            [this] { act([this] { m_logic.CancelLayBuy(); }); });
    form->addRow(cancel);
    auto* previous = button(u"Previous"_s, u"PreviousButton3"_s);
    // Previous only switches tabs, without an action, so nothing is read, saved or refreshed.
    connect(previous, &QPushButton::clicked, this, [this] { Tabs->setCurrentIndex(1); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(PaymentsGrid, 3);
    bottom->addWidget(payment, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(sums);
    layout->addLayout(bottom, 1);
    layout->addWidget(previous, 0, Qt::AlignLeft);
    return page;
}

QWidget* TLayBuyForm::buildSetupTab() {
    auto* page = new QWidget;
    page->setObjectName(u"TabSheet4"_s);
    auto* form = new QFormLayout;
    m_setupTotal = new QLabel;
    m_setupTotal->setObjectName(u"SetupTotalLabel"_s);
    form->addRow(u"Lay Buy Inv Total: R"_s, m_setupTotal);
    TermEdit = new QLineEdit;
    TermEdit->setObjectName(u"TermEdit"_s);
    TermEdit->setAccessibleName(u"Term (Months):"_s);
    form->addRow(u"Term (Months):"_s, TermEdit);
    DepositEdit = new QLineEdit;
    DepositEdit->setObjectName(u"DepositEdit"_s);
    DepositEdit->setAccessibleName(u"Deposit:"_s);
    form->addRow(u"Deposit:"_s, DepositEdit);
    SetupTypeBox = paymentTypes(u"SetupPaymentTypeBox"_s, u"Payment type:"_s);
    SetupTypeBox->installEventFilter(this);
    form->addRow(u"Payment type:"_s, SetupTypeBox);
    SetupPremiumLabel = new QLabel;
    SetupPremiumLabel->setObjectName(u"SetupPremiumLabel"_s);
    form->addRow(u"Premium:"_s, SetupPremiumLabel);
    auto* calculate = button(u"Calculate Premium"_s, u"CalculateButton"_s);
    AcceptButton = button(u"Accept"_s, u"AcceptButton"_s);
    connect(calculate, &QPushButton::clicked, this, [this] { act([this] { m_logic.CalculatePremium(); }); });
    connect(AcceptButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.Accept(); }); });
    form->addRow(calculate, AcceptButton);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addWidget(buildDetails(true), 1);
    // The keyboard goes through the set-up in the order it is filled in.
    setTabOrder(TermEdit, DepositEdit);
    setTabOrder(DepositEdit, SetupTypeBox);
    setTabOrder(SetupTypeBox, calculate);
    setTabOrder(calculate, AcceptButton);
    return page;
}

// The logic loads the sale first. The set-up tab is then shown, and it is selected only when the
// stored InvClose is not "LaybO". A sale that is already an open lay-buy therefore stays on the
// current tab instead of going back to set-up.
void TLayBuyForm::OpenPos(double saleTotal) {
    act([this, saleTotal] { m_logic.OpenPos(saleTotal); });
    Tabs->setTabVisible(3, true);
    if (m_data.InvoiceTable.StoredValue(u"InvClose"_s).toString() != u"LaybO") {
        Tabs->setCurrentIndex(3);
        TermEdit->setFocus();
    }
}

// The set-up tab is hidden before the list is loaded. Switching to tab 0 does not trigger the
// refresh, which runs only on tab 2.
void TLayBuyForm::OpenMain() {
    Tabs->setTabVisible(3, false);
    Tabs->setCurrentIndex(0);
    act([this] { m_logic.OpenMain(); });
    ListGrid->setFocus();
}

// The event is not consumed: the combo box still handles its own focus change after the choice is
// passed on.
bool TLayBuyForm::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a payment-type list makes its choice.
    if (event->type() == QEvent::FocusOut && (watched == PaymentTypeBox || watched == SetupTypeBox))
        m_logic.ChoosePaymentType(static_cast<QComboBox*>(watched)->currentText());
    return QDialog::eventFilter(watched, event);
}

// Copies the typed values into the View before every action. A payment-type list that still has
// focus has not yet seen its FocusOut, so its choice is made here instead.
void TLayBuyForm::readFields() {
    LayBuyLogic::View& v = m_logic.view();
    v.term = TermEdit->text();
    v.deposit = DepositEdit->text();
    v.amountToPay = AmountEdit->text();
    v.paymentDate = PaymentDateEdit->date();
    for (QComboBox* box : {PaymentTypeBox, SetupTypeBox})
        if (box->hasFocus()) m_logic.ChoosePaymentType(box->currentText());
}

// Fields are always read before the action and the View is always applied after it, so the widgets
// reflect whatever the logic left in the View.
void TLayBuyForm::act(const std::function<void()>& action) {
    readFields();
    RunAction(m_prompts, action);
    ApplyView();
}

void TLayBuyForm::ApplyView() {
    LayBuyLogic::View& v = m_logic.view();
    // Sets the date pickers from the current row again, because the action may have loaded or
    // moved to another invoice.
    showInvoiceDate(); // the sale's date, also when the window opens on it
    // Removes "R " because the row's caption already ends in "R". A setup total of "R 150.00" is
    // shown as "150.00".
    m_setupTotal->setText(QString(v.setupTotal).remove(u"R "_s));
    TermEdit->setText(v.term);
    DepositEdit->setText(v.deposit);
    SetupPremiumLabel->setText(v.setupPremium);
    m_total->setText(v.total);
    m_paid->setText(v.paid);
    m_owing->setText(v.owing);
    m_cancelled->setText(v.cancelled);
    m_cancelled->setVisible(!v.cancelled.isEmpty());
    AmountEdit->setText(v.amountToPay);
    // An invalid payment date in the View shows as today instead of the minimum "No Date".
    PaymentDateEdit->setDate(v.paymentDate.isValid() ? v.paymentDate : QDate::currentDate());
    // A non-empty payment type leaves both lists as the user set them. Only an empty one clears
    // them back to the placeholder.
    if (v.paymentType.isEmpty())
        for (QComboBox* box : {PaymentTypeBox, SetupTypeBox}) box->setCurrentIndex(-1);
    // The details on the list tab open with "Edit Lay Buy Inv."; on the
    // set-up tab they are filled in before "Accept", the date stays the sale's.
    m_details[0]->setReadOnly(!v.detailsEditable);
    m_invoiceDates[0]->setEnabled(v.detailsEditable);
    m_details[1]->setReadOnly(false);
    m_invoiceDates[1]->setEnabled(false);
    // The flag is cleared before accept() so that a later ApplyView does not try to close the
    // window again.
    if (v.closeWindow) {
        v.closeWindow = false;
        accept();
    }
}

// Any edit still pending on the invoice row is posted first, and then the logic closes. The two
// steps run in separate RunAction calls before the dialog itself is rejected.
void TLayBuyForm::reject() {
    RunAction(m_prompts, [this] {
        if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Post();
    });
    RunAction(m_prompts, [this] { m_logic.Close(); });
    QDialog::reject();
}

// Opens the drawer using the till settings held by the data form.
void TLayBuyForm::OpenDrawer() {
    KickDrawer(*m_data.Settings);
}

void TLayBuyForm::PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) {
    PrintWithOutputChoice(this, m_prompts, title, render);
}

// m_sale is null when the dialog was opened from the main window. A local InvoiceLogic over the
// same data then prints the current invoice, and its windows can only print pages.
void TLayBuyForm::PrintSale(const QString& printKind) {
    if (m_sale) {
        m_sale->PrintCurrentAs(printKind);
        return;
    }
    // From the main window: a sale window's printing made for the purpose.
    PrintOnlyWindows windows(this, m_prompts);
    InvoiceLogic sale(m_data, m_prompts, windows);
    sale.PrintCurrentAs(printKind);
}

} // namespace zelko
