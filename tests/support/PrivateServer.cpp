/*
 * Runs a MariaDB server of this process's own through scripts/db.sh, on a per-process loopback
 * address and data directory chosen once in the constructor. Every server action goes through
 * script(), which passes that address and directory to db.sh, adding --fast unless the server is
 * durable, and throws when db.sh fails. pid() reads the server's pid file and checks that the
 * process is alive. Kill, Freeze and Thaw signal that process directly rather than going through
 * db.sh. The destructor thaws before stopping, so a frozen server is never left behind, then
 * removes the data directory and its .tmp and .tls siblings.
 */
#include "support/PrivateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <csignal>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zelko::test {

PrivateServer::PrivateServer(bool durable) : m_durable(durable) {
    const QByteArray host = qgetenv("ZELKO_PRIVATE_DB_HOST");
    // A loopback address of this process's own, so two test runs on one
    // machine never meet: 127.<100..199>.<pid bits>.<pid bits>.
    const qint64 pid = QCoreApplication::applicationPid();
    int last = int(pid & 0xff);
    if (last == 0 || last == 255) last = 7;
    m_host = host.isEmpty() ? u"127.%1.%2.%3"_s.arg(100 + (pid >> 16) % 100).arg((pid >> 8) & 0xff).arg(last)
                            : QString::fromLocal8Bit(host);
    m_datadir = QDir::tempPath() + u"/zelkopos-private-db-"_s +
                QString::number(QCoreApplication::applicationPid());
}

PrivateServer::~PrivateServer() {
    // Thawed first, because a process stopped with SIGSTOP cannot act on the stop that follows.
    Thaw();
    Stop();
    QDir(m_datadir).removeRecursively();
    QDir(m_datadir + u".tmp"_s).removeRecursively();
    QDir(m_datadir + u".tls"_s).removeRecursively();
}

void PrivateServer::script(const QString& command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral(ZELKO_SOURCE_DIR) + u"/scripts/db.sh"_s};
    // The command is split on spaces, so "start --head-office" reaches db.sh as two arguments
    // ahead of the common options.
    args << command.split(u' ') << u"--addr"_s << m_host << u"--datadir"_s << m_datadir;
    if (!m_durable) args << u"--fast"_s;
    p.start(u"bash"_s, args);
    // Waits up to two minutes; a crash or a nonzero exit throws with db.sh's merged output in the
    // message.
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("private test server " + m_host.toStdString() + ": db.sh " +
                                 command.toStdString() + " failed: " +
                                 p.readAll().toStdString());
}

void PrivateServer::Start() {
    script(u"start --head-office"_s); // the account may make branch accounts
}

void PrivateServer::Stop() {
    // Runs db.sh stop only when a live server is found, so it is skipped after Kill or when Start
    // never ran.
    if (pid() > 0) script(u"stop"_s);
}

int PrivateServer::pid() const {
    QFile f(m_datadir + u"/mysqld.pid"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const int n = f.readAll().trimmed().toInt();
    // Signal 0 only probes whether the process exists. A stale or unreadable pid file gives 0.
    return n > 0 && ::kill(n, 0) == 0 ? n : 0;
}

QString PrivateServer::MakeTls(bool require) {
    script(require ? u"tls --require"_s : u"tls"_s);
    // The CA's path follows from the data directory's name; the destructor removes that .tls
    // directory.
    return m_datadir + u".tls/ca.pem"_s;
}

void PrivateServer::Kill() {
    const int p = pid();
    if (p <= 0) return;
    ::kill(p, SIGKILL);
    // Waits up to 200 × 25 ms, about 5 s, for the killed process to disappear.
    for (int i = 0; i < 200 && ::kill(p, 0) == 0; ++i) QThread::msleep(25);
}

void PrivateServer::Freeze() {
    // A server just started may write its pid file a moment late; the
    // freeze is done only once the process is seen stopped.
    for (int i = 0; i < 100; ++i) {
        if (const int p = pid()) {
            ::kill(p, SIGSTOP);
            QFile stat(u"/proc/"_s + QString::number(p) + u"/stat"_s);
            // The third field of /proc/<pid>/stat is the process state, and "T" means stopped.
            if (stat.open(QIODevice::ReadOnly) && stat.readAll().split(' ').value(2) == "T") return;
        }
        QThread::msleep(50);
    }
    // Reached after 100 tries of 50 ms each, about 5 s.
    throw std::runtime_error("the private server could not be frozen");
}

void PrivateServer::Thaw() {
    // Does nothing when no live server is found.
    if (const int p = pid()) ::kill(p, SIGCONT);
}

} // namespace zelko::test
