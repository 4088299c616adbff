#pragma once
// One unit of work on a connection: begun on construction, committed by
// Commit(), rolled back when the scope is left without it (an exception).
// Transactions nest: an inner one joins the outer one, only the outermost
// commits, and an inner one left without Commit() makes the whole work roll
// back. On rollback the rows that datasets stored inside the work are put
// back in memory as they were, so what the windows show matches the
// database. Used alike for the local and the head-office connection.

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

} // namespace zelko
