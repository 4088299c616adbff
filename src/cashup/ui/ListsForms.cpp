/*
 * Provides the shared frame of the two list windows and the grid export window. ListsFormBase lays
 * out a daily group and a monthly group, and the two subclasses add their buttons with addDaily
 * and addMonthly. Every button runs through act, which copies the user and the three dates into
 * ListsLogic's view before the call. The base is the ListWindows that the logic uses to preview a
 * paged report or to open TGridExportForm over the export query; that form closes the query when
 * it is destroyed.
 */
#include "cashup/ui/ListsForms.h"

#include "cashup/ui/CashMovementDialog.h"
#include "core/DataForm2.h"
#include "core/UserAction.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/ProgressWindow.h"
#include "print/ui/PagedPreview.h"
#include "print/ui/PrintOutput.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Date edits for both groups; they hold the QDateEdit default until Open sets them from the view.
QDateEdit* dateEdit(const QString& name) {
    auto* edit = new QDateEdit;
    edit->setObjectName(name);
    edit->setDisplayFormat(u"yyyy/MM/dd"_s);
    edit->setCalendarPopup(true);
    return edit;
}
} // namespace

ListsFormBase::ListsFormBase(TDataForm2& data, Prompts& prompts, ListsLogic::Window window, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts), m_logic(data, prompts, *this, window) {
    auto* daily = new QGroupBox(u"Daily Print Info"_s);
    // Kept so that addDaily can append rows below Print List.
    auto* dailyForm = m_daily = new QFormLayout(daily);
    UserBox = new QComboBox;
    UserBox->setObjectName(u"UserBox"_s);
    DateListEdit = dateEdit(u"DateListEdit"_s);
    PrintDayButton = new QPushButton(u"Print List"_s);
    PrintDayButton->setObjectName(u"PrintDayButton"_s);
    PrintDayButton->setAutoDefault(false);
    dailyForm->addRow(u"Select &User:"_s, UserBox);
    dailyForm->addRow(u"Select &Date for Day List:"_s, DateListEdit);
    dailyForm->addRow(QString(), PrintDayButton);
    connect(PrintDayButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.PrintDaily(); }); });

    auto* monthly = new QGroupBox(u"Monthly List"_s);
    auto* monthlyLayout = new QHBoxLayout(monthly);
    auto* dates = new QFormLayout;
    Fromdate = dateEdit(u"Fromdate"_s);
    ToDate = dateEdit(u"ToDate"_s);
    dates->addRow(u"&From Date:"_s, Fromdate);
    dates->addRow(u"&To Date:"_s, ToDate);
    // Monthly buttons stack here beside the dates, in the order the subclass adds them.
    m_monthly = new QVBoxLayout;
    monthlyLayout->addLayout(dates);
    monthlyLayout->addLayout(m_monthly);

    auto* close = new QPushButton(u"Close"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(daily);
    layout->addWidget(monthly);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QPushButton* ListsFormBase::addMonthly(const QString& caption, const std::function<void()>& action) {
    auto* button = new QPushButton(caption);
    button->setAutoDefault(false);
    // The action is copied into the lambda, so callers may pass temporaries.
    connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
    m_monthly->addWidget(button);
    return button;
}

QPushButton* ListsFormBase::addDaily(const QString& caption, const std::function<void()>& action) {
    auto* button = new QPushButton(caption);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
    m_daily->addRow(QString(), button);
    return button;
}

void ListsFormBase::Open() {
    // The dates come from the logic's Open with today's date. act first copies the widgets'
    // default values into the view, and Open then sets them.
    act([this] { m_logic.Open(QDate::currentDate()); });
    const ListsLogic::View& v = m_logic.view();
    UserBox->clear();
    UserBox->addItems(v.users);
    UserBox->setCurrentText(v.user);
    DateListEdit->setDate(v.day);
    Fromdate->setDate(v.from);
    ToDate->setDate(v.to);
    UserBox->setFocus();
}

// The view is filled from the widgets before every action, so the logic reads what is on screen at
// the click, not what it last set.
void ListsFormBase::act(const std::function<void()>& action) {
    ListsLogic::View& v = m_logic.view();
    v.user = UserBox->currentText();
    v.day = DateListEdit->date();
    v.from = Fromdate->date();
    v.to = ToDate->date();
    RunAction(m_prompts, action);
}

void ListsFormBase::Preview(const QString& title, PagedReport& report) {
    // Lists open in the paged preview, which prints them.
    PreviewPagedReport(this, m_prompts, title, report);
}

void ListsFormBase::ShowGridExport() {
    // Modal: the list window waits until the export window closes.
    TGridExportForm form(m_data, m_prompts, this);
    form.exec();
}

TGridExportForm::TGridExportForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts), m_progress(new ProgressWindow(this)) {
    setObjectName(u"GridExportForm"_s);
    setWindowTitle(u"Grid Export"_s);
    auto* grid = new DatasetGrid;
    grid->setObjectName(u"Grid"_s);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    std::vector<GridColumn> columns;
    // Columns in this order; InvDate is shown as a date, InvTotal as money and the rest plain.
    for (const char16_t* f : {u"InvNo", u"CUSet", u"InvDate", u"InvClose", u"InvTotal", u"InvoiceType", u"InvBy",
                              u"ShiftSet"}) {
        const QString field = QString::fromUtf16(f);
        columns.push_back({field, {}, field == u"InvDate"    ? GridColumn::Date
                                      : field == u"InvTotal" ? GridColumn::Money
                                                             : GridColumn::Plain,
                           true});
    }
    grid->setDataset(data.InvoiceExportQuery, columns);
    ExportButton = new QPushButton(u"Export Grid"_s);
    ExportButton->setObjectName(u"ExportButton"_s);
    ExportButton->setAutoDefault(false);
    connect(ExportButton, &QPushButton::clicked, this,
            [this] { RunAction(m_prompts, [this] { ExportGrid(m_data, m_prompts, *m_progress); }); });
    auto* close = new QPushButton(u"Close"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(900, 600);
    grid->setFocus();
}

TGridExportForm::~TGridExportForm() {
    m_data.InvoiceExportQuery.Close(); // closing the window closes the export query
}

TInvoiceListsForm::TInvoiceListsForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : ListsFormBase(data, prompts, ListsLogic::Window::Invoices, parent) {
    setObjectName(u"InvoiceListsForm"_s);
    setWindowTitle(u"Invoice Lists"_s);
    const std::pair<QString, InvoiceListKind> lists[] = {
        {u"Print Invoice List"_s, InvoiceListKind::Sales},
        {u"Print Open Lay Buy list"_s, InvoiceListKind::OpenLayBuys},
        {u"Print Closed Lay Buy List"_s, InvoiceListKind::ClosedLayBuys},
        {u"Print Cancelled Lay Buy List"_s, InvoiceListKind::CancelledLayBuys},
        {u"Print Purchase Inv List"_s, InvoiceListKind::Purchases}};
    for (const auto& [caption, kind] : lists)
        addMonthly(caption, [this, kind = kind] { logic().PrintMonthly(kind); });
    addMonthly(u"Inv Export"_s, [this] { logic().Export(ExportOrder::InvNo); });
}

TCashupListForm::TCashupListForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : ListsFormBase(data, prompts, ListsLogic::Window::Cashups, parent) {
    setObjectName(u"CashupListForm"_s);
    setWindowTitle(u"CashupListForm"_s);
    ZReportsButton = addDaily(u"Print Z Reports"_s, [this] {
        // A drawer is made on each click, parented to this window, and lives only for the call.
        ReceiptDrawer drawer(this, this->data(), this->prompts());
        logic().PrintZReports(drawer);
    });
    ZReportsButton->setObjectName(u"ZReportsButton"_s);
    addMonthly(u"Print List"_s, [this] { logic().PrintMonthlyCashups(); });
    // The report date is read at the click, not when the window opened.
    addMonthly(u"Per User Cashup Report"_s, [this] { logic().CashupReport(QDate::currentDate()); });
    addMonthly(u"Inv Cashup Excel report"_s, [this] { logic().Export(ExportOrder::CashupTender); });
}

} // namespace zelko
