// Dataset: reading rows from the server (the client library's raw rows, or
// Qt's prepared statements when values are bound) and converting values to
// the columns' kinds.

#include "core/Dataset.h"

#include "core/Connection.h"
#include "core/DatasetInternal.h"
#include "core/Statement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <mysql.h>

using namespace Qt::StringLiterals;
using namespace zelko::datasetinternal;

namespace zelko {

// Rows are read through the client library handle directly. False when there is no handle, which
// sends readRows to the Qt path.
bool Dataset::loadRaw(const QString& sql, std::vector<FieldInfo>* fields, RowStore* rows) {
    MYSQL* mysql = connection().Handle();
    if (!mysql) return false;
    connection().Observe(sql);
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(mysql, text.constData(), text.size()) != 0) throw ErrorOf(mysql);
    // With use_result, rows stream from the server as they are fetched, so a failure midway shows
    // only as an error after the fetch loop.
    MYSQL_RES* res = mysql_use_result(mysql);
    if (!res) {
        // A link lost after the statement leaves no columns behind: it is
        // the failure, not a statement without rows.
        if (mysql_errno(mysql) == 0 && mysql_field_count(mysql) == 0)
            throw DatabaseError(m_name + u": the statement returns no rows"_s);
        throw ErrorOf(mysql);
    }
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* info = mysql_fetch_fields(res);
    std::vector<QMetaType::Type> types;
    for (unsigned i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(info[i].name);
        // RawType maps each column's metadata to the Qt kind that the RowStore and FieldInfo use.
        f.type = RawType(info[i]);
        types.push_back(f.type);
        fields->push_back(f);
    }
    // The store takes the column kinds before any row is appended.
    rows->reset(std::move(types));
    while (MYSQL_ROW row = mysql_fetch_row(res)) rows->appendRaw(row, mysql_fetch_lengths(res));
    const bool failed = mysql_errno(mysql) != 0;
    // The error is built before the result is freed and thrown after, so the result is released on
    // the failing path too.
    const DatabaseError error = failed ? ErrorOf(mysql) : DatabaseError(QString());
    mysql_free_result(res);
    if (failed) throw error;
    return true;
}

// Runs through Qt's query with named values bound. Forward-only reading and low-precision doubles
// make decimal columns come back as doubles.
void Dataset::loadQt(const QString& sql, const QVariantMap& params, std::vector<FieldInfo>* fields,
                     RowStore* rows) {
    QSqlQuery q(connection().Db());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // The text with the values inlined is built only when the connection is observed.
    if (connection().Observed()) {
        // The text as it runs, each named value in place (longest names
        // first, so ":Date" does not take the start of ":DateTo").
        QString text = sql;
        QStringList names = params.keys();
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& name : names) {
            QSqlField field(name, params.value(name).metaType());
            field.setValue(params.value(name));
            text.replace(u':' + name, q.driver()->formatValue(field));
        }
        connection().Observe(text);
    }
    bool ok;
    // Without values the text runs as it is; otherwise it is prepared and each value is bound
    // under ":" plus its name.
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            q.bindValue(u':' + it.key(), it.value());
        // A failed prepare skips exec, and the error is taken from lastError either way.
        ok = ok && q.exec();
    }
    if (!ok) throw ErrorOf(q.lastError());
    // Checked both after exec and after reading every row, so a result cut short is never taken as
    // complete.
    ThrowIfResultCut(q);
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
    ThrowIfResultCut(q);
}

// The raw path is used only when no values are bound. fields is cleared before each attempt, so it
// holds only the columns of the read that succeeds, all within connection().Run.
void Dataset::readRows(const QString& sql, const QVariantMap& params, std::vector<FieldInfo>* fields,
                       RowStore* rows) {
    connection().Run([&] {
        fields->clear();
        if (!params.isEmpty() || !loadRaw(sql, fields, rows)) {
            fields->clear();
            loadQt(sql, params, fields, rows);
        }
    });
}

// Rows are read into locals first. A read that throws therefore leaves the shown rows and fields
// untouched and emits no reset.
void Dataset::load() {
    std::vector<FieldInfo> fields;
    RowStore rows;
    if (Windowed()) {
        // The first rows in the view's order; the rest come as the cursor moves.
        readRows(windowSql({}, false, kWindowPage + 1), {}, &fields, &rows);
    } else {
        QVariantMap params;
        const QString sql = effectiveSql(&params);
        readRows(sql, params, &fields, &rows);
    }
    Q_EMIT aboutToReset();
    adoptFields(std::move(fields));
    m_rows = std::move(rows);
    // The count of loads lets undo steps recorded against older rows lapse.
    ++m_loads;
    keysChanged();
    if (Windowed()) {
        m_moreBefore = false;
        m_moreAfter = m_rows.size() > kWindowPage;
        if (m_moreAfter) m_rows.erase(kWindowPage);
        m_frontRank = 0;
        m_totalCounted = false;
        // The estimate is kept at least one above the rows held: an estimate of 50 with 100 held
        // and more to come gives 101. Without more, the count is exact.
        m_total = m_moreAfter ? std::max<qlonglong>(estimateRows({}), m_rows.size() + 1)
                              : m_rows.size();
        if (!m_rows.empty()) {
            m_firstKey = keyOfRow(m_rows, 0);
            m_lastKey = keyOfRow(m_rows, m_rows.size() - 1);
        }
    }
}

// Calculated fields outlive re-opens; titles and read-only marks set by the
// owner apply to whatever columns the new SQL returns.
void Dataset::adoptFields(std::vector<FieldInfo> fields) {
    // Calculated fields are set aside and appended after the new data columns, so every index
    // below m_dataFieldCount is a data column.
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
        // Titles and read-only marks are looked up by the lower-cased column name.
        f.title = m_titles.value(f.name.toLower());
        f.readOnly = m_readOnlyFields.contains(f.name.toLower());
        m_fields.push_back(f);
        m_calc.emplace_back();
    }
    for (size_t i = 0; i < calcFields.size(); ++i) {
        m_fields.push_back(calcFields[i]);
        m_calc.push_back(calcFns[i]);
    }
}

QVariant Dataset::convert(int fieldIndex, const QVariant& value) const {
    // An invalid QVariant stores NULL; any text, even an empty one, stores
    // text ("" is not NULL: the end of shift asks for ShiftSet = "").
    const auto type = m_fields[fieldIndex].type;
    // An invalid value becomes a null of the column's kind. A null string in a text column becomes
    // "", so text columns never store NULL through here.
    if (!value.isValid()) return QVariant(QMetaType(type));
    if (isTextType(type)) {
        QString text = value.toString();
        if (text.isNull()) text = u""_s;
        return text;
    }
    const QString& name = m_fields[fieldIndex].name;
    // Required fields are looked up by lower-cased name; empty() throws for them instead of giving
    // NULL.
    const bool required = m_requiredFields.contains(name.toLower());
    auto empty = [&] {
        if (required) throw DatabaseError(name + u" needs a value."_s);
        return QVariant(QMetaType(type));
    };
    if (value.isNull()) return empty();
    QVariant v = value;
    const bool real = type == QMetaType::Double || type == QMetaType::Float;
    // Strings are trimmed, and blank means empty. " 12 " fills an integer column with 12. "12.5"
    // fails toLongLong there and throws; "1e3" fills a double column with 1000.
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
    // Other kinds go through QVariant conversion. A failed conversion, or a non-finite real,
    // throws with the value and the field name.
    if (!v.convert(QMetaType(type)) || (real && !std::isfinite(v.toDouble())))
        throw DatabaseError(u"'"_s + value.toString() + u"' is not a valid value for "_s +
                            m_fields[fieldIndex].name);
    return v;
}


// Only data columns, one line each; FieldWidth may query the server the first time.
QString Dataset::Shape() const {
    QString shape;
    for (int i = 0; i < m_dataFieldCount; ++i)
        shape += m_fields[i].name + u'\t' + QString::number(int(m_fields[i].type)) + u'\t' +
                 QString::number(FieldWidth(m_fields[i].name)) + u'\n';
    return shape;
}

// Does nothing on an active dataset. Each line needs exactly three tab-separated parts: a
// non-empty name, a valid type id and a width of at least 0, as in "Nr\t4\t0".
void Dataset::OpenHeld(const QString& shape) {
    if (Active()) return;
    std::vector<FieldInfo> fields;
    QHash<QString, int> widths;
    std::vector<QMetaType::Type> types;
    for (const QString& line : shape.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        bool typeOk = false, widthOk = false;
        const int type = parts.size() == 3 ? parts[1].toInt(&typeOk) : 0;
        const int width = parts.size() == 3 ? parts[2].toInt(&widthOk) : 0;
        if (!typeOk || !widthOk || parts[0].isEmpty() || !QMetaType(type).isValid() || width < 0)
            throw DatabaseError(m_name + u": the kept shape of its rows cannot be read: "_s + line.left(80));
        FieldInfo f;
        f.name = parts[0];
        f.type = QMetaType::Type(type);
        fields.push_back(f);
        types.push_back(f.type);
        // A width of 0 is not kept; FieldWidth answers 0 for it anyway.
        if (width > 0) widths.insert(f.name.toLower(), width);
    }
    // A column named Nr, in any case, is required, since stores and deletes of held rows go by
    // that key.
    if (std::none_of(fields.begin(), fields.end(),
                     [](const FieldInfo& f) { return f.name.compare(u"Nr"_s, Qt::CaseInsensitive) == 0; }))
        throw DatabaseError(m_name + u": the kept shape of its rows has no key."_s);
    adoptFields(std::move(fields));
    m_rows.reset(std::move(types));
    keysChanged();
    m_widths = widths;
    m_held = true;
    m_buffer.clear();
    // State is set directly to Browse with no rows and no current record.
    m_state = DataState::Browse;
    m_cur = -1;
    m_bof = m_eof = true;
    Q_EMIT dataReset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_cur);
}

// With no table the answer is 0. Otherwise widths for all columns of the table in the current
// database are read once and cached by lower-cased name; an unknown column gives 0.
int Dataset::FieldWidth(const QString& field) const {
    const QString table = TableName();
    if (table.isEmpty()) return 0;
    // Held, the widths are those kept with its shape, or none known.
    if (m_widths.isEmpty() && m_held) return 0;
    if (m_widths.isEmpty()) {
        for (const Row& row :
             Statement(connection(), u"select COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH from "
                                     "information_schema.COLUMNS where TABLE_SCHEMA = database() "
                                     "and TABLE_NAME = ?"_s)
                 .Bind(table)
                 .Rows())
            m_widths.insert(row.Text(0).toLower(), row.Int(1));
    }
    return m_widths.value(field.toLower(), 0);
}

} // namespace zelko
