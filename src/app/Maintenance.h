#pragma once
// The main window's maintenance commands: "Backup" (a dump through the
// database's dump program), "Restore" (the dump fed back through its client
// program), "Rebuild Tables" and "Clear Program".

#include "core/Program.h"

#include <QString>
#include <QStringList>

class QIODevice;
class QTemporaryFile;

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

    // The dump and client programs (found on PATH unless set).
    QString dumpProgram, clientProgram;

private:
    // The program with the connection's login in an options file of its own.
    ProgramResult run(const QString& program, const QStringList& arguments);
    ProgramResult run(const QString& program, const QStringList& arguments, const QByteArray& head,
                      QIODevice& input);
    QString program(QString* chosen, const QStringList& names, const QString& dialogTitle);

    TDataForm2& m_data;
    Prompts& m_prompts;
    MainWindows& m_windows;
};

// A dump file that ends with its dump program's "-- Dump completed" line.
bool IsCompleteDump(QIODevice& dump);
// The table whose part of the dump `file` holds the line the client's error
// names ("ERROR … at line N"); empty when it names none.
QString TableAtDumpLine(const QString& file, const QString& clientError);

} // namespace zelko
