/*
 * Cells are stored as UTF-8 bytes one after another in one block. m_cellEnd holds each cell's end
 * offset and m_rowStart each row's first cell index, so a cell runs from the previous cell's end
 * to its own. Adding text goes through room and grow. Reading slices the block and turns bytes
 * into a QString only when a cell or row is asked for.
 */
#include "sheets/CellRows.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zelko {

char* CellRows::grow(qsizetype bytes) {
    // Offsets are kept as 32-bit values, so text past 4 GiB in all cannot be indexed and is
    // refused.
    if (m_used + bytes > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw std::length_error("more cell text than a sheet holds");
    // The block grows to what is needed or by half again plus 4096, whichever is larger: at 10000
    // bytes, 100 more makes it 19096.
    m_bytes.resize(std::max(m_used + bytes, m_bytes.size() + m_bytes.size() / 2 + 4096));
    return m_bytes.data() + m_used;
}

void CellRows::AddCell(QStringView text) {
    if (!text.isEmpty()) {
        // UTF-8 takes at most three bytes for each UTF-16 unit.
        char* out = room(text.size() * 3);
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        // Only the bytes actually written are counted. The unused rest of the three-per-unit room
        // stays free for the next cell.
        m_used += utf8.appendToBuffer(out, text) - out;
    }
    endCell();
}

void CellRows::AddRow(const QStringList& cells) {
    AddRow();
    for (const QString& cell : cells) AddCell(cell);
}

qsizetype CellRows::Width(std::size_t row) const {
    return m_width >= 0 ? m_width : storedWidth(row);
}

QByteArrayView CellRows::bytes(std::size_t row, qsizetype column) const {
    // A column past the stored cells but within a set width reads as empty, which is how short
    // rows are padded to the header's width.
    if (column < 0 || column >= storedWidth(row) || (m_width >= 0 && column >= m_width)) return {};
    const std::size_t cell = m_rowStart[row] + std::size_t(column);
    const std::uint32_t begin = cell == 0 ? 0 : m_cellEnd[cell - 1];
    return QByteArrayView(m_bytes.constData() + begin, m_cellEnd[cell] - begin);
}

QString CellRows::Cell(std::size_t row, qsizetype column) const {
    return QString::fromUtf8(bytes(row, column));
}

bool CellRows::Blank(std::size_t row, qsizetype column) const {
    const QByteArrayView text = bytes(row, column);
    for (const char c : text) {
        // ASCII whitespace is judged byte by byte. The first non-ASCII byte falls back to decoding
        // the cell so that trimmed() can judge Unicode spaces.
        if (static_cast<unsigned char>(c) >= 0x80) return Cell(row, column).trimmed().isEmpty();
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    }
    return true;
}

QStringList CellRows::Row(std::size_t row) const {
    QStringList cells;
    const qsizetype width = Width(row);
    cells.reserve(width);
    for (qsizetype c = 0; c < width; ++c) cells.append(Cell(row, c));
    return cells;
}

bool operator==(const CellRows& rows, const std::vector<QStringList>& list) {
    if (rows.size() != list.size()) return false;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (rows.Row(i) != list[i]) return false;
    return true;
}

} // namespace zelko
