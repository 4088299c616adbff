#include "core/Statement.h"

#include "core/Connection.h"

#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>

namespace zelko {

Statement::Statement(DbConnection& connection, QString sql)
    : m_connection(connection), m_sql(std::move(sql)) {}

Statement& Statement::Bind(const QVariant& value) {
    m_binds.append(value);
    return *this;
}

namespace {
void run(QSqlQuery& q, const QString& sql, const QVariantList& binds) {
    bool ok = true;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : binds) q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok) throw ErrorOf(q.lastError());
}
} // namespace

int Statement::Execute(bool repeatable) {
    return m_connection.Run(
        [this] {
            QSqlQuery q(m_connection.Db());
            run(q, m_sql, m_binds);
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
        run(q, m_sql, m_binds);
        std::vector<Row> rows;
        const int n = q.record().count();
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i) values.append(q.value(i));
            rows.emplace_back(std::move(values));
        }
        return rows;
    });
}

std::optional<Row> Statement::First() {
    std::vector<Row> rows = Rows();
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

} // namespace zelko
