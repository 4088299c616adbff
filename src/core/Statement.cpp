#include "core/Statement.h"

#include "core/Connection.h"
#include "core/Sql.h"

#include <QSqlQuery>
#include <QLocale>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>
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
    if (mysql && mysql_errno(mysql) != 0)
        throw DatabaseError(QString::fromUtf8(mysql_error(mysql)), int(mysql_errno(mysql)));
}

namespace {
// One round trip: the values go into the text, escaped by the driver, so a
// statement costs the server what the same text typed by hand would.
void run(const DbConnection& connection, QSqlQuery& q, const QString& sql, const QVariantList& binds) {
    const QString text = binds.isEmpty() ? sql : SqlWithValues(q.driver(), sql, binds);
    connection.Observe(text);
    if (!q.exec(text)) throw ErrorOf(q.lastError());
    ThrowIfResultCut(q);
}
} // namespace

int Statement::Execute(bool repeatable) {
    return m_connection.Run(
        [this] {
            QSqlQuery q(m_connection.Db());
            run(m_connection, q, m_sql, m_binds);
            m_lastInsertId = q.lastInsertId();
            return q.numRowsAffected();
        },
        repeatable);
}

std::vector<Row> Statement::Rows() {
    return m_connection.Run([this] {
        QSqlQuery q(m_connection.Db());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        run(m_connection, q, m_sql, m_binds);
        std::vector<Row> rows;
        const int n = q.record().count();
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i) values.append(q.value(i));
            rows.emplace_back(std::move(values));
        }
        // The rows ended, or the link did: only the first is a result.
        ThrowIfResultCut(q);
        return rows;
    });
}

std::optional<Row> Statement::First() {
    std::vector<Row> rows = Rows();
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

} // namespace zelko
