#pragma once
// A private CUPS server for the tests: cupsd in a folder of its own,
// listening on a local socket only, with queues added by lpadmin. The
// program's libcups is pointed at it (cupsSetServer), and the data of every
// job is kept in the spool folder so a test can read what was printed.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cups/cups.h>

namespace zelko::test {

class CupsServer {
public:
    CupsServer() {
        m_cupsd =
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        if (m_cupsd.isEmpty() || !m_dir.isValid()) return;
        const QDir d(m_dir.path());
        for (const char* sub : {"etc", "spool/tmp", "cache", "log", "state"})
            d.mkpath(QString::fromLatin1(sub));
        write(QStringLiteral("etc/cupsd.conf"),
              "Listen " + socket().toUtf8() +
                  "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                  "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  "
                  "</Limit>\n</Policy>\n");
        const QByteArray root = m_dir.path().toUtf8();
        write(QStringLiteral("etc/cups-files.conf"),
              "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nCacheDir " + root +
                  "/cache\nStateDir " + root + "/state\nTempDir " + root + "/spool/tmp\nErrorLog " +
                  root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                  "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(m_cupsd,
                        {QStringLiteral("-f"), QStringLiteral("-c"),
                         m_dir.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                         m_dir.filePath(QStringLiteral("etc/cups-files.conf"))});
        if (!m_process.waitForStarted(5000)) return;
        for (int i = 0; i < 100 && !QFile::exists(socket()); ++i)
            QThread::msleep(50);
        cupsSetServer(socket().toUtf8().constData());
        m_ok = QFile::exists(socket());
    }
    ~CupsServer() {
        cupsSetServer(nullptr);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool ok() const { return m_ok; }
    QString socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    // A raw queue whose jobs go nowhere; their data stays in the spool.
    bool AddQueue(const QString& name) {
        return QProcess::execute(QStringLiteral("lpadmin"),
                                 {QStringLiteral("-h"), socket(), QStringLiteral("-p"), name,
                                  QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                                  QStringLiteral("-E")}) == 0;
    }
    // The data of every job so far, oldest first.
    QList<QByteArray> Jobs() const {
        QList<QByteArray> jobs;
        const QDir spool(m_dir.filePath(QStringLiteral("spool")));
        for (const QString& f :
             spool.entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name)) {
            QFile file(spool.filePath(f));
            if (file.open(QIODevice::ReadOnly)) jobs.append(file.readAll());
        }
        return jobs;
    }

private:
    void write(const QString& name, const QByteArray& text) {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(text);
    }
    QTemporaryDir m_dir{QStringLiteral("/tmp/zelko-cups-XXXXXX")};
    QString m_cupsd;
    QProcess m_process;
    bool m_ok = false;
};

} // namespace zelko::test
