/*
 * Presents a Dataset as a flat table: each row is a record and each column reads the field its
 * GridColumn names. The dataset's about-to and done signals become the model's matching begin and
 * end calls, so the dataset must send them in pairs. Cells are shown through FormatValue; an edit
 * moves the dataset to the row, starts editing and stores the value, handing a DatabaseError to
 * onError.
 */
#include "core/ui/DatasetModel.h"

#include "core/Dataset.h"

#include <QApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace zelko {

DatasetModel::DatasetModel(Dataset& dataset, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(std::move(columns)) {
    connect(&m_dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_dataset, &Dataset::dataReset, this, [this] { endResetModel(); });
    connect(&m_dataset, &Dataset::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(&m_dataset, &Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(&m_dataset, &Dataset::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(&m_dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&m_dataset, &Dataset::rowChanged, this, [this](int row) {
        // A row signalled outside the rows counted is ignored.
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Calculated fields such as a line number depend on the state.
    connect(&m_dataset, &Dataset::stateChanged, this, [this] {
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
}

void DatasetModel::setColumnTitle(int column, const QString& title) {
    // at() throws for a column outside the list; only that column's header is redrawn.
    m_columns.at(column).title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setColumnReadOnly(int column, bool readOnly) {
    // Nothing is repainted: flags are read again at the next edit.
    m_columns.at(column).readOnly = readOnly;
}

void DatasetModel::setHighlightedColumn(int column) {
    const int old = m_highlight;
    m_highlight = column;
    // Both the old and the new column repaint their background; -1 for none is skipped, as is an
    // empty table.
    for (int c : {old, column})
        if (c >= 0 && c < columnCount() && rowCount() > 0)
            Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::BackgroundRole});
}

QString DatasetModel::FormatValue(const QVariant& value, GridColumn::Format format) {
    // A null value shows empty; Money and Quantity get two decimals, 12.5 giving 12.50; a Date is
    // a number padded to eight digits and read as yyyymmdd, 5 giving 0000/00/05.
    if (value.isNull()) return {};
    switch (format) {
    case GridColumn::Money:
    case GridColumn::Quantity: return QString::number(value.toDouble(), 'f', 2);
    case GridColumn::Date: {
        // display mask "0000/00/00"
        const QString digits = QString::number(value.toLongLong()).rightJustified(8, u'0');
        return digits.left(4) + u'/' + digits.mid(4, 2) + u'/' + digits.mid(6);
    }
    default: return value.toString();
    }
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_dataset.RecordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const GridColumn& column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return FormatValue(m_dataset.ValueAt(index.row(), column.field), column.format);
    case Qt::EditRole: {
        const QVariant v = m_dataset.ValueAt(index.row(), column.field);
        // Plain columns edit their text; others edit the same formatted text the cell shows.
        return column.format == GridColumn::Plain ? v.toString() : FormatValue(v, column.format);
    }
    case Qt::TextAlignmentRole:
        // Plain and Date columns are left-aligned, the number formats right-aligned.
        return column.format == GridColumn::Plain || column.format == GridColumn::Date
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (rowTextColour) {
            const QColor c = rowTextColour(index.row());
            if (c.isValid()) return c;
        }
        return {};
    case Qt::BackgroundRole:
        if (index.column() == m_highlight) return QApplication::palette().toolTipBase();
        return {};
    default: return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = m_columns[section];
    // An untitled column shows its field name.
    return c.title.isEmpty() ? c.field : c.title;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editable only while m_editable is set and the column is not read-only.
    if (index.isValid() && m_editable && !m_columns[index.column()].readOnly) f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const GridColumn& column = m_columns[index.column()];
    try {
        // The dataset is moved to the edited row first so the value goes to that record, and put
        // into edit state only if not already there.
        if (m_dataset.RecNo() != index.row()) m_dataset.MoveTo(index.row());
        if (!m_dataset.Editing()) m_dataset.Edit();
        m_dataset.SetValue(column.field, value);
    } catch (const DatabaseError& e) {
        if (onError) onError(e.message());
        // On failure the message goes to onError and false tells the view the value was not taken.
        return false;
    }
    return true;
}

} // namespace zelko
