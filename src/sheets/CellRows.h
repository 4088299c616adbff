#pragma once
// Rows of cell texts kept in one block as UTF-8: a price list of a million
// rows of ten cells is one block that grows, not ten million small strings
// made and freed one by one.

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zelko {

class CellRows {
public:
    std::size_t size() const { return m_rowStart.size(); }
    bool empty() const { return m_rowStart.empty(); }
    void ReserveCells(qint64 cells, qint64 rows) {
        m_cellEnd.reserve(std::size_t(cells));
        m_rowStart.reserve(std::size_t(rows));
    }
    // Room made at once for cells of `bytes` bytes of UTF-8 in all.
    void ReserveBytes(qsizetype bytes) {
        if (bytes > m_bytes.size()) m_bytes.resize(bytes);
    }

    // A new row, without cells; cells are added to the last row.
    void AddRow() { m_rowStart.push_back(std::uint32_t(m_cellEnd.size())); }
    void AddRow(const QStringList& cells);
    void AddCell(QStringView text);
    // A cell given as UTF-8 (valid UTF-8: the readers check the file first).
    void AddCellUtf8(const char* text, qsizetype bytes) {
        if (bytes > 0) {
            std::memcpy(room(bytes), text, std::size_t(bytes));
            m_used += bytes;
        }
        endCell();
    }

    // Every row read as exactly `columns` cells (the last ones cut, or empty
    // ones added); -1 (the default) reads each row as wide as it was added.
    void SetWidth(qsizetype columns) { m_width = columns; }

    qsizetype Width(std::size_t row) const;
    // The text of a cell; empty past the row's cells.
    QString Cell(std::size_t row, qsizetype column) const;
    // Whether a cell is empty or only spaces.
    bool Blank(std::size_t row, qsizetype column) const;
    // A row's cells (a copy).
    QStringList Row(std::size_t row) const;
    QStringList operator[](std::size_t row) const { return Row(row); }
    QStringList back() const { return Row(size() - 1); }

    class const_iterator {
    public:
        const_iterator(const CellRows* rows, std::size_t row) : m_rows(rows), m_row(row) {}
        QStringList operator*() const { return m_rows->Row(m_row); }
        const_iterator& operator++() {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        const CellRows* m_rows;
        std::size_t m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const CellRows& rows, const std::vector<QStringList>& list);

private:
    qsizetype storedWidth(std::size_t row) const {
        const std::size_t end = row + 1 < size() ? m_rowStart[row + 1] : m_cellEnd.size();
        return qsizetype(end - m_rowStart[row]);
    }
    // Room for `bytes` more bytes, the block growing by half again.
    char* room(qsizetype bytes) {
        return m_used + bytes <= m_bytes.size() ? m_bytes.data() + m_used : grow(bytes);
    }
    char* grow(qsizetype bytes);
    void endCell() {
        if (m_rowStart.empty()) AddRow();
        m_cellEnd.push_back(std::uint32_t(m_used));
    }
    // A cell's bytes; empty past the row's cells.
    QByteArrayView bytes(std::size_t row, qsizetype column) const;

    QByteArray m_bytes;                   // every cell's text, one after the other
    qsizetype m_used = 0;                 // the bytes of m_bytes in use
    std::vector<std::uint32_t> m_cellEnd; // each cell's end in m_bytes
    std::vector<std::uint32_t> m_rowStart; // each row's first cell
    qsizetype m_width = -1;
};

} // namespace zelko
