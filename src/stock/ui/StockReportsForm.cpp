/*
 * Stock Reports dialog: options for the stock lists and an invoice date range for average sales,
 * each with buttons that run a StockReportsLogic call. Before each call, act copies every control
 * into the logic's view, so the logic always reads the current selections. Open works the other
 * way: it has the logic load branches and default dates, then fills the controls from the view.
 * The form serves as the logic's Windows and shows its reports in a paged preview.
 */
#include "stock/ui/StockReportsForm.h"

#include "core/UserAction.h"
#include "print/ui/PagedPreview.h"

#include <QCheckBox>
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

TStockReportsForm::TStockReportsForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_logic(data, prompts, *this) {
    setObjectName(u"StockReportsForm"_s);
    setWindowTitle(u"Stock Reports"_s);
    LocalCheck = new QCheckBox(u"&Local Stock list"_s);
    LocalCheck->setChecked(true);
    BranchBox = new QComboBox;
    BranchBox->setObjectName(u"BranchBox"_s);
    // The branch box starts disabled to match Local being checked; the toggle handler below keeps
    // the two in step.
    BranchBox->setEnabled(false);
    ExcludeZeroCheck = new QCheckBox(u"E&xclude zero stock items"_s);
    ExcludeZeroCheck->setChecked(true);
    connect(LocalCheck, &QCheckBox::toggled, this, [this](bool local) { BranchBox->setEnabled(!local); });
    auto* stockList = new QPushButton(u"&Stock List"_s);
    auto* outOfStock = new QPushButton(u"&Out of Stock List"_s);
    // Today's date is taken at click time, so a dialog left open across midnight uses the new day.
    connect(stockList, &QPushButton::clicked, this, [this] { act([this] { m_logic.StockList(QDate::currentDate()); }); });
    connect(outOfStock, &QPushButton::clicked, this,
            [this] { act([this] { m_logic.OutOfStockList(QDate::currentDate()); }); });
    auto* lists = new QGroupBox(u"Stock lists"_s);
    auto* listForm = new QFormLayout(lists);
    listForm->addRow(LocalCheck);
    listForm->addRow(u"&Branch select:"_s, BranchBox);
    listForm->addRow(ExcludeZeroCheck);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(stockList);
    listButtons->addWidget(outOfStock);
    listForm->addRow(listButtons);

    auto* average = new QGroupBox(u"Average sales per month (Dates must span more than one Month)"_s);
    auto* averageForm = new QFormLayout(average);
    FromDate = new QDateEdit;
    ToDate = new QDateEdit;
    // Both date edits share the year/month/day format and a calendar popup.
    for (QDateEdit* d : {FromDate, ToDate}) {
        d->setDisplayFormat(u"yyyy/MM/dd"_s);
        d->setCalendarPopup(true);
    }
    averageForm->addRow(u"&From Inv Date:"_s, FromDate);
    averageForm->addRow(u"&To Inv Date:"_s, ToDate);
    auto* print = new QPushButton(u"&Print Average sales per month"_s);
    connect(print, &QPushButton::clicked, this, [this] { act([this] { m_logic.AverageSales(); }); });
    averageForm->addRow(print);

    auto* close = new QPushButton(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // With auto-default off, Enter in the dialog does not fire any report or close it.
    for (QPushButton* b : {stockList, outOfStock, print, close}) b->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists);
    layout->addWidget(average);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// The logic fills its view first; the box is cleared before items are added, so calling Open again
// does not duplicate branches.
void TStockReportsForm::Open() {
    RunAction(m_prompts, [this] { m_logic.Open(QDate::currentDate()); });
    const StockReportsLogic::View& v = m_logic.view();
    BranchBox->clear();
    BranchBox->addItems(v.branches);
    BranchBox->setCurrentIndex(v.branch);
    FromDate->setDate(v.from);
    ToDate->setDate(v.to);
    LocalCheck->setFocus();
}

// All five settings are copied on every call, whichever button was pressed, so the view never
// holds values older than the controls.
void TStockReportsForm::act(const std::function<void()>& action) {
    StockReportsLogic::View& v = m_logic.view();
    v.local = LocalCheck->isChecked();
    v.branch = BranchBox->currentIndex();
    v.excludeZero = ExcludeZeroCheck->isChecked();
    v.from = FromDate->date();
    v.to = ToDate->date();
    RunAction(m_prompts, action);
}

// Reports the logic asks to show are opened in a paged preview with this dialog as parent.
void TStockReportsForm::Preview(const QString& title, PagedReport& report) {
    PreviewPagedReport(this, m_prompts, title, report);
}

} // namespace zelko
