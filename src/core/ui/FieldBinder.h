#pragma once
// Data-aware edit fields: line edits and check boxes bound to the current
// record of a Dataset. A change typed by the user puts the record into
// editing and sets the field; moving the dataset refreshes the widgets.

#include "core/ui/DatasetModel.h"

#include <QObject>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace zelko {

class Dataset;

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(Dataset& dataset, QObject* parent = nullptr);

    // Text field, limited to the column's width.
    void bindText(QLineEdit* edit, const QString& field);
    // Number field shown with `decimals` places; only numbers can be typed.
    void bindNumber(QLineEdit* edit, const QString& field, int decimals = 2);
    // "True"/"False" flag.
    void bindFlag(QCheckBox* box, const QString& field);
    // Read-only display in the grid's format.
    void bindDisplay(QLineEdit* edit, const QString& field, GridColumn::Format format);

    // Locks or unlocks every bound editor (displays stay read-only).
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }
    void refresh();

    std::function<void(const QString& message)> onError;

private:
    struct Binding {
        QWidget* widget;
        QString field;
        enum Kind { Text, Number, Flag, Display } kind;
        int decimals = 2;
        GridColumn::Format format = GridColumn::Plain;
    };
    bool write(const QString& field, const QVariant& value);
    void show(const Binding& b);

    Dataset& m_dataset;
    std::vector<Binding> m_bindings;
    bool m_writing = false;
    bool m_readOnly = false;
};

} // namespace zelko
