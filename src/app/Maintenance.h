#pragma once
// The main window's maintenance commands: "Backup" (a dump through the
// database's dump program), "Restore" (the dump fed back through its client
// program), "Rebuild Tables" and "Clear Program".

#include "core/Program.h"

#include <QString>
#include <QStringList>

namespace zelko {

class MainWindows;
class Prompts;
class TDataForm2;

class Maintenance {
public:
    Maintenance(TDataForm2& data, Prompts& prompts, MainWindows& windows);

    // Each asks its question first and then checks the rights.
    void Backup();
    void Restore();
    // Each checks the rights (done by the caller) and then asks.
    void RebuildTables();
    void ClearProgram();

    // The first of these programs found on PATH; empty when none is.
    static QString FindProgram(const QStringList& names);

    // The dump and client programs (found on PATH unless set).
    QString dumpProgram, clientProgram;

private:
    ProgramResult run(const QString& program, QStringList arguments, const QString& stdinFile);
    QString program(QString* chosen, const QStringList& names, const QString& dialogTitle);

    TDataForm2& m_data;
    Prompts& m_prompts;
    MainWindows& m_windows;
};

} // namespace zelko
