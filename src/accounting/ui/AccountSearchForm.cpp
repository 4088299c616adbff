/*
 * Shows the accounts held by an AccountSearch in a grid and lets the user choose one, and also
 * runs a separate batch-type chooser. The dialog never keeps its own list: fill reads the rows and
 * the current row from the search, and every change of the grid's current cell is sent back with
 * MoveTo, so the search always points at the highlighted account. A header click re-sorts the
 * search and refills the grid. An event filter on the grid turns Enter into accept and a typed
 * character into a Jump. ChooseBatchType builds its own modal dialog over plain string lists and
 * returns a row index.
 */
#include "accounting/ui/AccountSearchForm.h"

#include "accounting/AccountSearch.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The grid is read-only, selects whole rows one at a time and hides row numbers. Tab key
// navigation is off, so Tab moves focus out of the grid instead of stepping between cells. The
// grid has no parent until a layout adopts it.
QTableWidget* pickGrid(const QStringList& titles) {
    auto* grid = new QTableWidget(0, int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setTabKeyNavigation(false);
    return grid;
}

// 10 pixels from the left edge, 400 above the bottom of the screen.
void placeLow(QDialog* dialog) {
    // When there is no primary screen the dialog keeps its default position. For example, an
    // available height of 900 gives y = 500, while a height of 300 is clamped to 0.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        dialog->move(10, std::max(0, s->availableGeometry().height() - 400));
}
} // namespace

TAccountSearchForm::TAccountSearchForm(AccountSearch& search, QWidget* parent) : QDialog(parent), m_search(search) {
    setObjectName(u"AccountSearchForm"_s);
    setWindowTitle(u"Account Search"_s);
    Grid = pickGrid({u"Account Code"_s, u"Description"_s});
    Grid->setObjectName(u"AccountGrid"_s);
    Grid->setAccessibleName(u"Accounts"_s);
    Grid->setColumnWidth(0, 110);
    // The filter lets eventFilter see the grid's key presses before the grid acts on them.
    Grid->installEventFilter(this);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Column 0 sorts by code and any other column sorts by description. fill then reloads the
        // rows in the new order and restores the search's current row.
        m_search.SortBy(column == 0 ? AccountSearch::Order::Code : AccountSearch::Order::Description);
        fill();
    });
    // The search is moved to the clicked row before accept, so the caller reads the account that
    // was double-clicked.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        m_search.MoveTo(row);
        accept();
    });
    // The signal reports -1 when no cell is current, for example while rows are cleared. The guard
    // keeps that value out of MoveTo. fill's own setCurrentCell also passes through here.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) { if (row >= 0) m_search.MoveTo(row); });
    auto* close = new QPushButton(u"Close"_s);
    // With autoDefault off, Enter does not press Close. Enter reaches the grid's filter instead.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(520, 360);
    placeLow(this);
    fill();
}

void TAccountSearchForm::fill() {
    const auto& accounts = m_search.Accounts();
    Grid->setRowCount(int(accounts.size()));
    for (int i = 0; i < int(accounts.size()); ++i) {
        Grid->setItem(i, 0, new QTableWidgetItem(accounts[i].code));
        Grid->setItem(i, 1, new QTableWidgetItem(accounts[i].description));
    }
    // A negative CurrentRow means the search has no current account, and the grid's selection is
    // left alone.
    if (m_search.CurrentRow() >= 0) Grid->setCurrentCell(m_search.CurrentRow(), 0);
}

bool TAccountSearchForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting here relies on currentCellChanged having already moved the search to the
        // highlighted row.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
        const QString text = key->text();
        // One printable character without Ctrl is accepted, so Shift and capital letters still
        // pass. The key is consumed even when Jump finds nothing, so the grid's own keyboard
        // search never moves the row.
        if (text.size() == 1 && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            if (m_search.Jump(text)) Grid->setCurrentCell(m_search.CurrentRow(), 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int ChooseBatchType(QWidget* parent, const QStringList& ids, const QStringList& descriptions, int current) {
    QDialog dialog(parent);
    dialog.setObjectName(u"BatchTypeForm"_s);
    dialog.setWindowTitle(u"Batch Type Search"_s);
    QTableWidget* grid = pickGrid({u"Batch Type ID"_s, u"Description"_s});
    grid->setObjectName(u"BatchTypeGrid"_s);
    grid->setRowCount(int(ids.size()));
    for (int i = 0; i < int(ids.size()); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(ids[i]));
        // value(i) gives an empty string when descriptions is shorter than ids.
        grid->setItem(i, 1, new QTableWidgetItem(descriptions.value(i)));
    }
    grid->resizeColumnsToContents();
    // current is a row index; -1 leaves no row current.
    if (current >= 0) grid->setCurrentCell(current, 0);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    placeLow(&dialog);
    // The grid belongs to the dialog through its layout and is read before the dialog is
    // destroyed. A rejected dialog gives -1, and so does an accepted one with no current row.
    return dialog.exec() == QDialog::Accepted ? grid->currentRow() : -1;
}

} // namespace zelko
