#include "cashup/ui/ListsForms.h"

#include "core/UserAction.h"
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
QDateEdit* dateEdit(const QString& name) {
    auto* edit = new QDateEdit;
    edit->setObjectName(name);
    edit->setDisplayFormat(u"yyyy/MM/dd"_s);
    edit->setCalendarPopup(true);
    return edit;
}
} // namespace

ListsFormBase::ListsFormBase(TDataForm2& data, Prompts& prompts, ListsLogic::Window window, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_logic(data, prompts, *this, window) {
    auto* daily = new QGroupBox(u"Daily Print Info"_s);
    auto* dailyForm = new QFormLayout(daily);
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
    if (action)
        connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
    else
        button->setEnabled(false); // the grid export comes in a later release
    m_monthly->addWidget(button);
    return button;
}

void ListsFormBase::Open() {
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

void ListsFormBase::act(const std::function<void()>& action) {
    ListsLogic::View& v = m_logic.view();
    v.user = UserBox->currentText();
    v.day = DateListEdit->date();
    v.from = Fromdate->date();
    v.to = ToDate->date();
    RunAction(m_prompts, action);
}

void ListsFormBase::PrintPages(const QString& title, const std::function<void(PageWriter&)>& render, bool landscape) {
    PrintWithOutputChoice(this, m_prompts, title, render, landscape);
}

TInvoiceListsForm::TInvoiceListsForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : ListsFormBase(data, prompts, ListsLogic::Window::Invoices, parent) {
    setObjectName(u"InvoiceListsForm"_s);
    setWindowTitle(u"Invoice Lists"_s);
    const std::pair<QString, InvoiceListKind> lists[] = {
        {u"Print Invoice List"_s, InvoiceListKind::Sales},
        {u"Print Open Lay Buy list"_s, InvoiceListKind::OpenLayBuys},
        {u"Print Closed Lay Buy List"_s, InvoiceListKind::ClosedLayBuys},
        {u"Print Purchase Inv List"_s, InvoiceListKind::Purchases}};
    for (const auto& [caption, kind] : lists)
        addMonthly(caption, [this, kind = kind] { logic().PrintMonthly(kind); });
    addMonthly(u"Inv Export"_s, nullptr);
}

TCashupListForm::TCashupListForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : ListsFormBase(data, prompts, ListsLogic::Window::Cashups, parent) {
    setObjectName(u"CashupListForm"_s);
    setWindowTitle(u"CashupListForm"_s);
    addMonthly(u"Print List"_s, [this] { logic().PrintMonthlyCashups(); });
    addMonthly(u"Per User Cashup Report"_s, [this] { logic().CashupReport(QDate::currentDate()); });
    addMonthly(u"Inv Cashup Excel report"_s, nullptr);
}

} // namespace zelko
