#pragma once
// A read row's values as head office and the branch exchange them: a text
// as stored and empty for none, a number and 0 for none.

#include "core/Statement.h"

#include <QVariant>
#include <string_view>

namespace zelko {

inline QVariant TextOrEmpty(const Row& r, int i) {
    const QString t = r.Text(i);
    return t.isNull() ? QStringLiteral("") : t;
}
inline QVariant NumberOrZero(const Row& r, int i) {
    return r.IsNull(i) ? QVariant(0) : r.Value(i);
}

// A column carried between a branch and head office, with the kind of its
// values by name: a new column says how it travels where it is listed.
enum class Carried { Text, Number, AsIs /* NULL stays NULL */ };
struct CarriedColumn {
    const char16_t* name;
    Carried kind;
};

// "a, b, c": the columns' names for a select or an insert.
template <std::size_t N>
QString ColumnNames(const CarriedColumn (&columns)[N]) {
    QString names;
    for (const CarriedColumn& c : columns) {
        if (!names.isEmpty()) names += QStringLiteral(", ");
        names += QString::fromUtf16(c.name);
    }
    return names;
}
// Where a column stands in the list, -1 when not there.
template <std::size_t N>
constexpr int ColumnIndex(const CarriedColumn (&columns)[N], std::u16string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::u16string_view(columns[i].name) == name) return int(i);
    return -1;
}
// The row's value of column i as it travels; a row not there: the kind's empty value.
inline QVariant CarriedValue(const Row* r, int i, Carried kind) {
    if (!r) return kind == Carried::Text ? QVariant(QStringLiteral("")) : kind == Carried::Number ? QVariant(0) : QVariant();
    switch (kind) {
    case Carried::Text: return TextOrEmpty(*r, i);
    case Carried::Number: return NumberOrZero(*r, i);
    case Carried::AsIs: return r->Value(i);
    }
    return {};
}
// The row's values of these columns, starting at column `first` of the row.
template <std::size_t N>
QVariantList CarriedValues(const Row* r, const CarriedColumn (&columns)[N], int first = 0) {
    QVariantList values;
    for (std::size_t i = 0; i < N; ++i) values.append(CarriedValue(r, first + int(i), columns[i].kind));
    return values;
}

} // namespace zelko
