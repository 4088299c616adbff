#pragma once
// The rows of a Dataset. Rows read from the server are kept as their raw
// text in one arena and turned into values only when a cell is read, so
// opening 100,000 stock items costs one copy of the bytes, not millions of
// small allocations. Rows the program stores or adds are kept as values.

#include <QMetaType>
#include <QVariant>
#include <cstdint>
#include <string_view>
#include <vector>

struct st_mysql_field;

namespace zelko {

// The kind of value a column of the server's result holds.
QMetaType::Type RawType(const st_mysql_field& field);
// A cell as the client library gives it (its text, `length` bytes; null
// when `text` is null) read as a value of `type`.
QVariant RawValue(const char* text, qsizetype length, QMetaType::Type type);

class RowStore {
public:
    // Starts over with columns of these kinds.
    void reset(std::vector<QMetaType::Type> types);
    // Starts over with the columns of another store.
    void resetLike(const RowStore& other) { reset(other.m_types); }
    void clear();

    int size() const { return int(m_refs.size()); }
    bool empty() const { return m_refs.empty(); }
    int columns() const { return int(m_types.size()); }

    // A row as the server sent it: one text (or null) per column.
    void appendRaw(char** cells, const unsigned long* lengths);
    void append(QVariantList values);
    // A copy of another store's row (same columns), raw rows staying raw.
    void appendRow(const RowStore& from, int row);
    void insert(int at, QVariantList values);
    void erase(int at);

    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    QVariantList rowValues(int row) const;
    void setRow(int row, QVariantList values);
    void setValue(int row, int column, const QVariant& value);

    // Fast comparisons for locating records without building values.
    bool textAt(int row, int column, QString* out) const; // false when null
    bool numberAt(int row, int column, double* out) const;
    bool integerAt(int row, int column, qlonglong* out) const;

private:
    struct Cell {
        std::uint32_t offset;
        std::int32_t length; // -1: null
    };
    struct Ref {
        std::int32_t raw; // index of the first cell of a raw row, or -1
        std::int32_t values; // index into m_values, or -1
    };
    QVariant decode(const Cell& cell, QMetaType::Type type) const;
    // A cell for the fast readers: null, the server's text (raw) or a stored value.
    enum class CellKind { Null, Raw, Value };
    CellKind cell(int row, int column, std::string_view* raw, const QVariant** value) const;

    std::vector<QMetaType::Type> m_types;
    std::vector<char> m_arena;
    std::vector<Cell> m_cells;
    std::vector<Ref> m_refs;
    std::vector<QVariantList> m_values;
};

} // namespace zelko
