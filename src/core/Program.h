#pragma once
// Running an outside program (the database's dump and client programs,
// ping) to its end while the windows keep painting.

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace zelko {

struct ProgramResult {
    bool ok = false; // it ran and ended with status 0
    QString error;   // what it wrote to its error output, or why it did not run
};

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QString& stdinFile = {});
// The same with `head` and then the rest of `input` (from where it stands)
// fed to the program's standard input as a stream, a piece at a time, so a
// file of any size is neither held in memory nor written anywhere.
ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QByteArray& head, QIODevice& input);

// The same with the program's standard output handed to `output` a piece
// at a time as it comes; when `output` answers a reason, the program is
// stopped and the reason is the result's error.
ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const std::function<QString(const QByteArray& piece)>& output);

// The first of these programs found on PATH; empty when none is.
QString FindProgram(const QStringList& names);

class DbConnection;
// The connection's login for the database's own programs, as an options
// file they read ("--defaults-extra-file=/dev/fd/<n>"): a password on a
// command line is seen by every user, and one in a file on the disk
// outlives a program that is killed. This one lives in memory only, readable
// by its owner, and is handed to the programs started while it exists;
// it is gone with this object or the process.
class LoginOptions {
public:
    explicit LoginOptions(const DbConnection& connection);
    ~LoginOptions();
    LoginOptions(const LoginOptions&) = delete;
    LoginOptions& operator=(const LoginOptions&) = delete;
    // The option to pass; empty when it could not be made (Error() says why).
    QString Argument() const { return m_argument; }
    QString Error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_argument, m_error;
};

} // namespace zelko
