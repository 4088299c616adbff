/*
 * Binds line edits and check boxes to fields of the dataset's current record. Each bind call
 * records a Binding, connects the widget's user signal to write(), and shows the current value at
 * once. write() puts the record into editing, sets the field and reports DatabaseError through
 * onError. Dataset moves, resets and changes to the current row call refresh(), which redraws
 * every binding through show().
 */
#include "core/ui/FieldBinder.h"

#include "core/Dataset.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace zelko {

FieldBinder::FieldBinder(Dataset& dataset, QObject* parent) : QObject(parent), m_dataset(dataset) {
    connect(&dataset, &Dataset::currentChanged, this, &FieldBinder::refresh);
    connect(&dataset, &Dataset::dataReset, this, &FieldBinder::refresh);
    // m_writing is true only inside write(), so a rowChanged raised by our own SetValue does not
    // redraw the widget the user is typing in.
    connect(&dataset, &Dataset::rowChanged, this, [this](int row) {
        if (!m_writing && row == m_dataset.RecNo()) refresh();
    });
}

// Returns false only when the dataset throws DatabaseError. The message goes to onError if it is
// set, and m_writing is cleared on both paths.
bool FieldBinder::write(const QString& field, const QVariant& value) {
    m_writing = true;
    bool ok = true;
    try {
        if (!m_dataset.Editing()) m_dataset.Edit();
        m_dataset.SetValue(field, value);
    } catch (const DatabaseError& e) {
        ok = false;
        if (onError) onError(e.message());
    }
    m_writing = false;
    return ok;
}

void FieldBinder::bindText(QLineEdit* edit, const QString& field) {
    m_bindings.push_back({edit, field, Binding::Text});
    // A width of 0 or less leaves the edit without a length limit.
    if (const int width = m_dataset.FieldWidth(field); width > 0) edit->setMaxLength(width);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { write(field, text); });
    show(m_bindings.back());
}

void FieldBinder::bindNumber(QLineEdit* edit, const QString& field, int decimals) {
    m_bindings.push_back({edit, field, Binding::Number, decimals});
    // Accepts -99999999 to 99999999 with `decimals` places. The C locale makes "." the decimal
    // separator whatever the system locale is.
    auto* validator = new QDoubleValidator(-99999999.0, 99999999.0, decimals, edit);
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
    edit->setAlignment(Qt::AlignRight);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        // "", "-" and "." are steps on the way to a number: nothing to store yet.
        bool ok = false;
        const double v = text.toDouble(&ok);
        // Blank or whitespace-only text stores a null value. Text that does not parse stores
        // nothing, so the field keeps its last number.
        if (text.trimmed().isEmpty())
            write(field, QVariant());
        else if (ok)
            write(field, v);
    });
    // On leaving the field the stored value is shown again in fixed form. For example, "3.5" with
    // 2 decimals becomes "3.50".
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        for (const Binding& b : m_bindings)
            if (b.widget == edit) show(b);
    });
    show(m_bindings.back());
}

void FieldBinder::bindFlag(QCheckBox* box, const QString& field) {
    m_bindings.push_back({box, field, Binding::Flag});
    connect(box, &QCheckBox::clicked, this,
            [this, field](bool on) { write(field, on ? u"True"_s : u"False"_s); });
    show(m_bindings.back());
}

void FieldBinder::bindDisplay(QLineEdit* edit, const QString& field, GridColumn::Format format) {
    Binding b{edit, field, Binding::Display};
    b.format = format;
    m_bindings.push_back(b);
    edit->setReadOnly(true);
    show(m_bindings.back());
}

void FieldBinder::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (const Binding& b : m_bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget))
            edit->setReadOnly(readOnly || b.kind == Binding::Display);
        else if (auto* box = qobject_cast<QCheckBox*>(b.widget))
            box->setEnabled(!readOnly);
    }
}

void FieldBinder::show(const Binding& b) {
    // With no active dataset, no current record (RecNo below 0) or an unknown field, the value is
    // null. It then shows as empty text or an unchecked box.
    const bool has = m_dataset.Active() && m_dataset.RecNo() >= 0 && m_dataset.HasField(b.field);
    const QVariant v = has ? m_dataset.Value(b.field) : QVariant();
    switch (b.kind) {
    case Binding::Text: static_cast<QLineEdit*>(b.widget)->setText(v.toString()); break;
    case Binding::Number:
        static_cast<QLineEdit*>(b.widget)->setText(v.isNull() ? QString()
                                                              : QString::number(v.toDouble(), 'f', b.decimals));
        break;
    // Only the exact text "True" checks the box; any other value clears it.
    case Binding::Flag: static_cast<QCheckBox*>(b.widget)->setChecked(v.toString() == u"True"); break;
    case Binding::Display:
        static_cast<QLineEdit*>(b.widget)->setText(DatasetModel::FormatValue(v, b.format));
        break;
    }
}

void FieldBinder::refresh() {
    for (const Binding& b : m_bindings) show(b);
}

} // namespace zelko
