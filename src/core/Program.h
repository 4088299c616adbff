#pragma once
// Running an outside program (the database's dump and client programs,
// ping) to its end while the windows keep painting.

#include <QString>
#include <QStringList>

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

} // namespace zelko
