/*
 * Opens a transaction on a DbConnection when built and ends it once: Commit and Rollback clear
 * m_open first, so a repeated call, or the destructor after Commit, does nothing.
 */
#include "core/Transaction.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

#include "core/Connection.h"

namespace zelko {

bool InTransaction(const DbConnection& connection) {
    return connection.InTransaction();
}

bool CanFailOver(const DbConnection& connection) {
    return connection.CanFailOver();
}

void WaitBeforeRetry(int attempt) {
    // Sleeps 10 to 39 ms times the attempt, with an attempt below 1 counted as 1; attempt 3 waits
    // 30 to 117 ms.
    QThread::msleep(QRandomGenerator::global()->bounded(10, 40) * std::max(1, attempt));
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
