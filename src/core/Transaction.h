#pragma once
// One unit of work on a connection: begun on construction, committed by
// Commit(), rolled back when the scope is left without it (an exception).
// Used alike for the local and the head-office connection.

#include <QString>

namespace zelko {

class Transaction {
public:
    explicit Transaction(const QString& connectionName); // throws DatabaseError
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit(); // throws DatabaseError
    void Rollback();

private:
    QString m_connection;
    bool m_open = false;
};

} // namespace zelko
