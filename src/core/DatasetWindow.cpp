// Dataset: windowed views of tables that can be large. The rows held are a
// slice of the select in the order of one column with Nr breaking ties; a
// slice is fetched by a key range ("the rows after this key, in order, the
// first 100"), which the server answers from the column's index however
// many rows the table holds.
#include "core/Dataset.h"

#include "core/Connection.h"
#include "core/DatasetInternal.h"
#include "core/Sql.h"
#include "core/Statement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace zelko::datasetinternal;

namespace zelko {

void Dataset::SetWindowOrder(const QString& column, bool descending) {
    m_orderColumn = column;
    m_orderDesc = descending;
}

int Dataset::windowOrderIndex() const {
    const int idx = FieldIndex(m_orderColumn);
    if (idx < 0 || idx >= m_dataFieldCount)
        throw DatabaseError(m_name + u": Field '"_s + m_orderColumn + u"' not found"_s);
    return idx;
}

Dataset::WindowKey Dataset::keyOfRow(const RowStore& rows, int row) const {
    return {rows.value(row, windowOrderIndex()), rows.value(row, keyIndex()).toLongLong()};
}

// The rows on one side of a key in the view's order, as disjoint ranges of
// the column's index (values in place). Ascending, the server puts NULLs
// first; descending, last. Each range is asked for on its own and the
// answers joined ("union all"): an OR of them in one where would let the
// server walk the index from its start to the key.
QStringList Dataset::keyRanges(const WindowKey& key, Side side) const {
    // In ascending terms: "after" is greater, "before" smaller.
    const bool greater = (side == Side::Before) == m_orderDesc;
    const QString nrOp = side == Side::AtOrAfter ? (greater ? u">="_s : u"<="_s)
                                                 : (greater ? u">"_s : u"<"_s);
    const QString nr = u" and Nr "_s + nrOp + u' ' + QString::number(key.nr);
    if (m_orderColumn.compare(u"Nr"_s, Qt::CaseInsensitive) == 0)
        return {u"Nr "_s + nrOp + u' ' + QString::number(key.nr)};
    const QString col = backquoted(m_orderColumn);
    if (key.value.isNull()) {
        if (greater) return {col + u" is null"_s + nr, col + u" is not null"_s};
        return {col + u" is null"_s + nr};
    }
    const QSqlDriver* driver = connection().Db().driver();
    const QString v = SqlWithValues(driver, u"?"_s, {key.value});
    if (greater) return {col + u" = "_s + v + nr, col + u" > "_s + v};
    return {col + u" = "_s + v + nr, col + u" < "_s + v, col + u" is null"_s};
}

QStringList Dataset::SliceSql(const QVariant& value, qlonglong nr) const {
    const WindowKey key{value, nr};
    return {windowSql(keyRanges(key, Side::After), false, kWindowPage),
            windowSql(keyRanges(key, Side::Before), true, kWindowPage)};
}

QString Dataset::orderClause(bool reversed) const {
    const bool desc = m_orderDesc != reversed;
    if (m_orderColumn.compare(u"Nr"_s, Qt::CaseInsensitive) == 0) return desc ? u"Nr desc"_s : u"Nr"_s;
    const QString col = backquoted(m_orderColumn);
    return desc ? col + u" desc, Nr desc"_s : col + u", Nr"_s;
}

// The first `limit` rows of the ranges in the view's order (reversed: from
// the other end).
QString Dataset::windowSql(const QStringList& ranges, bool reversed, int limit) const {
    if (!m_params.isEmpty()) throw DatabaseError(m_name + u": a windowed view takes no parameters"_s);
    const QString tail = u"\norder by "_s + orderClause(reversed) + u"\nlimit "_s + QString::number(limit);
    // Within the range of NULLs the column is the same for every row: the
    // rows are ordered by Nr alone, which the server reads from the index
    // (told "NULL, then Nr", it sorts them all instead).
    const bool desc = m_orderDesc != reversed;
    const QString nullsTail = u"\norder by Nr"_s + (desc ? u" desc"_s : QString()) + u"\nlimit "_s +
                              QString::number(limit);
    const QString nulls = backquoted(m_orderColumn) + u" is null"_s;
    auto tailOf = [&](const QString& range) { return range.startsWith(nulls) ? nullsTail : tail; };
    if (ranges.isEmpty()) return Sql() + tail;
    if (ranges.size() == 1) return SqlWithCondition(Sql(), ranges[0]) + tailOf(ranges[0]);
    QStringList selects;
    for (const QString& range : ranges)
        selects.append(u'(' + SqlWithCondition(Sql(), range) + tailOf(range) + u')');
    return selects.join(u"\nunion all\n"_s) + tail;
}

// The key of the first record (reversed: the last) in the ranges, or among
// all, that also meets `also` (values in place), `offset` records on.
std::optional<Dataset::WindowKey> Dataset::firstKeyWhere(const QStringList& ranges, const QString& also,
                                                         bool reversed, qlonglong offset) {
    const QString head = u"select "_s + backquoted(m_orderColumn) + u", Nr from ("_s + Sql() + u") v"_s;
    QString tail = u" order by "_s + orderClause(reversed) + u" limit 1"_s;
    if (offset > 0) tail += u" offset "_s + QString::number(offset);
    auto one = [&](const QString& range) -> QString {
        QStringList conditions;
        if (!range.isEmpty()) conditions.append(range);
        if (!also.isEmpty()) conditions.append(also);
        return head + (conditions.isEmpty() ? QString() : u" where "_s + conditions.join(u" and "_s)) + tail;
    };
    QString sql;
    if (ranges.size() <= 1) {
        sql = one(ranges.value(0));
    } else {
        QStringList selects;
        for (const QString& range : ranges) selects.append(u'(' + one(range) + u')');
        sql = selects.join(u" union all "_s) + tail;
    }
    const std::optional<Row> row = Statement(connection(), sql).First();
    if (!row) return std::nullopt;
    return WindowKey{row->Value(0), row->Long(1)};
}

// The server's estimate of the rows of the select in the ranges, read from
// its index statistics: instant where a count would walk the rows.
qlonglong Dataset::estimateRows(const QStringList& ranges) {
    QString sql = Sql();
    if (!ranges.isEmpty()) sql = SqlWithCondition(sql, u"(("_s + ranges.join(u") or ("_s) + u"))"_s);
    const std::optional<Row> row = Statement(connection(), u"explain "_s + sql).First();
    return row && row->size() > 8 ? row->Long(8) : 0;
}

void Dataset::replaceRows(RowStore rows, int current, bool eof, bool bof) {
    Q_EMIT aboutToReset();
    m_rows = std::move(rows);
    keysChanged();
    m_cur = m_rows.empty() ? -1 : std::clamp(current, 0, m_rows.size() - 1);
    m_eof = eof || m_rows.empty();
    m_bof = bof || m_rows.empty();
    // At an end of all, the place of the rows held is known.
    if (!m_moreBefore) m_frontRank = 0;
    if (!m_moreAfter) {
        if (m_totalCounted && m_moreBefore)
            m_frontRank = std::max<qlonglong>(m_total - m_rows.size(), 0);
        else
            m_total = m_frontRank + m_rows.size();
    }
    m_total = std::max<qlonglong>(m_total, m_frontRank + m_rows.size() + (m_moreAfter ? 1 : 0));
    Q_EMIT dataReset();
    Q_EMIT currentChanged(m_cur);
    throwDetailFailure();
}

// The first (or last) rows of all.
void Dataset::loadWindowStart(bool atEnd) {
    std::vector<FieldInfo> fields;
    RowStore got;
    readRows(windowSql({}, atEnd, kWindowPage + 1), {}, &fields, &got);
    const bool more = got.size() > kWindowPage;
    const int n = std::min(got.size(), kWindowPage);
    RowStore rows;
    rows.resetLike(got);
    for (int i = 0; i < n; ++i) rows.appendRow(got, atEnd ? n - 1 - i : i);
    ++m_loads;
    m_moreBefore = atEnd && more;
    m_moreAfter = !atEnd && more;
    if (n > 0) {
        m_firstKey = keyOfRow(rows, 0);
        m_lastKey = keyOfRow(rows, n - 1);
    }
    if (atEnd) {
        if (more && !m_totalCounted) m_total = std::max<qlonglong>(estimateRows({}), n + 1);
        m_frontRank = m_total - n;
    } else {
        m_frontRank = 0;
    }
    replaceRows(std::move(rows), atEnd ? n - 1 : 0, atEnd, !atEnd);
}

// Half a page before the key and a page from it on; the key's row current.
// Its place among all is `rank` when known, estimated otherwise.
void Dataset::loadWindowAround(const WindowKey& key, std::optional<qlonglong> rank) {
    std::vector<FieldInfo> fields;
    RowStore before, from;
    const QStringList beforeKey = keyRanges(key, Side::Before);
    readRows(windowSql(beforeKey, true, kWindowPage / 2 + 1), {}, &fields, &before);
    readRows(windowSql(keyRanges(key, Side::AtOrAfter), false, kWindowPage + 1), {}, &fields, &from);
    const int nb = std::min(before.size(), kWindowPage / 2);
    const int nf = std::min(from.size(), kWindowPage);
    RowStore rows;
    rows.resetLike(from);
    for (int i = nb - 1; i >= 0; --i) rows.appendRow(before, i);
    for (int i = 0; i < nf; ++i) rows.appendRow(from, i);
    ++m_loads;
    m_moreBefore = before.size() > nb;
    m_moreAfter = from.size() > nf;
    if (rows.size() > 0) {
        m_firstKey = keyOfRow(rows, 0);
        m_lastKey = keyOfRow(rows, rows.size() - 1);
    }
    if (rank) {
        m_frontRank = std::max<qlonglong>(*rank - nb, 0);
    } else if (m_moreBefore || m_moreAfter) {
        if (!m_totalCounted) m_total = std::max<qlonglong>(estimateRows({}), rows.size());
        m_frontRank = m_moreBefore ? std::max<qlonglong>(estimateRows(beforeKey) - nb, 1) : 0;
    }
    replaceRows(std::move(rows), nf > 0 ? nb : nb - 1, nf == 0, false);
}

// A page more at one end; as many rows as that leaves over the most held go
// at the other end, never the current record or the rows near it.
void Dataset::extendWindow(bool after) {
    if (after ? !m_moreAfter : !m_moreBefore) return;
    std::vector<FieldInfo> fields;
    RowStore got;
    const QStringList ranges = keyRanges(after ? m_lastKey : m_firstKey, after ? Side::After : Side::Before);
    readRows(windowSql(ranges, !after, kWindowPage + 1), {}, &fields, &got);
    const int n = std::min(got.size(), kWindowPage);
    const int size = m_rows.size();
    const int over = std::max(0, size + n - kWindowMax);
    RowStore rows;
    rows.resetLike(got);
    int current = m_cur;
    if (after) {
        const int drop = std::min(over, std::max(0, m_cur - kWindowMargin));
        for (int i = drop; i < size; ++i) rows.appendRow(m_rows, i);
        for (int i = 0; i < n; ++i) rows.appendRow(got, i);
        current -= drop;
        m_frontRank += drop;
        m_moreBefore = m_moreBefore || drop > 0;
        m_moreAfter = got.size() > n;
        if (n > 0) m_lastKey = keyOfRow(got, n - 1);
        if (drop > 0) m_firstKey = keyOfRow(rows, 0);
    } else {
        const int keep = size - std::min(over, std::max(0, size - 1 - m_cur - kWindowMargin));
        for (int i = n - 1; i >= 0; --i) rows.appendRow(got, i);
        for (int i = 0; i < keep; ++i) rows.appendRow(m_rows, i);
        current += n;
        m_frontRank = std::max<qlonglong>(m_frontRank - n, 0);
        m_moreBefore = got.size() > n;
        m_moreAfter = m_moreAfter || keep < size;
        if (n > 0) m_firstKey = keyOfRow(got, n - 1);
        if (keep < size) m_lastKey = keyOfRow(rows, rows.size() - 1);
    }
    replaceRows(std::move(rows), current, m_eof && !after, m_bof && after);
}

void Dataset::FillWindow() {
    if (!Windowed() || !Active() || Editing() || m_cur < 0) return;
    if (m_moreAfter && m_cur >= RecordCount() - kWindowMargin) extendWindow(true);
    if (m_moreBefore && m_cur < kWindowMargin) extendWindow(false);
}

double Dataset::Position() const {
    if (m_cur < 0) return 0.0;
    if (!Windowed()) return RecordCount() > 1 ? double(m_cur) / (RecordCount() - 1) : 0.0;
    if (!m_moreBefore && m_cur == 0) return 0.0;
    if (!m_moreAfter && m_cur == RecordCount() - 1) return 1.0;
    return m_total > 1 ? std::clamp(double(m_frontRank + m_cur) / double(m_total - 1), 0.0, 1.0) : 0.0;
}

void Dataset::MoveToPosition(double fraction) {
    CheckBrowseMode();
    if (!Active()) return;
    if (!Windowed()) {
        if (!IsEmpty()) MoveTo(int(std::lround(fraction * (RecordCount() - 1))));
        return;
    }
    // A place among all needs their number: counted once (as costly as the
    // move itself), then kept until the view is opened again.
    if (!m_totalCounted && (m_moreBefore || m_moreAfter)) {
        m_total = Statement(connection(), u"select count(*) from ("_s + Sql() + u") v"_s)
                      .Value<qlonglong>(m_total);
        m_totalCounted = true;
    }
    const qlonglong target = std::llround(std::clamp(fraction, 0.0, 1.0) * double(m_total - 1));
    // Within the rows held: no statement.
    if (target >= m_frontRank && target < m_frontRank + RecordCount() &&
        (m_moreBefore || target > 0) && (m_moreAfter || target < m_total - 1)) {
        MoveTo(int(target - m_frontRank));
        FillWindow();
        return;
    }
    if (target <= 0) return First();
    if (target >= m_total - 1) return Last();
    // Counted from the nearer end over the order column's index.
    const bool fromEnd = target > m_total / 2;
    const std::optional<WindowKey> key =
        firstKeyWhere({}, {}, fromEnd, fromEnd ? m_total - 1 - target : target);
    if (!key) return Last();
    loadWindowAround(*key, target);
}

bool Dataset::FindForward(const QString& field, const QString& text) {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    CheckBrowseMode();
    if (!Active() || IsEmpty()) return false;
    // The rows held first, from the current one on.
    for (int row = std::max(m_cur, 0); row < RecordCount(); ++row) {
        if (ValueAt(row, idx).toString().contains(text, Qt::CaseInsensitive)) {
            MoveTo(row);
            FillWindow();
            return true;
        }
    }
    if (!Windowed() || !m_moreAfter || idx >= m_dataFieldCount) return false;
    // Then the server, from the last row held on, in the view's order.
    const QString contains =
        SqlWithValues(connection().Db().driver(), backquoted(m_fields[idx].name) + u" like ?"_s,
                      {QString(u'%' + LikePattern(text) + u'%')});
    const std::optional<WindowKey> key = firstKeyWhere(keyRanges(m_lastKey, Side::After), contains);
    if (!key) return false;
    loadWindowAround(*key);
    return true;
}

} // namespace zelko
