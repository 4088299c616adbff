#include "core/Dataset.h"

#include "core/Connection.h"

#include <QPointer>
#include <cmath>
#include <optional>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlDriver>
#include <mysql.h>

using namespace Qt::StringLiterals;

namespace zelko {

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

namespace {

bool isTextType(QMetaType::Type t) {
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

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

QString backquoted(const QString& name) {
    return u'`' + name + u'`';
}

} // namespace

Dataset::Dataset(QString connectionName, QString name, QObject* parent)
    : QObject(parent), m_connection(std::move(connectionName)), m_name(std::move(name)) {}

Dataset::~Dataset() = default;

DbConnection& Dataset::connection() const {
    return DbConnection::Of(m_connection);
}

void Dataset::SetSql(const QString& text) {
    m_sql = text.split(u'\n');
}

void Dataset::SqlClear() {
    m_sql.clear();
}

void Dataset::SetFieldTitle(const QString& field, const QString& title) {
    m_titles.insert(field.toLower(), title);
    if (const int idx = FieldIndex(field); idx >= 0) m_fields[idx].title = title;
}

void Dataset::SetFieldReadOnly(const QString& field, bool readOnly) {
    if (readOnly)
        m_readOnlyFields.insert(field.toLower());
    else
        m_readOnlyFields.remove(field.toLower());
    if (const int idx = FieldIndex(field); idx >= 0 && !m_fields[idx].calculated)
        m_fields[idx].readOnly = readOnly;
}
void Dataset::SetFieldRequired(const QString& field, bool required) {
    if (required)
        m_requiredFields.insert(field.toLower());
    else
        m_requiredFields.remove(field.toLower());
}

void Dataset::SqlAdd(const QString& line) {
    m_sql.append(line);
}

QString Dataset::TableName() const {
    if (!m_table.isEmpty()) return m_table;
    static const QRegularExpression from(uR"(\bfrom\s+`?(\w+)`?\s*(,)?)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = from.match(Sql());
    if (!match.hasMatch() || match.capturedLength(2) > 0)
        return {}; // no table, or a join of several tables
    return match.captured(1);
}

int Dataset::keyIndex() const {
    return FieldIndex(u"Nr"_s);
}

bool Dataset::updatable() const {
    return !m_readOnly && !TableName().isEmpty() && keyIndex() >= 0 &&
           keyIndex() < m_dataFieldCount;
}

// ---------------------------------------------------------------- life

QString Dataset::effectiveSql() const {
    QString sql = Sql();
    if (!m_master) return sql;
    static const QRegularExpression where(uR"(\bwhere\b)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression order(uR"(\border\s+by\b)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    // The link is the master's integer key, written as a number (-1: no master record).
    qlonglong link = -1;
    if (m_master->Active() && !m_master->IsEmpty() && !m_master->IsNull(m_masterField))
        link = m_master->Value(m_masterField).toLongLong();
    sql += (where.match(sql).hasMatch() ? u"\nand "_s : u"\nwhere "_s) + backquoted(m_detailField) +
           u" = "_s + QString::number(link);
    if (!order.match(sql).hasMatch()) sql += u"\norder by Nr"_s;
    return sql;
}

namespace {

// The column kinds as the server reports them.
QMetaType::Type typeOf(const MYSQL_FIELD& f) {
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
    case MYSQL_TYPE_VARCHAR: return f.charsetnr == 63 ? QMetaType::QByteArray : QMetaType::QString;
    default: return QMetaType::QString;
    }
}

} // namespace

bool Dataset::loadRaw(const QString& sql, std::vector<FieldInfo>* fields, RowStore* rows) {
    MYSQL* mysql = connection().Handle();
    if (!mysql) return false;
    auto failure = [mysql] {
        return DatabaseError(QString::fromUtf8(mysql_error(mysql)), int(mysql_errno(mysql)));
    };
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(mysql, text.constData(), text.size()) != 0) throw failure();
    MYSQL_RES* res = mysql_use_result(mysql);
    if (!res) {
        if (mysql_field_count(mysql) == 0)
            throw DatabaseError(m_name + u": the statement returns no rows"_s);
        throw failure();
    }
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* info = mysql_fetch_fields(res);
    std::vector<QMetaType::Type> types;
    for (unsigned i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(info[i].name);
        f.type = typeOf(info[i]);
        types.push_back(f.type);
        fields->push_back(f);
    }
    rows->reset(std::move(types));
    while (MYSQL_ROW row = mysql_fetch_row(res)) rows->appendRaw(row, mysql_fetch_lengths(res));
    const bool failed = mysql_errno(mysql) != 0;
    const DatabaseError error = failed ? failure() : DatabaseError(QString());
    mysql_free_result(res);
    if (failed) throw error;
    return true;
}

void Dataset::loadQt(const QString& sql, std::vector<FieldInfo>* fields, RowStore* rows) {
    QSqlQuery q(connection().Db());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok;
    if (m_params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
            q.bindValue(u':' + it.key(), it.value());
        ok = ok && q.exec();
    }
    if (!ok) throw ErrorOf(q.lastError());
    const QSqlRecord rec = q.record();
    std::vector<QMetaType::Type> types;
    for (int i = 0; i < rec.count(); ++i) {
        FieldInfo f;
        f.name = rec.fieldName(i);
        f.type = QMetaType::Type(rec.field(i).metaType().id());
        types.push_back(f.type);
        fields->push_back(f);
    }
    rows->reset(std::move(types));
    const int n = rec.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.append(q.value(i));
        rows->append(std::move(row));
    }
}

void Dataset::load(const QString& sql) {
    std::vector<FieldInfo> fields;
    RowStore rows;
    connection().Run([&] {
        fields.clear();
        if (!m_params.isEmpty() || !loadRaw(sql, &fields, &rows)) {
            fields.clear();
            loadQt(sql, &fields, &rows);
        }
    });
    Q_EMIT aboutToReset();

    // Calculated fields outlive re-opens; titles and read-only marks set by
    // the owner apply to whatever columns the new SQL returns.
    std::vector<FieldInfo> calcFields;
    std::vector<CalcFn> calcFns;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].calculated) {
            calcFields.push_back(m_fields[i]);
            calcFns.push_back(m_calc[i]);
        }
    }
    m_fields.clear();
    m_calc.clear();
    m_dataFieldCount = int(fields.size());
    for (FieldInfo& f : fields) {
        f.title = m_titles.value(f.name.toLower());
        f.readOnly = m_readOnlyFields.contains(f.name.toLower());
        m_fields.push_back(f);
        m_calc.emplace_back();
    }
    for (size_t i = 0; i < calcFields.size(); ++i) {
        m_fields.push_back(calcFields[i]);
        m_calc.push_back(calcFns[i]);
    }
    m_rows = std::move(rows);
}

void Dataset::Open() {
    if (Active()) return;
    load(effectiveSql());
    m_buffer.clear();
    m_state = DataState::Browse;
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    Q_EMIT dataReset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_cur);
}

void Dataset::Close() {
    if (!Active()) return;
    Q_EMIT aboutToReset();
    m_rows.clear();
    m_buffer.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_state = DataState::Inactive;
    Q_EMIT dataReset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_cur);
}

void Dataset::ExecSql() {
    // Scratch statements may count up or down: not repeated after a lost connection.
    connection().Run(
        [this] {
            QSqlQuery q(connection().Db());
            if (!q.exec(Sql())) throw ErrorOf(q.lastError());
            m_rowsAffected = q.numRowsAffected();
            m_lastInsertId = q.lastInsertId();
        },
        false);
}

void Dataset::Refresh() {
    if (!Active()) return;
    CheckBrowseMode();
    const int key = keyIndex();
    const QVariant current = (m_cur >= 0 && key >= 0) ? m_rows.value(m_cur, key) : QVariant();
    const int oldRow = m_cur;
    load(effectiveSql());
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
    if (row < 0 && !m_rows.empty()) row = std::clamp(oldRow, 0, RecordCount() - 1);
    m_cur = row;
    m_eof = m_rows.empty();
    m_bof = m_rows.empty();
    Q_EMIT dataReset();
    Q_EMIT currentChanged(m_cur);
}

// ---------------------------------------------------------------- navigation

void Dataset::setCurrent(int row, bool eof, bool bof) {
    const bool moved = row != m_cur;
    m_cur = row;
    m_eof = eof;
    m_bof = bof;
    if (moved) Q_EMIT currentChanged(m_cur);
}

void Dataset::First() {
    CheckBrowseMode();
    setCurrent(m_rows.empty() ? -1 : 0, m_rows.empty(), true);
}

void Dataset::Last() {
    CheckBrowseMode();
    setCurrent(RecordCount() - 1, true, m_rows.empty());
}

void Dataset::Next() {
    CheckBrowseMode();
    if (m_cur + 1 < RecordCount())
        setCurrent(m_cur + 1, false, false);
    else
        m_eof = true;
}

void Dataset::Prior() {
    CheckBrowseMode();
    if (m_cur > 0)
        setCurrent(m_cur - 1, false, false);
    else
        m_bof = true;
}

void Dataset::MoveTo(int row) {
    CheckBrowseMode();
    if (m_rows.empty()) return;
    row = std::clamp(row, 0, RecordCount() - 1);
    setCurrent(row, false, false);
}

bool Dataset::Locate(const QString& field, const QVariant& value, LocateOptions options) {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    CheckBrowseMode();
    const int n = RecordCount();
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
    int found = -1;
    if (value.isNull()) {
        for (int i = 0; i < n && found < 0; ++i)
            if (m_rows.isNull(i, idx)) found = i;
    } else if (isTextType(type) || value.metaType().id() == QMetaType::QString) {
        const QString wanted = value.toString();
        const auto cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString text;
        for (int i = 0; i < n && found < 0; ++i) {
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

// ---------------------------------------------------------------- fields

int Dataset::FieldIndex(const QString& name) const {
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
    if (row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return {};
    if (m_calc[fieldIndex]) return m_calc[fieldIndex](*this, row);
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
    if (m_cur < 0 || m_cur >= RecordCount() || idx >= m_dataFieldCount) return {};
    return m_rows.value(m_cur, idx);
}

QVariant Dataset::convert(int fieldIndex, const QVariant& value) const {
    // An invalid QVariant stores NULL; any text, even an empty one, stores
    // text ("" is not NULL: the end of shift asks for ShiftSet = "").
    const auto type = m_fields[fieldIndex].type;
    if (!value.isValid()) return QVariant(QMetaType(type));
    if (isTextType(type)) {
        QString text = value.toString();
        if (text.isNull()) text = u""_s;
        return text;
    }
    const QString& name = m_fields[fieldIndex].name;
    const bool required = m_requiredFields.contains(name.toLower());
    auto empty = [&] {
        if (required) throw DatabaseError(name + u" needs a value."_s);
        return QVariant(QMetaType(type));
    };
    if (value.isNull()) return empty();
    QVariant v = value;
    const bool real = type == QMetaType::Double || type == QMetaType::Float;
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return empty();
        bool ok = false;
        if (real) {
            // "nan" and "inf" read as numbers but are no amount or quantity.
            const double d = text.toDouble(&ok);
            if (ok && std::isfinite(d)) return d;
        } else {
            const qlonglong n = text.toLongLong(&ok);
            if (ok) {
                v = n;
                v.convert(QMetaType(type));
                return v;
            }
        }
        throw DatabaseError(u"'"_s + value.toString() + u"' is not a valid value for "_s +
                            m_fields[fieldIndex].name);
    }
    if (!v.convert(QMetaType(type)) || (real && !std::isfinite(v.toDouble())))
        throw DatabaseError(u"'"_s + value.toString() + u"' is not a valid value for "_s +
                            m_fields[fieldIndex].name);
    return v;
}

void Dataset::SetValueAt(int fieldIndex, const QVariant& value) {
    if (!Editing()) throw DatabaseError(m_name + u": Dataset not in edit or insert mode"_s);
    if (fieldIndex < 0 || fieldIndex >= m_dataFieldCount)
        throw DatabaseError(m_name + u": Field cannot be modified"_s);
    m_buffer[fieldIndex] = convert(fieldIndex, value);
    m_modified[fieldIndex] = true;
    Q_EMIT rowChanged(m_cur);
}

void Dataset::SetValue(const QString& field, const QVariant& value) {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    SetValueAt(idx, value);
}

int Dataset::FieldWidth(const QString& field) const {
    const QString table = TableName();
    if (table.isEmpty()) return 0;
    if (m_widths.isEmpty()) {
        connection().Run([&] {
            QSqlQuery q(connection().Db());
            q.prepare(u"select COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS "
                      "where TABLE_SCHEMA = database() and TABLE_NAME = ?"_s);
            q.addBindValue(table);
            if (!q.exec()) throw ErrorOf(q.lastError());
            while (q.next()) m_widths.insert(q.value(0).toString().toLower(), q.value(1).toInt());
        });
    }
    return m_widths.value(field.toLower(), 0);
}

void Dataset::AddCalculatedField(const QString& name, QMetaType::Type type, CalcFn fn) {
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.calculated = true;
    f.readOnly = true;
    m_fields.push_back(f);
    m_calc.push_back(std::move(fn));
}

void Dataset::SetMaster(Dataset* master, const QString& detailField, const QString& masterField) {
    if (m_master) {
        disconnect(m_masterConn);
        disconnect(m_masterResetConn);
    }
    m_master = master;
    m_detailField = detailField;
    m_masterField = masterField;
    if (m_master) {
        m_masterConn = connect(m_master, &Dataset::currentChanged, this, &Dataset::masterMoved);
        m_masterResetConn = connect(m_master, &Dataset::dataReset, this, &Dataset::masterMoved);
    }
}

void Dataset::masterMoved() {
    if (!Active()) return;
    // A detail follows its master: a pending line edit is stored first, as
    // any move of the cursor would do. One the database refuses is undone
    // and reported; it is never dropped without a word.
    std::optional<DatabaseError> unstored;
    if (Editing()) {
        try {
            Post();
        } catch (const DatabaseError& e) {
            Cancel();
            unstored.emplace(u"The line being edited was not stored: "_s + e.message(), e.code());
        }
    }
    try {
        load(effectiveSql());
    } catch (const DatabaseError&) {
        // The lines of the record left behind are not shown under the new one.
        Q_EMIT aboutToReset();
        m_rows.clear();
        m_cur = -1;
        m_eof = m_bof = true;
        Q_EMIT dataReset();
        Q_EMIT currentChanged(m_cur);
        throw;
    }
    m_cur = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_bof = true;
    Q_EMIT dataReset();
    Q_EMIT currentChanged(m_cur);
    if (unstored) throw *unstored;
}

// ---------------------------------------------------------------- editing

void Dataset::setState(DataState state) {
    if (m_state == state) return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

bool Dataset::Modified() const {
    return Editing() && std::find(m_modified.begin(), m_modified.end(), true) != m_modified.end();
}

void Dataset::CheckBrowseMode() {
    if (Editing()) Post();
}

void Dataset::startNew(bool append) {
    if (!Active())
        throw DatabaseError(m_name + u": Cannot perform this operation on a closed dataset"_s);
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    CheckBrowseMode();
    const int at = append ? RecordCount() : std::max(m_cur, 0);
    QVariantList row;
    row.reserve(m_dataFieldCount);
    for (int i = 0; i < m_dataFieldCount; ++i)
        row.append(QVariant(QMetaType(m_fields[i].type)));
    Q_EMIT aboutToInsertRow(at);
    m_rows.insert(at, row);
    m_buffer = row;
    m_modified.assign(m_dataFieldCount, false);
    m_cur = at;
    m_eof = m_bof = false;
    setState(DataState::Insert);
    cancelOnRollback();
    Q_EMIT rowInserted(at);
    Q_EMIT currentChanged(m_cur);
    if (m_master) {
        const int link = FieldIndex(m_detailField);
        if (link >= 0 && m_master->Active() && !m_master->IsEmpty())
            SetValueAt(link, m_master->Value(m_masterField));
    }
    if (OnNewRecord) OnNewRecord(*this);
}

void Dataset::Append() {
    startNew(true);
}

void Dataset::Insert() {
    startNew(false);
}

void Dataset::Edit() {
    if (Editing()) return;
    if (!Active())
        throw DatabaseError(m_name + u": Cannot perform this operation on a closed dataset"_s);
    if (m_rows.empty() || m_cur < 0)
        throw DatabaseError(m_name + u": Cannot edit an empty dataset"_s);
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    m_buffer = m_rows.rowValues(m_cur);
    m_modified.assign(m_dataFieldCount, false);
    setState(DataState::Edit);
    cancelOnRollback();
}

// The stored values of the rows with these Nr values, converted to the
// dataset's columns, by Nr.
QHash<qlonglong, QVariantList> Dataset::readStored(const QList<qlonglong>& keys) {
    QStringList numbers;
    for (qlonglong k : keys) numbers.append(QString::number(k));
    const int key = keyIndex();
    QHash<qlonglong, QVariantList> fresh;
    connection().Run([&] {
        fresh.clear();
        QSqlQuery q(connection().Db());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!q.exec(u"select * from "_s + backquoted(TableName()) + u" where Nr in ("_s +
                    numbers.join(u',') + u')'))
            throw ErrorOf(q.lastError());
        const QSqlRecord rec = q.record();
        std::vector<int> at(m_dataFieldCount);
        for (int i = 0; i < m_dataFieldCount; ++i) at[i] = rec.indexOf(m_fields[i].name);
        const int keyAt = rec.indexOf(m_fields[key].name);
        while (q.next()) {
            QVariantList values;
            values.reserve(m_dataFieldCount);
            for (int i = 0; i < m_dataFieldCount; ++i) {
                const QVariant v = at[i] < 0 ? QVariant() : q.value(at[i]);
                values.append(v.isNull() ? QVariant(QMetaType(m_fields[i].type)) : convert(i, v));
            }
            fresh.insert(q.value(keyAt).toLongLong(), std::move(values));
        }
    });
    return fresh;
}

void Dataset::rereadRow(int row) {
    const qlonglong nr = m_rows.value(row, keyIndex()).toLongLong();
    QHash<qlonglong, QVariantList> fresh = readStored({nr});
    if (auto it = fresh.find(nr); it != fresh.end()) m_rows.setRow(row, std::move(*it));
}

void Dataset::RefreshRecord() {
    if (!Active() || m_cur < 0 || keyIndex() < 0) return;
    CheckBrowseMode();
    rereadRow(m_cur);
    Q_EMIT rowChanged(m_cur);
}

void Dataset::RefreshRecords(const QList<qlonglong>& keys) {
    const int key = keyIndex();
    if (!Active() || key < 0 || keys.isEmpty() || m_rows.empty()) return;
    CheckBrowseMode();
    QHash<qlonglong, QVariantList> fresh = readStored(keys);
    qlonglong nr = 0;
    for (int row = 0; row < RecordCount() && !fresh.isEmpty(); ++row) {
        if (!m_rows.integerAt(row, key, &nr)) continue;
        auto it = fresh.find(nr);
        if (it == fresh.end()) continue;
        // Read inside a transaction, the row goes back if the work is undone.
        undoOnRollback([nr, old = m_rows.rowValues(row)](Dataset& d) { d.restoreRow(nr, old); });
        m_rows.setRow(row, std::move(*it));
        fresh.erase(it);
        Q_EMIT rowChanged(row);
    }
}

int Dataset::rowOfKey(qlonglong nr) const {
    const int key = keyIndex();
    qlonglong v = 0;
    for (int row = 0; row < RecordCount(); ++row)
        if (m_rows.integerAt(row, key, &v) && v == nr) return row;
    return -1;
}

// Inside a transaction a dataset keeps what it needs to undo its own part
// in memory when the work is rolled back, so the rows shown match the
// database again; an edit begun or left unstored in the work is cancelled.
void Dataset::undoOnRollback(std::function<void(Dataset&)> undo) {
    DbConnection& c = connection();
    if (!c.InTransaction()) return;
    c.OnRollback([self = QPointer<Dataset>(this), undo = std::move(undo)] {
        if (self && self->Active()) undo(*self);
    });
}

void Dataset::cancelOnRollback() {
    undoOnRollback([](Dataset& d) { d.Cancel(); });
}

void Dataset::Post() {
    if (!Editing()) return;
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    const QString table = backquoted(TableName());
    const int key = keyIndex();
    const bool inserting = m_state == DataState::Insert;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < m_dataFieldCount; ++i) {
        if (m_modified[i]) {
            columns.append(backquoted(m_fields[i].name));
            values.append(m_buffer[i]);
        }
    }
    try {
        if (inserting) {
            QString sql = u"insert into "_s + table;
            if (columns.isEmpty()) {
                sql += u" () values ()"_s;
            } else {
                QStringList marks(columns.size(), u"?"_s);
                sql += u" ("_s + columns.join(u", "_s) + u") values ("_s + marks.join(u", "_s) +
                       u')';
            }
            const QVariant id = connection().Run(
                [&] {
                    QSqlQuery q(connection().Db());
                    bool ok = q.prepare(sql);
                    for (const QVariant& v : values) q.addBindValue(v);
                    if (!ok || !q.exec()) throw ErrorOf(q.lastError());
                    return q.lastInsertId();
                },
                false);
            if (id.isValid() && id.toLongLong() != 0 && m_buffer[key].isNull())
                m_buffer[key] = convert(key, id);
        } else if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns) sets.append(c + u" = ?"_s);
            const QVariant nr = m_rows.value(m_cur, key);
            // Setting the same values twice changes nothing more: repeatable.
            connection().Run([&] {
                QSqlQuery q(connection().Db());
                bool ok = q.prepare(u"update "_s + table + u" set "_s + sets.join(u", "_s) +
                                    u" where Nr = ?"_s);
                for (const QVariant& v : values) q.addBindValue(v);
                q.addBindValue(nr);
                if (!ok || !q.exec()) throw ErrorOf(q.lastError());
            });
        }
    } catch (const DatabaseError&) {
        cancelOnRollback();
        throw;
    }
    const qlonglong nr = m_buffer[key].toLongLong();
    if (inserting) {
        undoOnRollback([nr](Dataset& d) { d.forgetRow(nr); });
    } else {
        undoOnRollback([nr, old = m_rows.rowValues(m_cur)](Dataset& d) { d.restoreRow(nr, old); });
    }
    m_rows.setRow(m_cur, m_buffer);
    m_buffer.clear();
    m_modified.clear();
    setState(DataState::Browse);
    // A new record is read back so the column defaults show.
    if (inserting) rereadRow(m_cur);
    Q_EMIT rowChanged(m_cur);
    // A new master record has its key only now: its details follow.
    if (inserting) Q_EMIT currentChanged(m_cur);
}

void Dataset::restoreRow(qlonglong nr, const QVariantList& values, int position) {
    if (Editing()) Cancel();
    const int row = rowOfKey(nr);
    if (row >= 0) {
        m_rows.setRow(row, values);
        Q_EMIT rowChanged(row);
        return;
    }
    // A row deleted in the work comes back where it was.
    const int at = std::clamp(position < 0 ? m_cur : position, 0, RecordCount());
    Q_EMIT aboutToInsertRow(at);
    m_rows.insert(at, values);
    m_cur = at;
    m_eof = m_bof = false;
    Q_EMIT rowInserted(at);
    Q_EMIT currentChanged(m_cur);
}

void Dataset::forgetRow(qlonglong nr) {
    if (Editing()) Cancel();
    const int row = rowOfKey(nr);
    if (row < 0) return;
    removeRow(row);
    Q_EMIT currentChanged(m_cur);
}

// Takes a row out of memory; the cursor stays on its record, or on the row
// that took the removed one's place.
void Dataset::removeRow(int row) {
    Q_EMIT aboutToRemoveRow(row);
    m_rows.erase(row);
    if (m_cur > row) --m_cur;
    m_cur = m_rows.empty() ? -1 : std::min(m_cur, RecordCount() - 1);
    m_eof = m_bof = m_rows.empty();
    Q_EMIT rowRemoved(row);
}

void Dataset::Cancel() {
    if (!Editing()) return;
    const int row = m_cur;
    const bool inserting = m_state == DataState::Insert;
    m_buffer.clear();
    m_modified.clear();
    m_state = DataState::Browse; // signalled once the rows are consistent
    if (inserting) removeRow(row);
    Q_EMIT stateChanged(m_state);
    if (inserting)
        Q_EMIT currentChanged(m_cur);
    else
        Q_EMIT rowChanged(row);
}

void Dataset::Delete() {
    if (m_state == DataState::Insert) {
        Cancel();
        return;
    }
    if (!Active() || m_rows.empty() || m_cur < 0)
        throw DatabaseError(m_name + u": Cannot perform this operation on an empty dataset"_s);
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    if (m_state == DataState::Edit) Cancel();
    const QVariant nr = m_rows.value(m_cur, keyIndex());
    connection().Run([&] {
        QSqlQuery q(connection().Db());
        q.prepare(u"delete from "_s + backquoted(TableName()) + u" where Nr = ?"_s);
        q.addBindValue(nr);
        if (!q.exec()) throw ErrorOf(q.lastError());
    });
    undoOnRollback([nr = nr.toLongLong(), old = m_rows.rowValues(m_cur), at = m_cur](Dataset& d) {
        d.restoreRow(nr, old, at);
    });
    removeRow(m_cur);
    Q_EMIT currentChanged(m_cur);
}

} // namespace zelko
