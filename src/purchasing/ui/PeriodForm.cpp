/*
 * Shows the given periods in a modal dialog as a read-only grid where one whole row is selected at
 * a time, with the '-' in each date shown as '/'. The caller reads CurrentRow once exec returns.
 */
#include "purchasing/ui/PeriodForm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

TPeriodForm::TPeriodForm(const std::vector<BooksPeriod>& periods, QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"PeriodForm"_s);
    setWindowTitle(u"Periods"_s);
    // One row per period and three columns, in the order of the vector.
    Grid = new QTableWidget(int(periods.size()), 3);
    Grid->setObjectName(u"PeriodGrid"_s);
    Grid->setHorizontalHeaderLabels({u"Period"_s, u"Start Date"_s, u"End Date"_s});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    for (int row = 0; row < int(periods.size()); ++row) {
        const BooksPeriod& p = periods[std::size_t(row)];
        const QString texts[] = {QString::number(p.id), QString(p.start).replace(u'-', u'/'),
                                 QString(p.end).replace(u'-', u'/')};
        for (int column = 0; column < 3; ++column)
            Grid->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    // The first row starts current, so closing at once chooses row 0. An empty list leaves no
    // current row.
    if (!periods.empty()) Grid->setCurrentCell(0, 0);
    Grid->resizeColumnsToContents();
    // Enter in the grid closes the window on the row.
    connect(Grid, &QTableWidget::cellActivated, this, [this] { accept(); });
    auto* close = new QPushButton(u"Close"_s);
    // Not an auto-default button, so Enter in the grid activates the row instead of pressing
    // Close.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    Grid->setFocus();
    resize(420, 360);
}

// -1 when there is no current row, as with an empty period list.
int TPeriodForm::CurrentRow() const {
    return Grid->currentRow();
}

} // namespace zelko
