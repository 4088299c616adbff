#include "core/Statement.h"

#include "core/Connection.h"
#include "core/RowStore.h"
#include "core/Sql.h"

#include <QSqlQuery>
#include <QLocale>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>
#include <memory>
#include <mysql.h>

using namespace Qt::StringLiterals;

namespace zelko {

Statement::Statement(DbConnection& connection, QString sql)
    : m_connection(connection), m_sql(std::move(sql)) {}

Statement& Statement::Bind(const QVariant& value) {
    m_binds.append(value);
    return *this;
}

QString SqlWithValues(const QSqlDriver* driver, const QString& sql, const QVariantList& values) {
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        // Quoted text and comments are copied as they are: a "?" there is no place for a value.
        if (const qsizetype end = SqlSkipLiteral(sql, i); end > i) {
            out += QStringView(sql).mid(i, end - i);
            i = end - 1;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u'?') {
            if (next >= values.size())
                throw DatabaseError(u"The statement has more places for values than values: "_s + sql);
            QVariant v = values.at(next++);
            // A character or an invalid date goes in as text or NULL, never as
            // something the driver writes unquoted or empty.
            if (v.metaType().id() == QMetaType::QChar) v = v.toString();
            if ((v.metaType().id() == QMetaType::QDateTime && !v.toDateTime().isValid()) ||
                (v.metaType().id() == QMetaType::QDate && !v.toDate().isValid()))
                v = QVariant();
            const int type = v.metaType().id();
            if (!v.isNull() && (type == QMetaType::Double || type == QMetaType::Float)) {
                // The shortest text that reads back as the same number.
                const double d = v.toDouble();
                if (!std::isfinite(d))
                    throw DatabaseError(u"'"_s + v.toString() + u"' is not a number the database can store."_s);
                out += QString::number(d, 'g', QLocale::FloatingPointShortest);
            } else {
                QSqlField field(QString(), v.metaType());
                field.setValue(v);
                // The driver quotes and escapes text with the connection's own rules.
                out += driver->formatValue(field);
            }
        } else {
            out += c;
        }
    }
    if (next != values.size())
        throw DatabaseError(u"The statement has fewer places for values than values: "_s + sql);
    return out;
}

void ThrowIfResultCut(const QSqlQuery& q) {
    if (q.lastError().isValid()) throw ErrorOf(q.lastError());
    const QVariant h = q.driver() ? q.driver()->handle() : QVariant();
    const QByteArray type = h.isValid() ? QByteArray(h.typeName()) : QByteArray();
    if (type != "MYSQL*" && type != "st_mysql*") return;
    MYSQL* mysql = *static_cast<MYSQL* const*>(h.constData());
    // The client library forgets a result's columns when the link drops
    // while the rows come: the driver then reports a statement without
    // rows and no error. The library's own error number still says so.
    if (mysql && mysql_errno(mysql) != 0) throw ErrorOf(mysql);
}

namespace {

// The statement's text with its values in place, as it is sent.
QString textOf(DbConnection& connection, const QString& sql, const QVariantList& binds) {
    const QString text = binds.isEmpty() ? sql : SqlWithValues(connection.Db().driver(), sql, binds);
    connection.Observe(text);
    return text;
}

// Through Qt's driver, for a connection whose client library the program
// cannot reach (none the program opens to its server).
void run(DbConnection& connection, QSqlQuery& q, const QString& sql, const QVariantList& binds) {
    if (!q.exec(textOf(connection, sql, binds))) throw ErrorOf(q.lastError());
    ThrowIfResultCut(q);
}

// Otherwise straight through the client library: one round trip, the
// rows taken as they come, each cell read once into its value.
struct FreeResult {
    void operator()(MYSQL_RES* res) const { mysql_free_result(res); }
};
using Result = std::unique_ptr<MYSQL_RES, FreeResult>;

void send(MYSQL* mysql, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (mysql_real_query(mysql, utf8.constData(), static_cast<unsigned long>(utf8.size())) != 0)
        throw ErrorOf(mysql);
}

// The results after the first (a procedure's status) are read and let go,
// so the connection is ready for the next statement.
void finish(MYSQL* mysql) {
    while (mysql_more_results(mysql)) {
        if (mysql_next_result(mysql) > 0) throw ErrorOf(mysql);
        Result(mysql_store_result(mysql));
    }
}

} // namespace

int Statement::Execute(bool repeatable) {
    return m_connection.Run(
        [this] {
            MYSQL* mysql = m_connection.Handle();
            if (!mysql) {
                QSqlQuery q(m_connection.Db());
                run(m_connection, q, m_sql, m_binds);
                m_lastInsertId = q.lastInsertId();
                return q.numRowsAffected();
            }
            send(mysql, textOf(m_connection, m_sql, m_binds));
            if (mysql_field_count(mysql) > 0) {
                // A statement with rows run for its effect: its rows are read and let go.
                if (!Result(mysql_store_result(mysql))) throw ErrorOf(mysql);
            }
            const auto affected = mysql_affected_rows(mysql);
            const auto id = mysql_insert_id(mysql);
            finish(mysql);
            m_lastInsertId = id != 0 ? QVariant(qulonglong(id)) : QVariant();
            return affected == static_cast<my_ulonglong>(-1) ? -1 : int(affected);
        },
        repeatable);
}

namespace {

// A read's rows handed over as they come: through Qt's query on a
// connection whose client library the program cannot reach (`qtRow` with
// the query and its column count), else straight from the library
// (`columns` with the result's fields, then `rawRow` with each row's cells
// and lengths). Whole or an error: the rows ended, or the link did, and
// only the first is a result.
template <class QtRow, class Columns, class RawRow>
void readRows(DbConnection& connection, const QString& sql, const QVariantList& binds, QtRow qtRow,
              Columns columns, RawRow rawRow) {
    MYSQL* mysql = connection.Handle();
    if (!mysql) {
        QSqlQuery q(connection.Db());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        run(connection, q, sql, binds);
        const int n = q.record().count();
        while (q.next()) qtRow(q, n);
        ThrowIfResultCut(q);
        return;
    }
    send(mysql, textOf(connection, sql, binds));
    Result res(mysql_use_result(mysql));
    if (!res) {
        // A statement without rows reads as none; a link lost before
        // the columns came is the failure it is.
        if (mysql_errno(mysql) != 0) throw ErrorOf(mysql);
        finish(mysql);
        return;
    }
    const unsigned n = mysql_num_fields(res.get());
    columns(mysql_fetch_fields(res.get()), n);
    while (MYSQL_ROW row = mysql_fetch_row(res.get())) rawRow(row, mysql_fetch_lengths(res.get()), n);
    if (mysql_errno(mysql) != 0) throw ErrorOf(mysql);
    res.reset();
    finish(mysql);
}

} // namespace

std::vector<Row> Statement::Rows() {
    return m_connection.Run([this] {
        std::vector<Row> rows;
        std::vector<QMetaType::Type> types;
        readRows(
            m_connection, m_sql, m_binds,
            [&](const QSqlQuery& q, int n) {
                QVariantList values;
                values.reserve(n);
                for (int i = 0; i < n; ++i) values.append(q.value(i));
                rows.emplace_back(std::move(values));
            },
            [&](const MYSQL_FIELD* fields, unsigned n) {
                types.resize(n);
                for (unsigned i = 0; i < n; ++i) types[i] = RawType(fields[i]);
            },
            [&](MYSQL_ROW row, const unsigned long* lengths, unsigned n) {
                QVariantList values;
                values.reserve(n);
                for (unsigned i = 0; i < n; ++i) values.append(RawValue(row[i], qsizetype(lengths[i]), types[i]));
                rows.emplace_back(std::move(values));
            });
        return rows;
    });
}

std::optional<Row> Statement::First() {
    std::vector<Row> rows = Rows();
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

void RawRows::add(const char* bytes, qsizetype length, bool null) {
    if (length > 0) m_bytes.append(bytes, length);
    m_start.push_back(m_bytes.size());
    m_null.push_back(null ? 1 : 0);
}

qint64 RawRows::Hundredths(int row, int column) const {
    const QByteArrayView text = Bytes(row, column).trimmed();
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    qint64 whole = 0, part = 0;
    int places = 0;
    bool digits = false, round = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
        whole = whole * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
            if (places < 2) {
                part = part * 10 + (text[i] - '0');
                ++places;
            } else if (places++ == 2) {
                round = text[i] >= '5';
            }
        }
    }
    if (i != text.size() || !digits) {
        // Not a plain decimal (a float's exponent): by its value.
        const double value = text.toDouble();
        return std::isfinite(value) ? qint64(std::llround(value * 100)) : 0;
    }
    for (; places < 2; ++places) part *= 10;
    const qint64 hundredths = whole * 100 + part + (round ? 1 : 0);
    return negative ? -hundredths : hundredths;
}

RawRows Statement::ReadRaw() {
    return m_connection.Run([this] {
        RawRows rows;
        readRows(
            m_connection, m_sql, m_binds,
            [&](const QSqlQuery& q, int n) {
                rows.m_columns = n;
                for (int i = 0; i < n; ++i) {
                    const QVariant v = q.value(i);
                    const QByteArray text = v.toString().toUtf8();
                    rows.add(text.constData(), text.size(), v.isNull());
                }
                ++rows.m_rows;
            },
            [&](const MYSQL_FIELD*, unsigned n) { rows.m_columns = int(n); },
            [&](MYSQL_ROW row, const unsigned long* lengths, unsigned n) {
                for (unsigned i = 0; i < n; ++i) rows.add(row[i], qsizetype(lengths[i]), row[i] == nullptr);
                ++rows.m_rows;
            });
        return rows;
    });
}

} // namespace zelko
