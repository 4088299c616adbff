#pragma once
// A Qt table model over a Dataset: the columns a grid shows, their titles,
// formats and read-only marks, row colours, and a highlighted column.

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <vector>

namespace zelko {

class Dataset;

struct GridColumn {
    enum Format { Plain, Money, Quantity, Date };
    QString field;
    QString title; // the field name when empty
    Format format = Plain;
    bool readOnly = false;
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetModel(Dataset& dataset, std::vector<GridColumn> columns, QObject* parent = nullptr);

    Dataset& dataset() const { return m_dataset; }
    const std::vector<GridColumn>& columns() const { return m_columns; }
    void setColumnTitle(int column, const QString& title);
    void setColumnReadOnly(int column, bool readOnly);

    // Whether cells may be edited at all (columns marked read-only never are).
    void setEditable(bool editable) { m_editable = editable; }
    bool editable() const { return m_editable; }
    // The column drawn with the tool-tip background (-1: none).
    void setHighlightedColumn(int column);
    int highlightedColumn() const { return m_highlight; }
    // Text colour of a row; an invalid colour keeps the grid's own.
    std::function<QColor(int row)> rowTextColour;
    // A value the database refuses (or that does not fit the column's kind).
    std::function<void(const QString& message)> onError;

    // Text of a value as the grid shows it.
    static QString FormatValue(const QVariant& value, GridColumn::Format format);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    Dataset& m_dataset;
    std::vector<GridColumn> m_columns;
    bool m_editable = false;
    int m_highlight = -1;
};

} // namespace zelko
