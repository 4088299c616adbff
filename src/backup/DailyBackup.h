#pragma once
// Daily backups: a compressed, complete dump of the database made in a
// folder at a time of day, read back whole (the compressed stream and the
// dump's closing line) before it takes its name, the newest N kept. On
// request a backup is restored into a scratch database to show it loads.
// The dump runs in one consistent read (InnoDB), so tills go on selling.

#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace zelko {

class DbConnection;
class SettingsFile;

struct BackupSettings {
    QString folder;          // [Backup] Folder; empty: no daily backup
    QTime at = QTime(22, 0); // [Backup] Time, "HH:mm"
    int keep = 7;            // [Backup] Keep, 1 to 365
    QString lastFailure;     // [Backup] LastFailure: when and why the last one failed
    bool On() const { return !folder.trimmed().isEmpty(); }
    static BackupSettings Read(const SettingsFile& settings);
};

struct BackupFile {
    QString path;
    QDateTime made;
};

struct BackupResult {
    bool ok = false;
    QString file;    // the backup made or checked
    QString message; // what to tell the user, success or not
    bool busy = false; // another run held the folder's lock: nothing was tried
};

// What reading a compressed dump back found.
struct DumpCheck {
    bool complete = false; // the stream whole and the last line "-- Dump completed"
    QString problem;       // why not
    int tables = 0;        // "CREATE TABLE" statements in it
};
DumpCheck CheckDumpFile(const QString& file);

// Keeps a backup's failure (when and why) in the settings file for the main
// window's warning, or forgets the last one after a backup was made.
void RecordBackupResult(SettingsFile& settings, const BackupResult& result);

class DailyBackup {
public:
    DailyBackup(DbConnection& connection, BackupSettings settings);
    // The dump and client programs (found on PATH when empty).
    QString dumpProgram, clientProgram;

    // The backups of this database in the folder, newest first: a file
    // takes its name only after its check. Backups damaged since are in the
    // list too; NewestGood() and the count of those kept read them back.
    std::vector<BackupFile> Good() const;
    // The newest backup that reads back whole (each file checked once per
    // run of the program, again when it changes); none when there is none.
    std::optional<BackupFile> NewestGood() const;
    // A backup is due when backups are on and none was made since the last
    // time of day that has passed (today's, else yesterday's): a day missed
    // while the machine was off is made up once.
    bool Due(const QDateTime& now) const;
    // One backup now, then the oldest beyond `keep` removed. Only one runs
    // at a time per folder and database.
    BackupResult Make(const QDateTime& now = QDateTime::currentDateTime());
    // The scheduled run: Make when Due, checked again under the folder's
    // lock, so the program and the timer never both make the day's backup.
    BackupResult MakeIfDue(const QDateTime& now = QDateTime::currentDateTime());
    // Restores the file into the scratch database "<database>_check",
    // compares its tables with the dump's and counts its items and sales,
    // then drops the scratch database.
    BackupResult RestoreCheck(const QString& file);

    // The main window's warning: empty while backups are off or the newest
    // good one is at most two days old.
    QString StaleWarning(const QDateTime& now) const;

private:
    BackupResult make(const QDateTime& now, bool onlyWhenDue);
    QString database() const;
    QString lockPath() const;

    DbConnection& m_connection;
    BackupSettings m_settings;
};

// The backup a timer (or `zelkopos --backup`) asks for: the settings file's
// login and [Backup] settings; `force` makes one even when none is due.
BackupResult ScheduledBackup(const QString& settingsPath, bool force);

} // namespace zelko
