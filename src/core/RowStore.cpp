/*
 * Keeps a result set's rows in two forms behind one row index: raw rows are the server's bytes
 * copied into a shared arena with one offset/length cell per column, and value rows are
 * QVariantLists. m_refs gives each row's place in either form, so insert and erase move only refs.
 * value, rowValues and the fast readers decode raw cells on every call by the column types set in
 * reset, and any edit turns a raw row into a value row.
 */
#include "core/RowStore.h"

#include <charconv>
#include <mysql.h>

namespace zelko {

// Only an unsigned LONG becomes UInt: unsigned TINY, SHORT and INT24 values fit in int, while an
// unsigned 32-bit value may not. Types not listed here, such as dates, are read as text.
QMetaType::Type RawType(const MYSQL_FIELD& f) {
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR: return (f.flags & UNSIGNED_FLAG) && f.type == MYSQL_TYPE_LONG ? QMetaType::UInt
                                                                                     : QMetaType::Int;
    case MYSQL_TYPE_LONGLONG:
        return (f.flags & UNSIGNED_FLAG) ? QMetaType::ULongLong : QMetaType::LongLong;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType::Double;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    // String and blob columns whose character set number is 63 come back as byte arrays; all
    // others are decoded as UTF-8 text by RawValue.
    case MYSQL_TYPE_VARCHAR: return f.charsetnr == 63 ? QMetaType::QByteArray : QMetaType::QString;
    default: return QMetaType::QString;
    }
}

QVariant RawValue(const char* p, qsizetype length, QMetaType::Type type) {
    // A null cell still yields a variant carrying the column's type.
    if (!p) return QVariant(QMetaType(type));
    const char* end = p + length;
    switch (type) {
    case QMetaType::Int: {
        int v = 0;
        // from_chars leaves v untouched on text it cannot parse or on overflow, so such a cell
        // reads as 0; "42" reads as 42 and "abc" as 0, and the same holds for the cases below.
        std::from_chars(p, end, v);
        return v;
    }
    case QMetaType::UInt: {
        unsigned v = 0;
        std::from_chars(p, end, v);
        return v;
    }
    case QMetaType::LongLong: {
        qlonglong v = 0;
        std::from_chars(p, end, v);
        return v;
    }
    case QMetaType::ULongLong: {
        qulonglong v = 0;
        std::from_chars(p, end, v);
        return v;
    }
    case QMetaType::Double: {
        double v = 0;
        std::from_chars(p, end, v);
        return v;
    }
    case QMetaType::QByteArray: return QByteArray(p, length);
    default: return QString::fromUtf8(p, length);
    }
}

void RowStore::reset(std::vector<QMetaType::Type> types) {
    // Rows go before the types change, since raw cells are decoded by column position.
    clear();
    m_types = std::move(types);
}

// Keeps m_types, so the store is empty but keeps its columns.
void RowStore::clear() {
    m_arena.clear();
    m_cells.clear();
    m_refs.clear();
    m_values.clear();
}

// cells and lengths must hold columns() entries; a null pointer marks a SQL NULL and stores no
// bytes.
void RowStore::appendRaw(char** cells, const unsigned long* lengths) {
    const int n = columns();
    m_refs.push_back({std::int32_t(m_cells.size()), -1});
    for (int c = 0; c < n; ++c) {
        if (!cells[c]) {
            m_cells.push_back({0, -1});
            continue;
        }
        const auto offset = std::uint32_t(m_arena.size());
        // Cells keep an offset rather than a pointer because the arena's buffer may move whenever
        // it grows.
        m_arena.insert(m_arena.end(), cells[c], cells[c] + lengths[c]);
        m_cells.push_back({offset, std::int32_t(lengths[c])});
    }
}

void RowStore::append(QVariantList values) { insert(size(), std::move(values)); }

// Value rows are appended as values; raw rows have their bytes copied into this arena with fresh
// offsets, since the other store's offsets point into its own arena.
void RowStore::appendRow(const RowStore& from, int row) {
    const Ref& ref = from.m_refs[row];
    if (ref.raw < 0) {
        append(from.m_values[ref.values]);
        return;
    }
    const int n = columns();
    m_refs.push_back({std::int32_t(m_cells.size()), -1});
    for (int c = 0; c < n; ++c) {
        const Cell& cell = from.m_cells[ref.raw + c];
        if (cell.length < 0) {
            m_cells.push_back({0, -1});
            continue;
        }
        const auto offset = std::uint32_t(m_arena.size());
        const char* p = from.m_arena.data() + cell.offset;
        m_arena.insert(m_arena.end(), p, p + cell.length);
        m_cells.push_back({offset, cell.length});
    }
}

void RowStore::insert(int at, QVariantList values) {
    // The values go to the end of m_values and only the ref is placed at `at`, so every existing
    // ref's index stays valid.
    m_values.push_back(std::move(values));
    m_refs.insert(m_refs.begin() + at, Ref{-1, std::int32_t(m_values.size() - 1)});
}

// Only the ref goes: the row's bytes or values stay stored until clear or reset, which keeps every
// other ref's indices valid.
void RowStore::erase(int at) { m_refs.erase(m_refs.begin() + at); }

QVariant RowStore::decode(const Cell& cell, QMetaType::Type type) const {
    return RawValue(cell.length < 0 ? nullptr : m_arena.data() + cell.offset, cell.length, type);
}

QVariant RowStore::value(int row, int column) const {
    const Ref& ref = m_refs[row];
    if (ref.raw < 0) return m_values[ref.values][column];
    return decode(m_cells[ref.raw + column], m_types[column]);
}

bool RowStore::isNull(int row, int column) const {
    const Ref& ref = m_refs[row];
    if (ref.raw < 0) return m_values[ref.values][column].isNull();
    return m_cells[ref.raw + column].length < 0;
}

QVariantList RowStore::rowValues(int row) const {
    const Ref& ref = m_refs[row];
    if (ref.raw < 0) return m_values[ref.values];
    QVariantList out;
    out.reserve(columns());
    for (int c = 0; c < columns(); ++c) out.append(decode(m_cells[ref.raw + c], m_types[c]));
    return out;
}

// A raw row is not changed in place: it becomes a value row with a new m_values entry, and its raw
// cells stay unused in the arena.
void RowStore::setRow(int row, QVariantList values) {
    Ref& ref = m_refs[row];
    if (ref.raw < 0) {
        m_values[ref.values] = std::move(values);
        return;
    }
    m_values.push_back(std::move(values));
    ref = {-1, std::int32_t(m_values.size() - 1)};
}

// Decodes the whole row, so the first edit of a raw row turns all its cells into values.
void RowStore::setValue(int row, int column, const QVariant& value) {
    QVariantList values = rowValues(row);
    values[column] = value;
    setRow(row, std::move(values));
}

// Fills *value for value rows and *raw for non-null raw cells; the other output is left untouched.
RowStore::CellKind RowStore::cell(int row, int column, std::string_view* raw,
                                  const QVariant** value) const {
    const Ref& ref = m_refs[row];
    if (ref.raw < 0) {
        *value = &m_values[ref.values][column];
        return (*value)->isNull() ? CellKind::Null : CellKind::Value;
    }
    const Cell& c = m_cells[ref.raw + column];
    if (c.length < 0) return CellKind::Null;
    *raw = std::string_view(m_arena.data() + c.offset, std::size_t(c.length));
    return CellKind::Raw;
}

bool RowStore::textAt(int row, int column, QString* out) const {
    std::string_view raw;
    const QVariant* value = nullptr;
    switch (cell(row, column, &raw, &value)) {
    case CellKind::Null: return false;
    case CellKind::Raw: *out = QString::fromUtf8(raw.data(), qsizetype(raw.size())); return true;
    case CellKind::Value: *out = value->toString(); return true;
    }
    // Reached only for a CellKind outside the three above.
    return false;
}

bool RowStore::numberAt(int row, int column, double* out) const {
    std::string_view raw;
    const QVariant* value = nullptr;
    switch (cell(row, column, &raw, &value)) {
    case CellKind::Null: return false;
    // Raw text is parsed directly whatever the column's type; "3.50" gives 3.5 and unparsable text
    // gives 0.
    case CellKind::Raw: *out = 0; std::from_chars(raw.data(), raw.data() + raw.size(), *out); return true;
    case CellKind::Value: *out = value->toDouble(); return true;
    }
    return false;
}

bool RowStore::integerAt(int row, int column, qlonglong* out) const {
    std::string_view raw;
    const QVariant* value = nullptr;
    switch (cell(row, column, &raw, &value)) {
    case CellKind::Null: return false;
    // An integer parse stops at the first non-digit, so the raw text "3.50" gives 3 and "abc"
    // gives 0.
    case CellKind::Raw: *out = 0; std::from_chars(raw.data(), raw.data() + raw.size(), *out); return true;
    case CellKind::Value: *out = value->toLongLong(); return true;
    }
    return false;
}

} // namespace zelko
