#include "core/Program.h"

#include "core/Connection.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Runs the started or starting process to its end with the event loop
// turning; `feed` (if any) is called whenever the process has taken what
// was written to it.
ProgramResult runToEnd(QProcess& process, const QString& program, const QStringList& arguments,
                       const std::function<void()>& feed) {
    QEventLoop wait; // events keep flowing while the program runs
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) wait.quit();
    });
    if (feed) {
        QObject::connect(&process, &QProcess::started, &process, feed);
        QObject::connect(&process, &QProcess::bytesWritten, &process, feed);
    }
    process.start(program, arguments);
    if (process.error() != QProcess::FailedToStart) wait.exec();
    if (process.error() == QProcess::FailedToStart)
        return {false, program + u": "_s + process.errorString()};
    const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error.isEmpty())
        return {false, program + u" ended with code "_s + QString::number(process.exitCode())};
    return {ok, error};
}
} // namespace

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QString& stdinFile) {
    QProcess process;
    if (!stdinFile.isEmpty()) process.setStandardInputFile(stdinFile);
    return runToEnd(process, program, arguments, {});
}

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QByteArray& head, QIODevice& input) {
    constexpr qint64 kPiece = 1 << 20;
    QProcess process;
    bool headWritten = false, closed = false;
    QString readError;
    // At most a piece waits in the pipe's buffer at a time.
    auto feed = [&] {
        if (closed || process.state() != QProcess::Running || process.bytesToWrite() > 0) return;
        if (!headWritten) {
            headWritten = true;
            if (!head.isEmpty()) {
                process.write(head);
                return;
            }
        }
        const QByteArray piece = input.read(kPiece);
        if (!piece.isEmpty()) {
            process.write(piece);
            return;
        }
        closed = true;
        if (!input.atEnd()) {
            // Half a file is never handed over as if it were all of it.
            readError = input.errorString();
            process.kill();
            return;
        }
        process.closeWriteChannel();
    };
    ProgramResult r = runToEnd(process, program, arguments, feed);
    if (!readError.isEmpty()) return {false, u"Cannot read the input: "_s + readError};
    return r;
}

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const std::function<QString(const QByteArray& piece)>& output) {
    QProcess process;
    QString refused;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        const QByteArray piece = process.readAllStandardOutput();
        if (!refused.isEmpty() || piece.isEmpty()) return;
        refused = output(piece);
        if (!refused.isEmpty()) process.kill();
    });
    ProgramResult r = runToEnd(process, program, arguments, {});
    // What came after the last signal, before the end.
    if (refused.isEmpty())
        if (const QByteArray rest = process.readAllStandardOutput(); !rest.isEmpty()) refused = output(rest);
    if (!refused.isEmpty()) return {false, refused};
    return r;
}

QString FindProgram(const QStringList& names) {
    for (const QString& name : names)
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty()) return path;
    return {};
}

LoginOptions::LoginOptions(const DbConnection& c) {
    auto quoted = [](QString v) -> QString {
        return u'"' + v.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s) + u'"';
    };
    const QByteArray text =
        (u"[client]\nhost="_s + quoted(c.Server()) + u"\nport="_s + QString::number(DbConnection::kPort) +
         u"\nuser="_s + quoted(c.User()) + u"\npassword="_s + quoted(c.Password()) +
         u"\ndefault-character-set=utf8mb4\n"_s +
         // The dump and client programs verify the server as the program does.
         (c.CaFile().isEmpty() ? QString() : u"ssl-ca="_s + quoted(c.CaFile()) + u"\nssl-verify-server-cert\n"_s))
            .toUtf8();
    // Not closed on exec: the programs started meanwhile inherit it and
    // open it by its number.
    m_fd = ::memfd_create("zelko-login", 0);
    if (m_fd < 0 || ::fchmod(m_fd, S_IRUSR | S_IWUSR) != 0 ||
        ::write(m_fd, text.constData(), size_t(text.size())) != ssize_t(text.size())) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_argument = u"--defaults-extra-file=/dev/fd/"_s + QString::number(m_fd);
}

LoginOptions::~LoginOptions() {
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace zelko
