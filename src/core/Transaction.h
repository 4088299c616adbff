#pragma once
// One unit of work on a connection: begun on construction, committed by
// Commit(), rolled back when the scope is left without it (an exception).
// Transactions nest: an inner one joins the outer one, only the outermost
// commits, and an inner one left without Commit() makes the whole work roll
// back. On rollback the rows that datasets stored inside the work are put
// back in memory as they were, so what the windows show matches the
// database. Used alike for the local and the head-office connection.

#include "core/DatabaseError.h"

#include <QString>

namespace zelko {

class DbConnection;

class Transaction {
public:
    explicit Transaction(DbConnection& connection); // throws DatabaseError
    explicit Transaction(const QString& connectionName);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit(); // throws DatabaseError
    void Rollback();

private:
    DbConnection& m_connection;
    bool m_open = false;
};

// Runs `work` (which opens its own Transaction) and, when it lost a deadlock
// (at a cluster also a conflict with another node's commit) or waited too
// long for another workstation's lock, or at a cluster lost its node, runs
// it again as a whole, up to `attempts` times in all: the work must be one
// that may be done twice (head office keeps one copy of what it is sent). Inside an outer transaction it runs
// once: the outer work is the unit that is done again.
bool InTransaction(const DbConnection& connection);
bool CanFailOver(const DbConnection& connection);
// A short wait, longer with each attempt and never the same for two
// workstations, so that work which lost a deadlock does not meet the same
// other work again at once (two branches sending to one head office).
void WaitBeforeRetry(int attempt);
template <class Work> auto RetryingLocks(DbConnection& connection, Work&& work, int attempts = 4) {
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DatabaseError& e) {
            // At a cluster, work whose node went away is done again at another.
            const bool again = e.Retryable() || (e.ConnectionLost() && CanFailOver(connection));
            if (!again || attempt >= attempts || InTransaction(connection)) throw;
        }
        WaitBeforeRetry(attempt);
    }
}

} // namespace zelko
