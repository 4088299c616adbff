/*
 * Makes and checks compressed dumps of the database in a backup folder. make() checks the folder
 * can be written, takes a lock file that it shares with RestoreCheck, clears leftover .part files,
 * pipes the dump program through gzip into a .part file, verifies it, syncs it and renames it to a
 * timestamped name, then prunes older files beyond keep. Good(), NewestGood(), Due() and
 * StaleWarning() work from the file names and from a process-wide cache of read-back checks keyed
 * by size and modification time. RestoreCheck loads a dump into a scratch database and compares
 * table counts. ScheduledBackup is the windowless entry that opens its own connection and records
 * failures in the settings.
 */
#include "backup/DailyBackup.h"

#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Program.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The same format names new files and parses existing ones, so both sides change together.
const QString kStamp = u"yyyyMMdd-HHmmss"_s;

// A configured program path wins; an empty one means searching the listed names.
QString findProgram(const QString& chosen, const QStringList& names) {
    return chosen.isEmpty() ? FindProgram(names) : chosen;
}

// The names of a database's backups, and of the parts a backup is written
// to: only the date follows the name, so "zelko" never takes "zelko-shop"'s.
QRegularExpression backupName(const QString& database, bool part) {
    // The database name is escaped so its characters match literally, and capture group 1 is the
    // time stamp.
    return QRegularExpression(u"^"_s + QRegularExpression::escape(database) +
                              uR"(-(\d{8}-\d{6})\.sql\.gz)"_s + (part ? uR"(\.part$)"_s : u"$"_s));
}

// A file whose date is more than a day ahead was made while the clock was
// wrong: it neither counts as the day's backup nor silences the warning.
bool fromTheFuture(const QDateTime& made, const QDateTime& now) {
    // A file up to one day ahead of now still counts as a normal backup.
    return made > now.addDays(1);
}

// A lock held this long belongs to a process that died on another
// computer sharing the folder: no backup takes so long.
constexpr int kLockHours = 6;

// fsync through a read-only descriptor; it is also used on the folder itself so that a rename
// reaches the disk. It returns false if either the open or the sync fails.
bool syncToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Backquotes inside the name are doubled, so a`b becomes `a``b`.
QString quotedName(const QString& name) { return u'`' + QString(name).replace(u'`', u"``"_s) + u'`'; }

// A compressed file read as a stream: the restore check feeds it to the
// client program a piece at a time.
class GzipReader : public QIODevice {
public:
    explicit GzipReader(const QString& path) : m_path(path) {}
    ~GzipReader() override { close(); }
    bool open(OpenMode mode) override {
        // A 128 KiB zlib buffer is used; the mode is only passed on to QIODevice.
        m_file = gzopen(QFile::encodeName(m_path).constData(), "rb");
        if (!m_file) {
            setErrorString(u"it cannot be read"_s);
            return false;
        }
        gzbuffer(m_file, 1 << 17);
        return QIODevice::open(mode);
    }
    void close() override {
        if (m_file) gzclose_r(m_file);
        m_file = nullptr;
        QIODevice::close();
    }
    bool isSequential() const override { return true; }
    // atEnd is true only after gzread has returned 0 and QIODevice's buffer is drained, which lets
    // CheckDumpFile tell a clean end from a read error.
    bool atEnd() const override { return m_end && QIODevice::atEnd(); }

protected:
    // At most 1 MiB is read per call because gzread takes an unsigned length. The zlib error state
    // is checked even when bytes were returned, so damaged data yields -1 instead of a short read.
    qint64 readData(char* data, qint64 max) override {
        if (!m_file || m_end) return m_end ? 0 : -1;
        const int n = gzread(m_file, data, unsigned(std::min<qint64>(max, 1 << 20)));
        int code = Z_OK;
        const char* text = gzerror(m_file, &code);
        if (n < 0 || (code != Z_OK && code != Z_STREAM_END)) {
            setErrorString(QString::fromLatin1(text));
            return -1;
        }
        if (n == 0) m_end = true;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QString m_path;
    gzFile m_file = nullptr;
    bool m_end = false;
};
} // namespace

// A missing or unreadable time leaves b.at at its default, and keep is clamped, so 0 becomes 1 and
// 1000 becomes 365.
BackupSettings BackupSettings::Read(const SettingsFile& s) {
    BackupSettings b;
    b.folder = s.ReadString(u"Backup"_s, u"Folder"_s, QString()).trimmed();
    const QTime at = QTime::fromString(s.ReadString(u"Backup"_s, u"Time"_s, u"22:00"_s).trimmed(), u"HH:mm"_s);
    if (at.isValid()) b.at = at;
    b.keep = std::clamp(s.ReadInteger(u"Backup"_s, u"Keep"_s, 7), 1, 365);
    b.lastFailure = s.ReadString(u"Backup"_s, u"LastFailure"_s, QString()).trimmed();
    return b;
}

// A success gives an empty text, which clears any earlier failure. The settings are written only
// when the text changes.
void RecordBackupResult(SettingsFile& settings, const BackupResult& result) {
    const QString failure =
        result.ok ? QString()
                  : QDateTime::currentDateTime().toString(ShortDateFormat() + u" HH:mm"_s) + u": "_s +
                        result.message;
    if (settings.ReadString(u"Backup"_s, u"LastFailure"_s, QString()) != failure)
        settings.WriteString(u"Backup"_s, u"LastFailure"_s, failure);
}

// Streams the whole file, counts the table-creation markers, and requires the last non-blank line
// to start with the dump-completed line.
DumpCheck CheckDumpFile(const QString& file) {
    DumpCheck check;
    GzipReader in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        check.problem = in.errorString();
        return check;
    }
    // Every byte is read: a cut or damaged file fails its checksum here.
    static const QByteArray table = "\nCREATE TABLE `";
    QByteArray tail;
    for (;;) {
        const QByteArray piece = in.read(1 << 20);
        if (piece.isEmpty()) break;
        // The last marker-length-minus-one bytes are carried over, so a marker split across two
        // pieces is found once and none is counted twice; tail keeps 4 KiB for the final-line
        // test.
        const QByteArray window = tail.right(table.size() - 1) + piece;
        for (qsizetype at = window.indexOf(table); at >= 0; at = window.indexOf(table, at + 1)) ++check.tables;
        tail = window.right(4096);
    }
    // An empty read ends the loop both at the end and on an error, and atEnd tells which one
    // happened.
    if (!in.atEnd()) {
        check.problem = in.errorString();
        return check;
    }
    const QList<QByteArray> lines = tail.trimmed().split('\n');
    if (lines.isEmpty() || !lines.last().trimmed().startsWith("-- Dump completed")) {
        check.problem = u"it does not end with the line \"-- Dump completed\""_s;
        return check;
    }
    check.complete = true;
    return check;
}

DailyBackup::DailyBackup(DbConnection& connection, BackupSettings settings)
    : m_connection(connection), m_settings(std::move(settings)) {}

QString DailyBackup::database() const { return m_connection.Database(); }

// A hidden lock file per database in the folder, shared by make and RestoreCheck.
QString DailyBackup::lockPath() const {
    return QDir(m_settings.folder).filePath(u"."_s + database() + u"-backup.lock"_s);
}

// Returns an empty list when backups are off. The glob narrows the entries, the regex accepts only
// exact names, and files are sorted newest first by the stamp in the name, not by file time.
// Nothing here reads a file's contents.
std::vector<BackupFile> DailyBackup::Good() const {
    std::vector<BackupFile> files;
    if (!m_settings.On()) return files;
    const QRegularExpression name = backupName(database(), false);
    const QDir dir(m_settings.folder);
    for (const QString& entry : dir.entryList({database() + u"-*.sql.gz"_s}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch()) continue;
        const QDateTime made = QDateTime::fromString(m.captured(1), kStamp);
        if (made.isValid()) files.push_back({dir.filePath(entry), made});
    }
    std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) { return a.made > b.made; });
    return files;
}

namespace {
// Whether a backup reads back whole, checked once per file as it stands
// (its size and time): the main window asks every few minutes.
QMutex checkedMutex;
// Maps a path to the version it was checked at and whether it read back whole; access is guarded
// by checkedMutex.
QHash<QString, std::pair<QString, bool>> checked;
QString versionOf(const QString& path) {
    const QFileInfo info(path);
    return QString::number(info.size()) + u'@' + QString::number(info.lastModified().toMSecsSinceEpoch());
}
void remember(const QString& path, bool whole) {
    const QString version = versionOf(path);
    QMutexLocker lock(&checkedMutex);
    checked.insert(path, {version, whole});
}
// The lock is dropped before CheckDumpFile so a long read blocks no other caller. A changed size
// or modification time forces a new check.
bool readsBack(const QString& path) {
    const QString version = versionOf(path);
    {
        QMutexLocker lock(&checkedMutex);
        if (const auto it = checked.constFind(path); it != checked.constEnd() && it->first == version)
            return it->second;
    }
    const bool whole = CheckDumpFile(path).complete;
    remember(path, whole);
    return whole;
}
} // namespace

// Walks newest first and skips damaged files, returning the first that reads back.
std::optional<BackupFile> DailyBackup::NewestGood() const {
    for (const BackupFile& f : Good())
        if (readsBack(f.path)) return f;
    return std::nullopt;
}

bool DailyBackup::Due(const QDateTime& now) const {
    if (!m_settings.On()) return false;
    // The slot is the latest scheduled time at or before now: with 22:00, now at 09:00 gives
    // yesterday 22:00 and now at 23:00 gives today 22:00.
    const QDateTime slot(now.time() >= m_settings.at ? now.date() : now.date().addDays(-1), m_settings.at);
    const std::optional<BackupFile> newest = NewestGood();
    return !newest || newest->made < slot || fromTheFuture(newest->made, now);
}

// An empty string means no warning. A missing backup, then a future date, then an age over two
// days is checked in that order.
QString DailyBackup::StaleWarning(const QDateTime& now) const {
    if (!m_settings.On()) return {};
    const std::optional<BackupFile> newest = NewestGood();
    // Why the last one failed, when one did.
    const QString failed =
        m_settings.lastFailure.isEmpty() ? QString() : u" The last backup failed ("_s + m_settings.lastFailure + u")."_s;
    if (!newest)
        return u"No good backup of the database is in "_s + QDir::toNativeSeparators(m_settings.folder) + u"."_s +
               failed;
    if (fromTheFuture(newest->made, now))
        return u"The last backup of the database is dated "_s +
               newest->made.toString(ShortDateFormat() + u" HH:mm"_s) +
               u", later than now: check this computer's clock."_s;
    // Exactly 172800 seconds old still counts as fresh.
    if (newest->made.secsTo(now) <= 2 * 24 * 3600) return {};
    return u"The last good backup of the database was made on "_s +
           newest->made.toString(ShortDateFormat() + u" HH:mm"_s) + u", more than two days ago."_s + failed;
}

BackupResult DailyBackup::Make(const QDateTime& now) { return make(now, false); }

BackupResult DailyBackup::MakeIfDue(const QDateTime& now) { return make(now, true); }

BackupResult DailyBackup::make(const QDateTime& now, bool onlyWhenDue) {
    BackupResult r;
    if (!m_settings.On()) {
        r.message = u"No backup folder is set (Setup, \"Backup Folder:\")."_s;
        return r;
    }
    const QString folder = m_settings.folder;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        r.message = u"The backup folder "_s + folder + u" cannot be made."_s;
        return r;
    }
    // A folder the program may not write in says so (not "a backup is
    // being made").
    {
        QFile probe(QDir(folder).filePath(u"."_s + database() + u"-write-test"_s));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            r.message = u"The backup folder "_s + folder + u" cannot be written: "_s + probe.errorString();
            return r;
        }
        probe.close();
        probe.remove();
    }
    // One backup of a database at a time in a folder, whoever starts it.
    QLockFile lock(lockPath());
    // A lock older than 21,600,000 ms is taken as stale. tryLock(0) does not wait, and busy lets
    // ScheduledBackup skip recording this run.
    lock.setStaleLockTime(kLockHours * 3600 * 1000);
    if (!lock.tryLock(0)) {
        r.busy = true;
        r.message = u"A backup of "_s + database() + u" is being made in "_s + folder + u" already."_s;
        return r;
    }
    // What a backup cut off by a crash or power cut left: never a backup.
    const QRegularExpression leftName = backupName(database(), true);
    // Leftovers are removed only while holding the lock, so a .part another run is writing is
    // never deleted.
    for (const QString& left : QDir(folder).entryList({database() + u"-*.part"_s}, QDir::Files))
        if (leftName.match(left).hasMatch()) QFile::remove(QDir(folder).filePath(left));
    // Due is decided under the lock, so a run that waited on another sees that run's file.
    if (onlyWhenDue && !Due(now)) {
        r.ok = true;
        r.message = u"The backup of the day is made already."_s;
        return r;
    }
    const QString dump = findProgram(dumpProgram, {u"mariadb-dump"_s, u"mysqldump"_s});
    if (dump.isEmpty()) {
        r.message = u"Neither mariadb-dump nor mysqldump was found: install the database client programs."_s;
        return r;
    }
    // Named to the second after the newest there: two in one second (or a
    // clock set back) never make the new one look older than the one it
    // follows, nor take a name that is there.
    QDateTime stamp = now;
    // Milliseconds are dropped so the stamp equals the name it gets. If the newest file is named
    // 12:00:05 and now is 12:00:05, the new stamp is 12:00:06.
    stamp.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (const std::vector<BackupFile> before = Good();
        !before.empty() && before.front().made >= stamp && !fromTheFuture(before.front().made, now))
        stamp = before.front().made.addSecs(1);
    auto pathAt = [&](const QDateTime& at) {
        return QDir(folder).filePath(database() + u'-' + at.toString(kStamp) + u".sql.gz"_s);
    };
    // Steps past any name already taken.
    while (QFileInfo::exists(pathAt(stamp)))
        stamp = stamp.addSecs(1);
    const QString path = pathAt(stamp);
    const QString part = path + u".part"_s;

    // The backup holds the users' passwords: owner only, before the first byte.
    {
        // The file exists with owner-only permissions before gzopen truncates it and writes
        // level-6 data, so it keeps those permissions.
        QFile create(part);
        if (!create.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            r.message = u"Cannot write "_s + part + u": "_s + create.errorString();
            return r;
        }
        create.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    gzFile out = gzopen(QFile::encodeName(part).constData(), "wb6");
    if (!out) {
        r.message = u"Cannot write "_s + part;
        return r;
    }
    gzbuffer(out, 1 << 17);
    const LoginOptions login(m_connection);
    ProgramResult dumped;
    // Even on failure, the gz stream is still closed below.
    if (login.Argument().isEmpty()) {
        dumped = {false, u"Cannot hand over the login: "_s + login.Error()};
    } else {
        // One consistent read of every table, row by row: nothing is locked,
        // the tills go on.
        dumped = RunProgram(dump,
                            {login.Argument(), u"--single-transaction"_s, u"--quick"_s, u"--triggers"_s,
                             u"--comments"_s, u"--default-character-set=utf8mb4"_s, database()},
                            [out](const QByteArray& piece) -> QString {
                                // An empty return means the piece was written; otherwise the zlib
                                // error text is returned.
                                if (gzwrite(out, piece.constData(), unsigned(piece.size())) != int(piece.size())) {
                                    int code = 0;
                                    return u"The backup cannot be written: "_s + QString::fromLatin1(gzerror(out, &code));
                                }
                                return {};
                            });
    }
    // A failed close means buffered data may not have reached the file.
    const bool closed = gzclose_w(out) == Z_OK;
    if (!dumped.ok || !closed) {
        QFile::remove(part);
        r.message = u"The backup failed: "_s + (dumped.ok ? u"the file cannot be written."_s : dumped.error);
        return r;
    }
    // The .part file is read back whole before it gets its final name.
    const DumpCheck check = CheckDumpFile(part);
    if (!check.complete) {
        QFile::remove(part);
        r.message = u"The backup failed its check and was removed: "_s + check.problem;
        return r;
    }
    // On the disk before it takes its name: a power cut after the rename
    // must not leave an empty file that counts as the day's backup.
    if (!syncToDisk(part)) {
        QFile::remove(part);
        r.message = u"The backup cannot be written to the disk: "_s + part + u"."_s;
        return r;
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        r.message = u"The backup cannot be named "_s + path + u"."_s;
        return r;
    }
    syncToDisk(folder); // the new name too
    // Recorded as whole so that pruning and later polls do not read the new file again.
    remember(path, true);
    // The newest `keep` that read back whole stay, with any damaged one
    // newer than the last of them; a damaged file counts toward none.
    int kept = 0;
    // Newest first: once keep files have read back, every older file goes. With keep 2 and files A
    // good, B bad, C good, D good, A and C count, B stays and D is removed.
    for (const BackupFile& f : Good()) {
        if (kept >= m_settings.keep)
            QFile::remove(f.path);
        else if (readsBack(f.path))
            ++kept;
    }
    r.ok = true;
    r.file = path;
    // The size is in MiB with one decimal, in the C locale so that the decimal mark is always a
    // point.
    r.message = u"Backup made: "_s + QDir::toNativeSeparators(path) + u" ("_s +
                QLocale::c().toString(double(QFileInfo(path).size()) / (1 << 20), 'f', 1) + u" MB, "_s +
                QString::number(check.tables) + u" tables)."_s;
    return r;
}

BackupResult DailyBackup::RestoreCheck(const QString& file) {
    BackupResult r;
    r.file = file;
    // An incomplete file is refused before any lock or database work.
    const DumpCheck check = CheckDumpFile(file);
    if (!check.complete) {
        r.message = u"The backup "_s + file + u" is not complete: "_s + check.problem;
        return r;
    }
    const QString client = findProgram(clientProgram, {u"mariadb"_s, u"mysql"_s});
    if (client.isEmpty()) {
        r.message = u"Neither mariadb nor mysql was found: install the database client programs."_s;
        return r;
    }
    // One scratch database per database: one check (or backup) at a time.
    QLockFile lock(lockPath());
    lock.setStaleLockTime(kLockHours * 3600 * 1000);
    if (!lock.tryLock(0)) {
        r.message =
            u"A backup or a check of "_s + database() + u" is under way; try again when it ends."_s;
        return r;
    }
    // The scratch database is dropped first in case an earlier check left it behind.
    const QString scratch = database() + u"_check"_s;
    auto drop = [&] { Statement(m_connection, u"DROP DATABASE IF EXISTS "_s + quotedName(scratch)).Execute(true); };
    try {
        drop();
        Statement(m_connection, u"CREATE DATABASE "_s + quotedName(scratch) +
                                    u" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"_s)
            .Execute(true);
    } catch (const DatabaseError& e) {
        r.message = u"The backup is complete, but the scratch database "_s + scratch +
                    u" to restore it into cannot be made: "_s + e.message() +
                    u"\nGrant the program's database account its rights on "_s + scratch + u"."_s;
        return r;
    }
    // Declared only after the scratch database exists, it drops it on every later return. Errors
    // are swallowed because exceptions must not leave a destructor.
    struct Dropper {
        std::function<void()> drop;
        ~Dropper() {
            try {
                drop();
            } catch (const DatabaseError&) {
            }
        }
    } dropAfter{drop};
    GzipReader in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        r.message = u"The backup "_s + file + u" cannot be read: "_s + in.errorString();
        return r;
    }
    const LoginOptions login(m_connection);
    if (login.Argument().isEmpty()) {
        r.message = u"Cannot hand over the login: "_s + login.Error();
        return r;
    }
    // The client reads the dump straight from the decompressing stream, with nothing unpacked to
    // disk.
    const ProgramResult loaded = RunProgram(client, {login.Argument(), scratch}, QByteArray(), in);
    if (!loaded.ok) {
        r.message = u"The backup "_s + file + u" does not restore: "_s + loaded.error;
        return r;
    }
    // Only base tables are counted, leaving out views, to match the count of table-creation
    // markers.
    const int tables = Statement(m_connection, u"select count(*) from information_schema.TABLES where "
                                               "TABLE_SCHEMA = ? and TABLE_TYPE = 'BASE TABLE'"_s)
                           .Bind(scratch)
                           .Value<int>(0);
    if (tables != check.tables) {
        r.message = u"The backup "_s + file + u" restores "_s + QString::number(tables) + u" of its "_s +
                    QString::number(check.tables) + u" tables."_s;
        return r;
    }
    auto count = [&](const QString& table) {
        return Statement(m_connection, u"select count(*) from "_s + quotedName(scratch) + u'.' + table)
            .Value<qlonglong>(0);
    };
    r.ok = true;
    r.message = u"The backup "_s + QFileInfo(file).fileName() + u" restores: "_s + QString::number(tables) +
                u" tables, "_s + QLocale::c().toString(count(u"stock_db"_s)) + u" items, "_s +
                QLocale::c().toString(count(u"invoice_db"_s)) + u" sales and documents."_s;
    return r;
}

BackupResult ScheduledBackup(const QString& settingsPath, bool force) {
    SettingsFile settings(settingsPath);
    const BackupSettings backup = BackupSettings::Read(settings);
    // No folder is not recorded as a failure, so an earlier failure text stays in the settings.
    if (!backup.On()) return {false, {}, u"No backup folder is set in "_s + settingsPath + u" ([Backup] Folder)."_s};
    // A connection of its own, opened from the login settings with the password decoded.
    DbConnection connection(u"backup"_s);
    ConfigureShopConnection(connection, settings);
    if (!connection.Open(settings.ReadString(u"Login"_s, u"Ip"_s, QString()),
                         settings.ReadString(u"Login"_s, u"DataBase"_s, u"zelko"_s),
                         settings.ReadString(u"Login"_s, u"UserName"_s, QString()),
                         DecodePassword(settings.ReadString(u"Login"_s, u"Password"_s, QString()))))
    {
        const BackupResult unreachable{false, {}, u"The database cannot be reached: "_s + connection.LastError()};
        RecordBackupResult(settings, unreachable);
        return unreachable;
    }
    DailyBackup daily(connection, backup);
    // force makes a backup regardless of the schedule; otherwise it runs only when one is due.
    const BackupResult result = force ? daily.Make() : daily.MakeIfDue();
    // A backup being made by another run is no failure of this one.
    if (!result.busy) RecordBackupResult(settings, result);
    return result;
}

} // namespace zelko
