#pragma once
// A failed statement. message() carries the text the user sees (the
// server's own where it gave one), code() the server's or client library's
// error number (0 when the program raised it itself).

#include <QString>
#include <stdexcept>

namespace zelko {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    const QString& message() const { return m_message; }
    int code() const { return m_code; }
    // The connection to the server is gone (went away, lost, killed, cannot
    // be reached, shutting down): the statement can be tried again once the
    // connection is opened again.
    bool ConnectionLost() const { return IsConnectionLostCode(m_code); }
    // The transaction was chosen as a deadlock victim or waited too long for
    // a lock: the same work may succeed when it is done again.
    bool Retryable() const { return m_code == 1213 || m_code == 1205; }

    static bool IsConnectionLostCode(int code) {
        switch (code) {
        case 1053: // server shutdown in progress
        case 1927: // connection was killed
        case 2002: // cannot connect through the socket
        case 2003: // cannot connect to the server
        case 2006: // server has gone away
        case 2013: // lost connection during query
        case 2055: // lost connection (extended)
        case 4031: // disconnected by the server for inactivity
            return true;
        default:
            return false;
        }
    }

private:
    QString m_message;
    int m_code = 0;
};

// A store refused because the stored record no longer allows it (another
// workstation closed the document meanwhile): not an error of the server.
class StoreRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace zelko
