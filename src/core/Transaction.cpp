#include "core/Transaction.h"

#include "core/Dataset.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace zelko {

Transaction::Transaction(const QString& connectionName) : m_connection(connectionName) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) throw DatabaseError(db.lastError().text());
    m_open = true;
}

Transaction::~Transaction() {
    Rollback();
}

void Transaction::Commit() {
    if (!m_open) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.commit()) throw DatabaseError(db.lastError().text());
    m_open = false;
}

void Transaction::Rollback() {
    if (!m_open) return;
    m_open = false;
    QSqlDatabase::database(m_connection, false).rollback();
}

} // namespace zelko
