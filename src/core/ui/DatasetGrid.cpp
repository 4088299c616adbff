#include "core/ui/DatasetGrid.h"

#include "core/Dataset.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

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
    connect(&dataset, &Dataset::dataReset, this, [this, &dataset] { followDataset(dataset.RecNo()); });
    followDataset(dataset.RecNo());
}

void DatasetGrid::followDataset(int row) {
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
}

void DatasetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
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
    if (d.RecNo() != current.row()) followDataset(d.RecNo());
}

void DatasetGrid::commitEditing() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DatasetGrid::keyPressEvent(QKeyEvent* event) {
    Q_EMIT keyActivity();
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Q_EMIT enterPressed();
            return;
        }
        const QString text = event->text();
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
    if (indexAt(event->position().toPoint()).isValid()) Q_EMIT rowDoubleClicked();
}

void DatasetGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    Q_EMIT keyActivity();
}

void DatasetGrid::wheelEvent(QWheelEvent* event) {
    QTableView::wheelEvent(event);
    Q_EMIT keyActivity();
}

} // namespace zelko
