/*
 * Keeps a table view's current index and a Dataset's current record in step both ways:
 * followDataset moves the grid to the record, currentChanged moves the record to the grid, and
 * m_syncing stops each from answering the other. For a windowed dataset a separate position bar
 * from 0 to 10000 stands for the dataset's Position and drives First, Last, moves by rows and
 * MoveToPosition. User moves go through guarded, which passes a DatabaseError to the model's
 * onError and redraws the bar. Drags and window fills wait for the event loop, their flags letting
 * one be queued at a time.
 */
#include "core/ui/DatasetGrid.h"

#include "core/Dataset.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace zelko {

namespace {
// Cell editors of text columns take no more characters than the column holds.
class WidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* model = qobject_cast<const DatasetModel*>(index.model());
        // Only a line editor over a DatasetModel is limited; a width of zero or less leaves the
        // length free.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && model) {
            const int width = model->dataset().FieldWidth(model->columns()[index.column()].field);
            if (width > 0) line->setMaxLength(width);
        }
        return editor;
    }
};
} // namespace

DatasetGrid::DatasetGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new WidthDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows of the font height plus 6 pixels; positionAction counts a page from this height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setTabKeyNavigation(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DatasetGrid::titleClicked);
}

void DatasetGrid::setDataset(Dataset& dataset, std::vector<GridColumn> columns) {
    m_model = new DatasetModel(dataset, std::move(columns), this);
    setModel(m_model);
    connect(&dataset, &Dataset::currentChanged, this, &DatasetGrid::followDataset);
    // A windowed dataset that fetched or dropped rows keeps the current
    // record on the same line of the screen.
    connect(&dataset, &Dataset::aboutToReset, this, [this] {
        // The current row's distance from the top visible row, saved before the model resets:
        // current row 25 with row 20 on top gives 5; -1 with no current row or no row shown.
        const int top = rowAt(0);
        m_visualLine = currentIndex().isValid() && top >= 0 ? currentIndex().row() - top : -1;
    });
    connect(&dataset, &Dataset::dataReset, this, [this, &dataset] {
        updateWindowed();
        followDataset(dataset.RecNo());
        if (m_positionBar && m_visualLine >= 0 && dataset.RecNo() >= 0)
            verticalScrollBar()->setValue(std::max(0, dataset.RecNo() - m_visualLine));
    });
    updateWindowed();
    followDataset(dataset.RecNo());
}

void DatasetGrid::updateWindowed() {
    const bool windowed = m_model && m_model->dataset().Windowed();
    if (windowed == (m_positionBar != nullptr)) return;
    if (windowed) {
        // The grid's own scroll bar would cover only the rows held.
        m_positionBar = new QScrollBar(Qt::Vertical, this);
        m_positionBar->setObjectName(QStringLiteral("PositionBar"));
        m_positionBar->setAccessibleName(tr("Position"));
        // A value out of 10000 is a fraction of all rows: 2500 is a quarter of the way.
        m_positionBar->setRange(0, 10000);
        m_positionBar->setPageStep(500);
        m_positionBar->setFocusPolicy(Qt::NoFocus);
        connect(m_positionBar, &QScrollBar::actionTriggered, this, &DatasetGrid::positionAction);
        connect(m_positionBar, &QScrollBar::sliderReleased, this, [this] {
            guarded([this] { m_model->dataset().MoveToPosition(m_positionBar->value() / 10000.0); });
        });
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_positionBar->show();
    } else {
        delete m_positionBar;
        m_positionBar = nullptr;
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    updateGeometries();
}

void DatasetGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (!m_positionBar) return;
    // Room for the position bar right of the cells.
    QMargins margins = viewportMargins();
    const int width = m_positionBar->sizeHint().width();
    if (margins.right() != width) {
        margins.setRight(width);
        setViewportMargins(margins);
    }
    const QRect cells = viewport()->geometry();
    horizontalHeader()->setGeometry(cells.left(), cells.top() - margins.top(), cells.width(),
                                    margins.top());
    m_positionBar->setGeometry(cells.right() + 1, cells.top(), width, cells.height());
}

void DatasetGrid::showPosition() {
    // Left alone while the thumb is held so the bar does not jump under the mouse; signals are
    // blocked while the value is set from Position, 0.3725 giving 3725.
    if (!m_positionBar || m_positionBar->isSliderDown()) return;
    const QSignalBlocker block(m_positionBar);
    m_positionBar->setValue(int(std::lround(m_model->dataset().Position() * 10000.0)));
}

void DatasetGrid::guarded(const std::function<void()>& move) {
    if (!m_model) return;
    try {
        move();
    } catch (const DatabaseError& e) {
        if (m_model->onError) m_model->onError(e.message());
    }
    // Runs even after a failure, so the bar shows where the dataset stopped.
    showPosition();
}

void DatasetGrid::moveBy(int rows) {
    Dataset& d = m_model->dataset();
    guarded([&d, rows] {
        // Steps one record at a time and stops early at the end or start; zero rows moves nothing.
        for (int i = 0; i < std::abs(rows) && !(rows > 0 ? d.Eof() : d.Bof()); ++i)
            rows > 0 ? d.Next() : d.Prior();
    });
}

void DatasetGrid::positionAction(int action) {
    Dataset& d = m_model->dataset();
    // A page is the visible rows less one, at least 1: a 300-pixel viewport with 20-pixel rows
    // gives 14.
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: moveBy(1); break;
    case QAbstractSlider::SliderSingleStepSub: moveBy(-1); break;
    case QAbstractSlider::SliderPageStepAdd: moveBy(page); break;
    case QAbstractSlider::SliderPageStepSub: moveBy(-page); break;
    case QAbstractSlider::SliderToMinimum: guarded([&d] { d.First(); }); break;
    case QAbstractSlider::SliderToMaximum: guarded([&d] { d.Last(); }); break;
    case QAbstractSlider::SliderMove:
        // Dragging: the rows follow the thumb, to where it is by the time
        // the grid is free again (moves made meanwhile are not each fetched).
        if (!m_dragQueued) {
            m_dragQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_dragQueued = false;
                guarded([this] {
                    m_model->dataset().MoveToPosition(m_positionBar->sliderPosition() / 10000.0);
                });
            });
        }
        break;
    default: break;
    }
}

void DatasetGrid::followDataset(int row) {
    // m_syncing makes a call from inside currentChanged, or from this one's own setCurrentIndex,
    // return at once so the dataset is not moved back.
    if (m_syncing || !m_model) return;
    m_syncing = true;
    if (row < 0) {
        setCurrentIndex({});
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = m_model->index(row, column);
        if (currentIndex() != target) setCurrentIndex(target);
        scrollTo(target);
    }
    m_syncing = false;
    showPosition();
}

void DatasetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves the dataset only for a row change the grid made itself, not one made by followDataset.
    if (m_syncing || !m_model || !current.isValid()) return;
    Dataset& d = m_model->dataset();
    if (current.row() == d.RecNo()) return;
    m_syncing = true;
    try {
        d.MoveTo(current.row()); // stores a pending edit first
    } catch (const DatabaseError& e) {
        if (m_model->onError) m_model->onError(e.message());
    }
    m_syncing = false;
    // If the move failed or landed elsewhere, the grid goes back to the record the dataset holds.
    if (d.RecNo() != current.row()) followDataset(d.RecNo());
    showPosition();
    // More rows are fetched once the move is complete, not inside it.
    if (d.Windowed() && !m_fillQueued) {
        // m_fillQueued lets many moves before the timer fires share one FillWindow.
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fillQueued = false;
            guarded([this] { m_model->dataset().FillWindow(); });
        });
    }
}

void DatasetGrid::keyboardSearch(const QString& search) {
    if (m_model && m_model->dataset().Editing()) return;
    QTableView::keyboardSearch(search);
}

void DatasetGrid::commitEditing() {
    // Only an editor of this grid that has the focus is committed; NoHint closes it without moving
    // to another cell.
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DatasetGrid::keyPressEvent(QKeyEvent* event) {
    // Sent before the key is handled, so it also covers keys this method consumes.
    Q_EMIT keyActivity();
    if (state() != QAbstractItemView::EditingState) {
        // Over a windowed dataset, Ctrl+Home and Ctrl+End go to the first
        // and last of all rows, not of the rows held.
        if (m_positionBar && (event->modifiers() & Qt::ControlModifier) &&
            (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
            Dataset& d = m_model->dataset();
            const bool home = event->key() == Qt::Key_Home;
            guarded([&d, home] { home ? d.First() : d.Last(); });
            return;
        }
        // While editing, Enter goes to the view and ends the edit; otherwise it is only signalled.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Q_EMIT enterPressed();
            return;
        }
        const QString text = event->text();
        // A single printable character without Ctrl or Alt; Shift may be held.
        if (m_charJump && text.size() == 1 && text[0].isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            Q_EMIT charTyped(text[0]);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DatasetGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    Q_EMIT keyActivity();
}

void DatasetGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT keyActivity();
    // Signalled only when the double click falls on a cell, not on the empty area below the rows.
    if (indexAt(event->position().toPoint()).isValid()) Q_EMIT rowDoubleClicked();
}

void DatasetGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    Q_EMIT keyActivity();
}

void DatasetGrid::wheelEvent(QWheelEvent* event) {
    if (m_positionBar) {
        // The wheel moves the current record, three rows a notch, so the
        // rows held always surround what is shown.
        m_wheelRest += event->angleDelta().y();
        const int notches = m_wheelRest / 120;
        m_wheelRest -= notches * 120;
        if (notches != 0) moveBy(-3 * notches);
        event->accept();
    } else {
        QTableView::wheelEvent(event);
    }
    Q_EMIT keyActivity();
}

} // namespace zelko
