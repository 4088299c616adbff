#include "core/Transaction.h"

#include "core/Connection.h"

namespace zelko {

bool InTransaction(const DbConnection& connection) {
    return connection.InTransaction();
}

Transaction::Transaction(DbConnection& connection) : m_connection(connection) {
    m_connection.begin();
    m_open = true;
}

Transaction::Transaction(const QString& connectionName)
    : Transaction(DbConnection::Of(connectionName)) {}

Transaction::~Transaction() {
    Rollback();
}

void Transaction::Commit() {
    if (!m_open) return;
    m_open = false;
    m_connection.commit();
}

void Transaction::Rollback() {
    if (!m_open) return;
    m_open = false;
    m_connection.rollback();
}

} // namespace zelko
