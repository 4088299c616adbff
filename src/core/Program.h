#pragma once
// Running an outside program (the database's dump and client programs,
// ping) to its end while the windows keep painting.

#include <QString>
#include <QStringList>

namespace zelko {

struct ProgramResult {
    bool ok = false; // it ran and ended with status 0
    QString error;   // what it wrote to its error output, or why it did not run
};

ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QString& stdinFile = {});

} // namespace zelko
