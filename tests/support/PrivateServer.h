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
    // durable: commits reach the disk (the shop's setting), so a server
    // killed keeps what it committed; otherwise the tests' faster one.
    explicit PrivateServer(bool durable = false);
    ~PrivateServer(); // stops the server and removes its data

    QString Host() const { return m_host; }
    void Start(); // throws std::runtime_error when the server does not come up
    void Stop();
    void Kill(); // the process killed (SIGKILL), its data left as it was
    // A private CA and a certificate for Host() (db.sh tls), taken from the
    // next Start; require: connections without TLS refused. The CA's file.
    QString MakeTls(bool require = false);
    void Freeze(); // the process stops answering (SIGSTOP)
    void Thaw();

private:
    int pid() const;
    void script(const QString& command);
    QString m_host, m_datadir;
    bool m_durable = false;
};

} // namespace zelko::test
