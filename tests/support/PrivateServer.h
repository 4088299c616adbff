#pragma once
// A MariaDB server of the test's own (scripts/db.sh on its own loopback
// address and data directory), for what cannot be done to the shared test
// server: stopping, restarting and freezing it under a connected program.

#include <QString>

namespace zelko::test {

class PrivateServer {
public:
    // A loopback address of this process (127.1xx.x.x) unless
    // ZELKO_PRIVATE_DB_HOST says otherwise.
    PrivateServer();
    ~PrivateServer(); // stops the server and removes its data

    QString Host() const { return m_host; }
    void Start(); // throws std::runtime_error when the server does not come up
    void Stop();
    void Freeze(); // the process stops answering (SIGSTOP)
    void Thaw();

private:
    int pid() const;
    void script(const QString& command);
    QString m_host, m_datadir;
};

} // namespace zelko::test
