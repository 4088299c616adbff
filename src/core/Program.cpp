#include "core/Program.h"

#include <QEventLoop>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace zelko {

ProgramResult RunProgram(const QString& program, const QStringList& arguments, const QString& stdinFile) {
    QProcess process;
    if (!stdinFile.isEmpty()) process.setStandardInputFile(stdinFile);
    QEventLoop wait; // events keep flowing while the program runs
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) wait.quit();
    });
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

} // namespace zelko
