#pragma once
// Running an outside program (the database's dump and client programs,
// ping) to its end while the windows keep painting.

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class QTemporaryFile;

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
// The connection's login in an options file only its owner can read, for
// the database's own programs ("--defaults-extra-file=<file>"): a password
// on a command line is seen by every user. Empty when it cannot be written.
QString LoginOptionsFile(const DbConnection& connection, QTemporaryFile& options);

} // namespace zelko
