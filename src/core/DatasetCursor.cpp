// Dataset: the current record and moving it (first, next, prior, last, to a
// row, locate).

#include "core/Dataset.h"

#include "core/Connection.h"
#include "core/DatasetInternal.h"
#include "core/Sql.h"
#include "core/Statement.h"

#include <QSqlDatabase>
#include <QSqlDriver>


using namespace Qt::StringLiterals;
using namespace zelko::datasetinternal;

namespace zelko {

namespace {

// Computed values are compared by kind. Null matches only null. When either side is text, both
// compare as strings, by prefix under partialKey and in the case the options ask for. Otherwise
// they compare as doubles when either is a double, else as 64-bit integers. So a stored 3 and a
// wanted "3" match as text.
bool sameValue(const QVariant& stored, const QVariant& wanted, LocateOptions options) {
    if (stored.isNull() || wanted.isNull()) return stored.isNull() && wanted.isNull();
    const auto st = QMetaType::Type(stored.metaType().id());
    if (st == QMetaType::QString || wanted.metaType().id() == QMetaType::QString) {
        const QString s = stored.toString(), w = wanted.toString();
        const auto cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return options.partialKey ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    if (st == QMetaType::Double || wanted.metaType().id() == QMetaType::Double)
        return stored.toDouble() == wanted.toDouble();
    return stored.toLongLong() == wanted.toLongLong();
}

} // namespace

// ---------------------------------------------------------------- navigation

void Dataset::setCurrent(int row, bool eof, bool bof) {
    // Whether the row changes is worked out before assigning, so the signal and the detail check
    // fire only on a real move, while eof and bof are always updated.
    const bool moved = row != m_cur;
    m_cur = row;
    m_eof = eof;
    m_bof = bof;
    if (moved) {
        // Details follow here through masterMoved and may leave a failure on this dataset. It is
        // raised only after the cursor already stands on the new row.
        Q_EMIT currentChanged(m_cur);
        throwDetailFailure();
    }
}

void Dataset::First() {
    CheckBrowseMode();
    // Rows exist before those held, so the view is fetched again from its start rather than moving
    // within the window.
    if (Windowed() && m_moreBefore) return loadWindowStart(false);
    // Empty: row -1 with both eof and bof set.
    setCurrent(m_rows.empty() ? -1 : 0, m_rows.empty(), true);
}

void Dataset::Last() {
    CheckBrowseMode();
    if (Windowed() && m_moreAfter) return loadWindowStart(true);
    // On an empty dataset this gives row -1, with eof and bof both true.
    setCurrent(RecordCount() - 1, true, m_rows.empty());
}

void Dataset::Next() {
    CheckBrowseMode();
    // At the last row held of a windowed view, more rows after it are fetched before the step is
    // tried.
    if (Windowed() && m_cur + 1 >= RecordCount()) extendWindow(true);
    if (m_cur + 1 < RecordCount())
        setCurrent(m_cur + 1, false, false);
    else
        m_eof = true;
    // Run after every step so the window is topped up before the cursor reaches an end of the rows
    // held.
    FillWindow();
}

void Dataset::Prior() {
    CheckBrowseMode();
    if (Windowed() && m_cur <= 0) extendWindow(false);
    if (m_cur > 0)
        setCurrent(m_cur - 1, false, false);
    else
        m_bof = true;
    FillWindow();
}

void Dataset::MoveTo(int row) {
    CheckBrowseMode();
    if (m_rows.empty()) return;
    // Out-of-range rows are pulled to the nearest end: with 10 rows, MoveTo(25) lands on 9 and
    // MoveTo(-3) on 0, with eof and bof cleared either way.
    row = std::clamp(row, 0, RecordCount() - 1);
    setCurrent(row, false, false);
}

bool Dataset::Locate(const QString& field, const QVariant& value, LocateOptions options) {
    const int idx = FieldIndex(field);
    // An unknown field throws before CheckBrowseMode, so a pending edit is not posted.
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    CheckBrowseMode();
    // Data columns of a windowed view are searched by the server over all rows; calculated columns
    // fall through and search only the rows held.
    if (Windowed() && Active() && idx < m_dataFieldCount) return locateWindowed(idx, value, options);
    const int n = RecordCount();
    // Calculated columns have no stored value, so each row is computed through ValueAt and
    // compared with sameValue.
    if (m_calc[idx]) {
        for (int i = 0; i < n; ++i)
            if (sameValue(ValueAt(i, idx), value, options)) {
                setCurrent(i, false, false);
                return true;
            }
        return false;
    }
    // Stored column: compare against the wanted value converted once.
    const auto type = m_fields[idx].type;
    // For a stored column the comparison kind is chosen once, from the column type or the wanted
    // value, and the wanted value is converted once before the scan.
    int found = -1;
    if (value.isNull()) {
        for (int i = 0; i < n && found < 0; ++i)
            if (m_rows.isNull(i, idx)) found = i;
    } else if (isTextType(type) || value.metaType().id() == QMetaType::QString) {
        const QString wanted = value.toString();
        const auto cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString text;
        for (int i = 0; i < n && found < 0; ++i) {
            // Rows for which textAt yields no text are skipped.
            if (!m_rows.textAt(i, idx, &text)) continue;
            if (options.partialKey ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0)
                found = i;
        }
    } else if (type == QMetaType::Double || value.metaType().id() == QMetaType::Double) {
        const double wanted = value.toDouble();
        double v = 0;
        for (int i = 0; i < n && found < 0; ++i)
            if (m_rows.numberAt(i, idx, &v) && v == wanted) found = i;
    } else {
        const qlonglong wanted = value.toLongLong();
        qlonglong v = 0;
        for (int i = 0; i < n && found < 0; ++i)
            if (m_rows.integerAt(i, idx, &v) && v == wanted) found = i;
    }
    if (found < 0) return false;
    setCurrent(found, false, false);
    return true;
}

// The first record of all, in the view's order, that matches: found by the
// server (through the column's index when it is the order column), then the
// rows around it fetched.
bool Dataset::locateWindowed(int idx, const QVariant& value, LocateOptions options) {
    // A condition on the column is built with its values bound as '?', then inlined by
    // SqlWithValues for the connection's driver.
    const QString col = backquoted(m_fields[idx].name);
    QString cond;
    QVariantList values;
    const bool text = isTextType(m_fields[idx].type) || value.metaType().id() == QMetaType::QString;
    if (value.isNull()) {
        cond = col + u" is null"_s;
    } else if (!text) {
        cond = col + u" = ?"_s;
        values.append(value);
    } else {
        // Texts compare in any case on the server; a search that minds the
        // case checks the bytes as well.
        const QString wanted = value.toString();
        const QString op = options.partialKey ? u" like "_s : u" = "_s;
        const QVariant pattern = options.partialKey ? QString(LikePattern(wanted) + u'%') : wanted;
        cond = col + op + u"?"_s;
        values.append(pattern);
        // With partialKey and "abc", the condition is like 'abc%' and like binary 'abc%'; the
        // second half drops out when case does not matter.
        if (!options.caseInsensitive) {
            cond += u" and "_s + col + op + u"binary ?"_s;
            values.append(pattern);
        }
    }
    // Empty ranges put no bound on the key, so the first match among all rows is wanted.
    const std::optional<WindowKey> key =
        firstKeyWhere({}, SqlWithValues(connection().Db().driver(), cond, values));
    if (!key) return false;
    // The window is rebuilt around the key found, which becomes the current record.
    loadWindowAround(*key);
    return true;
}

} // namespace zelko
