// Dataset: its life (SQL text, open, close, refresh, scratch statements) and
// its fields (names, titles, values, calculated fields).

#include "core/Dataset.h"

#include "core/Connection.h"
#include "core/DatasetInternal.h"
#include "core/Statement.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace zelko::datasetinternal;

namespace zelko {

// Inactive and any other state both give "Other state".
QString StateText(DataState state) {
    switch (state) {
    case DataState::Browse:
        return u"Browse"_s;
    case DataState::Edit:
        return u"Edit"_s;
    case DataState::Insert:
        return u"Insert"_s;
    default:
        return u"Other state"_s;
    }
}



Dataset::Dataset(QString connectionName, QString name, QObject* parent)
    : QObject(parent), m_connection(std::move(connectionName)), m_name(std::move(name)) {}

Dataset::~Dataset() = default;

// The dataset keeps only the connection's name and fetches the connection through DbConnection::Of
// on each call.
DbConnection& Dataset::connection() const {
    return DbConnection::Of(m_connection);
}

void Dataset::SetSql(const QString& text) {
    // Replaces any earlier text, which is kept as lines so that SqlAdd can append to it.
    m_sql = text.split(u'\n');
}

void Dataset::SqlClear() {
    m_sql.clear();
}

void Dataset::SetFieldTitle(const QString& field, const QString& title) {
    // The title is also kept under the lower-cased name, apart from the field list, and a field
    // that is already present takes it at once.
    m_titles.insert(field.toLower(), title);
    if (const int idx = FieldIndex(field); idx >= 0) m_fields[idx].title = title;
}

void Dataset::SetFieldReadOnly(const QString& field, bool readOnly) {
    if (readOnly)
        m_readOnlyFields.insert(field.toLower());
    else
        m_readOnlyFields.remove(field.toLower());
    // A calculated field stays read-only whatever is asked, though its name is still recorded in
    // the set.
    if (const int idx = FieldIndex(field); idx >= 0 && !m_fields[idx].calculated)
        m_fields[idx].readOnly = readOnly;
}
void Dataset::SetFieldRequired(const QString& field, bool required) {
    // Only the lower-cased name is recorded, so the field does not need to exist yet.
    if (required)
        m_requiredFields.insert(field.toLower());
    else
        m_requiredFields.remove(field.toLower());
}

void Dataset::SqlAdd(const QString& line) {
    m_sql.append(line);
}

QString Dataset::TableName() const {
    // A table name set directly wins over the one read from the SQL.
    if (!m_table.isEmpty()) return m_table;
    static const QRegularExpression from(uR"(\bfrom\s+`?(\w+)`?\s*(,)?)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = from.match(Sql());
    // Example: "select * from invoice_db" gives invoice_db, but "from a, b" matches the comma and
    // gives an empty name, so the dataset is not updatable.
    if (!match.hasMatch() || match.capturedLength(2) > 0)
        return {}; // no table, or a join of several tables
    return match.captured(1);
}

int Dataset::keyIndex() const {
    return FieldIndex(u"Nr"_s);
}

// A store needs a table and an Nr field. Nr must also lie below m_dataFieldCount, the same bound
// StoredValue uses for fields that are read from the database.
bool Dataset::updatable() const {
    return !m_readOnly && !TableName().isEmpty() && keyIndex() >= 0 &&
           keyIndex() < m_dataFieldCount;
}


void Dataset::Open() {
    if (Active()) return;
    load();
    m_buffer.clear();
    m_state = DataState::Browse;
    // The current row is the first one, or -1 when nothing was read.
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    Q_EMIT dataReset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_cur);
    // The signals go out before any detail failure is thrown, so views already show the new rows.
    throwDetailFailure();
}

void Dataset::Close() {
    if (!Active()) return;
    Q_EMIT aboutToReset();
    m_rows.clear();
    keysChanged();
    m_buffer.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_state = DataState::Inactive;
    Q_EMIT dataReset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_cur);
    // Closing never fails (it runs in destructors): a detail that could not
    // follow shows no lines, which is all a closed master asks of it.
    m_detailFailure.reset();
}

void Dataset::ExecSql() {
    // Scratch statements may count up or down: not repeated after a lost connection.
    Statement statement(connection(), Sql());
    // The affected count and the insert id are kept for the caller to read afterwards.
    m_rowsAffected = statement.Execute(false);
    m_lastInsertId = statement.LastInsertId();
}

void Dataset::Refresh() {
    if (!Active()) return;
    CheckBrowseMode();
    if (m_held) return;
    const int key = keyIndex();
    if (Windowed()) {
        // The rows around the current record, read again.
        if (m_cur >= 0) return loadWindowAround(keyOfRow(m_rows, m_cur));
        return loadWindowStart(false);
    }
    // The current row is remembered by its Nr, not by its position, so it can be found again after
    // the reload.
    const QVariant current = (m_cur >= 0 && key >= 0) ? m_rows.value(m_cur, key) : QVariant();
    const int oldRow = m_cur;
    load();
    int row = -1;
    if (!current.isNull()) {
        const qlonglong wanted = current.toLongLong();
        qlonglong v = 0;
        for (int i = 0; i < RecordCount(); ++i)
            if (m_rows.integerAt(i, key, &v) && v == wanted) {
                row = i;
                break;
            }
    }
    // When that key is gone, the old position is kept within range: old row 7 with 5 rows left
    // gives row 4.
    if (row < 0 && !m_rows.empty()) row = std::clamp(oldRow, 0, RecordCount() - 1);
    m_cur = row;
    m_eof = m_rows.empty();
    m_bof = m_rows.empty();
    Q_EMIT dataReset();
    Q_EMIT currentChanged(m_cur);
    throwDetailFailure();
}


// ---------------------------------------------------------------- fields

int Dataset::FieldIndex(const QString& name) const {
    // The search ignores case and the first match wins, so a duplicate name reaches only the
    // earlier field.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

FieldInfo& Dataset::Field(const QString& name) {
    const int idx = FieldIndex(name);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + name + u"' not found"_s);
    return m_fields[idx];
}

QVariant Dataset::ValueAt(int row, int fieldIndex) const {
    // A row or field out of range gives an empty value instead of throwing, so m_cur of -1 reads
    // as empty.
    if (row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return {};
    // A calculated field is computed on every read, ahead of the edit buffer, so it follows
    // unsaved edits made through ValueAt.
    if (m_calc[fieldIndex]) return m_calc[fieldIndex](*this, row);
    // Only the row being edited reads from the buffer; other rows read the values as loaded.
    if (row == m_cur && Editing()) return m_buffer[fieldIndex];
    return m_rows.value(row, fieldIndex);
}

QVariant Dataset::ValueAt(int row, const QString& field) const {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    return ValueAt(row, idx);
}

QVariant Dataset::Value(const QString& field) const {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    return ValueAt(m_cur, idx);
}

QVariant Dataset::StoredValue(const QString& field) const {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    // The edit buffer and calculated fields are ignored here. This gives the row as last read,
    // which is what the store guards compare against the database.
    if (m_cur < 0 || m_cur >= RecordCount() || idx >= m_dataFieldCount) return {};
    return m_rows.value(m_cur, idx);
}


// The function and the field are pushed together, so m_calc and m_fields share their indexes; a
// calculated field is always read-only.
void Dataset::AddCalculatedField(const QString& name, QMetaType::Type type, CalcFn fn) {
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.calculated = true;
    f.readOnly = true;
    m_fields.push_back(f);
    m_calc.push_back(std::move(fn));
}

} // namespace zelko
