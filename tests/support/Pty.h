#pragma once
// A pseudo-terminal pair standing in for a serial receipt printer or drawer:
// the program opens the slave side as its port, the test reads the master.

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace zelko::test {

class Pty {
public:
    Pty() {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) m_name = QString::fromLocal8Bit(name);
        if (m_master >= 0) fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return !m_name.isEmpty(); }
    const QString& device() const { return m_name; }
    int slave() const { return m_slave; }
    // Everything written so far, waiting up to waitMs for the first byte.
    QByteArray read(int waitMs = 500) {
        QByteArray all;
        pollfd p{m_master, POLLIN, 0};
        while (::poll(&p, 1, all.isEmpty() ? waitMs : 50) > 0) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) break;
            all.append(buf, n);
        }
        return all;
    }

private:
    int m_master = -1, m_slave = -1;
    QString m_name;
};

} // namespace zelko::test
