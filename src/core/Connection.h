#pragma once
// The connection to a MySQL/MariaDB database (server, port 3306, database,
// user, decoded password; the session in strict mode with utf8mb4), and the
// one place where statements meet it: Run() opens a lost connection again
// and repeats what can safely be repeated, so a till left logged in
// overnight, a server restart or a killed connection cost the cashier
// nothing but, at most, one message.

#include "core/DatabaseError.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct st_mysql;
class QSqlError;

namespace zelko {

class DbConnection;
class SettingsFile;

// Seconds. A till must not hang for minutes on a server that stopped
// answering; a long report still fits in the read timeout.
struct ConnectionTimeouts {
    int connect = 5;
    int read = 20;
    int write = 20;
};
// Section [Connection], keys ConnectTimeout, ReadTimeout, WriteTimeout.
ConnectionTimeouts ReadConnectionTimeouts(const SettingsFile& settings);
// The shop's server as the settings file describes the link to it: the
// timeouts ([Connection]) and the CA certificate ([Login] CaFile).
void ConfigureShopConnection(DbConnection& connection, const SettingsFile& settings);

// The error of a failed Qt statement, with the server's number.
DatabaseError ErrorOf(const QSqlError& error);
// The client library's last error on a connection.
DatabaseError ErrorOf(st_mysql* mysql);

class DbConnection {
public:
    explicit DbConnection(QString connectionName);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // The connection of this name; throws DatabaseError when there is none.
    static DbConnection& Of(const QString& connectionName);

    const QString& Name() const { return m_name; }
    void SetTimeouts(ConnectionTimeouts timeouts) { m_timeouts = timeouts; }
    ConnectionTimeouts Timeouts() const { return m_timeouts; }
    // The CA certificate (a PEM file) the server's certificate must be
    // signed by: with one, the connection is encrypted or not made.
    void SetCaFile(const QString& path) { m_caFile = path; }
    const QString& CaFile() const { return m_caFile; }
    // Each transaction sees what others committed before its statements
    // (READ COMMITTED) and locks only the rows it changes, not the gaps
    // beside them: head office, where many branches add rows side by side
    // at once. Kept for every connection it opens again.
    void SetReadCommitted(bool on) { m_readCommitted = on; }
    // The cipher of an encrypted connection; empty when it is not encrypted.
    QString Cipher() const;
    // Opens the connection; on failure returns false and keeps the server's
    // message in LastError().
    bool Open(const QString& server, const QString& database, const QString& user,
              const QString& password);
    void Close();
    bool Connected() const;
    QString LastError() const { return m_error; }
    // The address as given: one, or the nodes of a cluster ("10.0.0.5, 10.0.0.6").
    QString Server() const { return m_server; }
    QStringList Servers() const;
    // The address of the node the connection is open to.
    const QString& Address() const { return m_address; }
    // A lost connection may go on at another node of the cluster.
    bool CanFailOver() const { return Servers().size() > 1; }
    QString Database() const { return m_database; }
    QString User() const { return m_user; }
    // The decoded password, for the dump and client programs' options file.
    QString Password() const { return m_password; }
    // The classic connection text of the same values, for display.
    QString ConnectionString() const { return m_text; }
    QSqlDatabase Db() const { return QSqlDatabase::database(m_name, false); }
    // The client library's handle of the open connection, nullptr when closed.
    st_mysql* Handle() const;

    static constexpr int kPort = 3306;
    static QString ConnectionText(const QString& server, const QString& database,
                                  const QString& user, const QString& password);

    // Runs one statement: attempt() throws DatabaseError on failure. Before
    // it, a connection idle for a while is checked and opened again when the
    // server dropped it. When the connection is lost during the statement
    // outside a transaction, it is opened again and the statement runs once
    // more if it is repeatable (a read, or a write whose second run changes
    // nothing more) or never reached the server. Inside a transaction nothing
    // is repeated: the work is lost with the connection, which is opened
    // again for the next action, and the message says so. A server that
    // cannot be reached gives "The database server at <address> cannot be
    // reached: <reason>".
    template <class F>
    auto Run(F&& attempt, bool repeatable = true) -> decltype(attempt());

    // Told the text of every statement this connection sends for the
    // program's statements and datasets, values in place (a test checks
    // their plans with it); none by default.
    void SetStatementObserver(std::function<void(const QString& text)> observer) {
        m_observer = std::move(observer);
    }
    void Observe(const QString& text) const {
        if (m_observer) m_observer(text);
    }
    bool Observed() const { return bool(m_observer); }

    // Transactions nest: only the outermost begins and commits (see Transaction).
    bool InTransaction() const { return m_depth > 0; }
    // Inside a transaction: restore is called when the transaction is rolled
    // back (last registered first), so rows held in memory match the
    // database again. Outside one it is dropped.
    void OnRollback(std::function<void()> restore);

private:
    friend class Transaction;
    void begin();
    void commit();
    void rollback();
    void runUndo();
    void beforeStatement();
    void afterLost(const DatabaseError& error, bool repeatable, qint64 tookMs);
    bool connect();
    bool connectTo(const QString& address);
    bool reopen();
    void MarkDown();
    DatabaseError unreachable(const QString& reason, int code) const;
    DatabaseError lostInTransaction(const QString& reason, int code) const;
    struct Touch {
        DbConnection* c;
        ~Touch() { c->m_idle.restart(); }
    };

    QString m_name, m_error, m_server, m_database, m_user, m_password, m_text;
    ConnectionTimeouts m_timeouts;
    QString m_caFile;
    bool m_readCommitted = false;
    QString m_address;     // the node connected to
    int m_lostAddress = -1; // the index of the node whose connection was lost
    bool m_wanted = false; // opened by the program and not closed by it
    QElapsedTimer m_idle;
    QElapsedTimer m_down; // since the server was last found down
    int m_depth = 0;
    bool m_rollbackOnly = false; // an inner transaction was left without commit
    bool m_broken = false;       // the connection was lost inside the transaction
    std::vector<std::function<void()>> m_undo;
    std::function<void(const QString&)> m_observer;
};

template <class F>
auto DbConnection::Run(F&& attempt, bool repeatable) -> decltype(attempt()) {
    beforeStatement();
    QElapsedTimer took;
    took.start();
    try {
        Touch touch{this};
        return attempt();
    } catch (const DatabaseError& e) {
        if (!e.ConnectionLost()) throw;
        afterLost(e, repeatable, took.elapsed()); // throws unless the statement may run again
    }
    try {
        Touch touch{this};
        return attempt();
    } catch (const DatabaseError& e) {
        if (!e.ConnectionLost()) throw;
        MarkDown();
        throw unreachable(e.message(), e.code());
    }
}

} // namespace zelko
