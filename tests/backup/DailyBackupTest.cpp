// Daily backups on the test server: a backup made, read back and restored
// into a scratch database; when one is due; the newest kept; the lock that
// keeps the program and the timer from both making the day's backup; cut
// and failed dumps never taking a backup's name.
#include "backup/DailyBackup.h"

#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class DailyBackupTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        settings.folder = tmp.filePath(u"backups"_s);
        settings.at = QTime(22, 0);
        settings.keep = 2;
    }
    DailyBackup backup() { return DailyBackup(data->Connection, settings); }
    // A file of the folder named as a backup made at `made`: a small whole
    // dump, or one damaged since it was made.
    QString fakeBackup(const QDateTime& made, bool whole = true) {
        QDir().mkpath(settings.folder);
        const QString path = QDir(settings.folder).filePath(data->Connection.Database() + u'-' +
                                                            made.toString(u"yyyyMMdd-HHmmss"_s) + u".sql.gz"_s);
        gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb");
        const QByteArray text = "-- MariaDB dump\nCREATE TABLE `a` (x int);\n-- Dump completed\n";
        gzwrite(gz, text.constData(), unsigned(text.size()));
        gzclose(gz);
        if (!whole) QFile::resize(path, QFileInfo(path).size() - 6);
        return path;
    }
    QStringList files() const { return QDir(settings.folder).entryList(QDir::Files | QDir::Hidden); }
    // The settings file a timer's run reads: the test server's login, and
    // the backup folder when one is given.
    QString timerSettings(const QString& folder = {}) {
        const test::ServerInfo server = test::TestServer();
        const QString path = tmp.filePath(u"timer.ini"_s);
        SettingsFile s(path);
        s.WriteString(u"Login"_s, u"Ip"_s, server.host);
        s.WriteString(u"Login"_s, u"UserName"_s, server.user);
        s.WriteString(u"Login"_s, u"Password"_s, EncodePassword(server.password));
        s.WriteString(u"Login"_s, u"DataBase"_s, data->Connection.Database());
        if (!folder.isEmpty()) s.WriteString(u"Backup"_s, u"Folder"_s, folder);
        return path;
    }
    BackupSettings settings;
};

TEST_F(DailyBackupTest, ABackupIsCompleteKeptOwnerOnlyAndRestores) {
    test::ExecOnTestDb(u"insert into stock_db (Nr, Description) values (1, 'Tea'), (2, 'Jam'), (3, 'Bread')"_s);
    DailyBackup daily = backup();
    const BackupResult made = daily.Make(QDateTime(QDate(2026, 12, 1), QTime(22, 0, 5)));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    EXPECT_TRUE(made.file.endsWith(data->Connection.Database() + u"-20261201-220005.sql.gz"_s));
    EXPECT_TRUE(made.message.startsWith(u"Backup made: "_s)) << made.message.toStdString();
    EXPECT_EQ(QFile::permissions(made.file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    const DumpCheck check = CheckDumpFile(made.file);
    EXPECT_TRUE(check.complete) << check.problem.toStdString();
    const int tables = Statement(data->Connection, u"select count(*) from information_schema.TABLES where "
                                                   "TABLE_SCHEMA = database() and TABLE_TYPE = 'BASE TABLE'"_s)
                           .Value<int>(0);
    EXPECT_EQ(check.tables, tables);

    const BackupResult restored = daily.RestoreCheck(made.file);
    ASSERT_TRUE(restored.ok) << restored.message.toStdString();
    EXPECT_EQ(restored.message, u"The backup "_s + QFileInfo(made.file).fileName() + u" restores: "_s +
                                    QString::number(tables) + u" tables, 3 items, 0 sales and documents."_s);
    // The scratch database is gone again.
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from information_schema.SCHEMATA where SCHEMA_NAME = ?"_s)
                  .Bind(QString(data->Connection.Database() + u"_check"_s))
                  .Value<int>(-1),
              0);

    // The newest two stay; two in one second are still in order.
    ASSERT_TRUE(daily.Make(QDateTime(QDate(2026, 12, 2), QTime(22, 0))).ok);
    const QDateTime third(QDate(2026, 12, 3), QTime(22, 0));
    ASSERT_TRUE(daily.Make(third).ok);
    const BackupResult fourth = daily.Make(third);
    ASSERT_TRUE(fourth.ok);
    const std::vector<BackupFile> good = daily.Good();
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good[0].path, fourth.file);
    EXPECT_EQ(good[0].made, third.addSecs(1));
    EXPECT_EQ(good[1].made, third);
    // Back to back at the clock's own time, within one second: both made.
    for (int i = 0; i < 3; ++i) {
        const BackupResult now = daily.Make();
        EXPECT_TRUE(now.ok) << now.message.toStdString();
    }
    // A newest backup damaged since it was made counts toward none kept:
    // the two newest whole ones stay beside it.
    const QString damaged = fakeBackup(QDateTime::currentDateTime().addSecs(600), false);
    const BackupResult last = daily.Make(QDateTime::currentDateTime().addSecs(1200));
    ASSERT_TRUE(last.ok) << last.message.toStdString();
    QStringList whole;
    for (const BackupFile& f : daily.Good())
        if (CheckDumpFile(f.path).complete) whole.append(f.path);
    EXPECT_EQ(whole.size(), 2);
    EXPECT_EQ(whole.value(0), last.file);
    EXPECT_TRUE(QFileInfo::exists(damaged));
    EXPECT_EQ(daily.NewestGood()->path, last.file);
}

TEST_F(DailyBackupTest, TheLoginGoesToTheDumpInMemoryAndAFolderThatCannotBeWrittenSaysSo) {
    // The dump program is handed an options file it can read, never a file
    // on the disk.
    const QString seen = tmp.filePath(u"seen.txt"_s);
    QFile script(tmp.filePath(u"dump.sh"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$1\" > '" + QFile::encodeName(seen) + "'\ncat \"${1#--defaults-extra-file=}\" >> '" +
                 QFile::encodeName(seen) + "'\nexit 1\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    DailyBackup daily = backup();
    daily.dumpProgram = script.fileName();
    EXPECT_FALSE(daily.Make().ok);
    QFile got(seen);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(got.readAll());
    EXPECT_TRUE(text.startsWith(u"--defaults-extra-file=/dev/fd/"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"password=\""_s + test::TestServer().password + u'"')) << text.toStdString();

    // A folder nobody may write in (not even the superuser): said, with
    // why, and the warning gives the reason the timer's run failed.
    const QString path = timerSettings(u"/proc/self"_s);
    const BackupResult r = ScheduledBackup(path, true);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(u"The backup folder /proc/self cannot be written: "_s)) << r.message.toStdString();
    const BackupSettings stored = BackupSettings::Read(SettingsFile(path));
    EXPECT_TRUE(DailyBackup(data->Connection, stored)
                    .StaleWarning(QDateTime::currentDateTime())
                    .contains(u"The last backup failed ("_s))
        << stored.lastFailure.toStdString();
    EXPECT_TRUE(stored.lastFailure.endsWith(r.message)) << stored.lastFailure.toStdString();
    // A backup made forgets the failure.
    SettingsFile(path).WriteString(u"Backup"_s, u"Folder"_s, settings.folder);
    ASSERT_TRUE(ScheduledBackup(path, true).ok);
    EXPECT_TRUE(BackupSettings::Read(SettingsFile(path)).lastFailure.isEmpty());
}

TEST_F(DailyBackupTest, ACutOrFailedDumpIsNeverABackup) {
    DailyBackup daily = backup();
    const BackupResult made = daily.Make(QDateTime(QDate(2026, 12, 1), QTime(22, 0)));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    // The file cut short, as by a full disk: its stream fails the check.
    QFile whole(made.file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const QString cut = tmp.filePath(u"cut.sql.gz"_s);
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() * 2 / 3));
    out.close();
    EXPECT_FALSE(CheckDumpFile(cut).complete);
    const BackupResult restored = daily.RestoreCheck(cut);
    EXPECT_FALSE(restored.ok);
    EXPECT_TRUE(restored.message.contains(u"is not complete"_s)) << restored.message.toStdString();

    // A whole stream of a dump that stopped before its last line.
    const QString stopped = tmp.filePath(u"stopped.sql.gz"_s);
    gzFile gz = gzopen(QFile::encodeName(stopped).constData(), "wb");
    const QByteArray text = "-- MariaDB dump\nCREATE TABLE `a` (x int);\nINSERT INTO a VALUES (1);\n";
    gzwrite(gz, text.constData(), unsigned(text.size()));
    gzclose(gz);
    const DumpCheck check = CheckDumpFile(stopped);
    EXPECT_FALSE(check.complete);
    EXPECT_EQ(check.problem, u"it does not end with the line \"-- Dump completed\""_s);

    // A dump program that fails leaves no file behind, not even a part; a
    // part left by a backup cut off by a power cut goes too.
    // Another database's part ("<name>-shop") is left to its own backup.
    QFile others(
        QDir(settings.folder)
            .filePath(data->Connection.Database() + u"-shop-20261130-220000.sql.gz.part"_s));
    ASSERT_TRUE(others.open(QIODevice::WriteOnly));
    others.close();
    const QStringList before = files();
    QFile left(QDir(settings.folder)
                   .filePath(data->Connection.Database() + u"-20261130-220000.sql.gz.part"_s));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    daily.dumpProgram = u"false"_s;
    const BackupResult failed = daily.Make(QDateTime(QDate(2026, 12, 2), QTime(22, 0)));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.startsWith(u"The backup failed: "_s)) << failed.message.toStdString();
    EXPECT_EQ(files(), before);
}

TEST_F(DailyBackupTest, WhenABackupIsDueAndWhenItsWarningShows) {
    const QDate today(2026, 12, 10);
    auto at = [&](int daysBack, int hour, int minute = 0) {
        return QDateTime(today.addDays(-daysBack), QTime(hour, minute));
    };
    DailyBackup daily = backup();
    EXPECT_TRUE(daily.Due(at(0, 9)));      // none yet
    EXPECT_EQ(daily.StaleWarning(at(0, 9)), u"No good backup of the database is in "_s +
                                                QDir::toNativeSeparators(settings.folder) + u"."_s);
    fakeBackup(at(1, 22, 5));               // last night's
    EXPECT_FALSE(daily.Due(at(0, 9)));
    EXPECT_FALSE(daily.Due(at(0, 21, 59)));
    EXPECT_TRUE(daily.Due(at(0, 22)));
    EXPECT_TRUE(daily.Due(at(-1, 9)));      // tomorrow morning: tonight's was missed
    EXPECT_TRUE(daily.StaleWarning(at(-1, 22, 5)).isEmpty()); // two days to the minute
    EXPECT_EQ(daily.StaleWarning(at(-1, 22, 6)),
              u"The last good backup of the database was made on "_s +
                  at(1, 22, 5).toString(ShortDateFormat() + u" HH:mm"_s) + u", more than two days ago."_s);
    // Another database's backups and other files are not this one's.
    QFile other(QDir(settings.folder).filePath(u"otherdb-20261210-230000.sql.gz"_s));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    EXPECT_TRUE(daily.Due(at(0, 23, 30)));
    // A newer one damaged since it was made is no backup either.
    fakeBackup(at(0, 22, 30), false);
    EXPECT_TRUE(daily.Due(at(0, 23)));
    // One dated ahead, made while the clock was wrong, neither counts as
    // the day's backup nor silences the warning.
    fakeBackup(at(-3, 22));
    EXPECT_TRUE(daily.Due(at(0, 23, 30)));
    EXPECT_TRUE(
        daily.StaleWarning(at(0, 23)).endsWith(u"later than now: check this computer's clock."_s));

    settings.folder.clear(); // backups off: never due, never a warning
    EXPECT_FALSE(backup().Due(at(0, 23)));
    EXPECT_TRUE(backup().StaleWarning(at(5, 23)).isEmpty());
}

TEST_F(DailyBackupTest, OneBackupAtATimeAndOneADay) {
    DailyBackup daily = backup();
    const QDateTime night(QDate(2026, 12, 1), QTime(22, 1));
    {
        // Another process holds the folder's lock: nothing is made.
        QDir().mkpath(settings.folder);
        QLockFile held(QDir(settings.folder).filePath(u"."_s + data->Connection.Database() + u"-backup.lock"_s));
        ASSERT_TRUE(held.tryLock(0));
        const BackupResult r = daily.MakeIfDue(night);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, u"A backup of "_s + data->Connection.Database() + u" is being made in "_s +
                                 settings.folder + u" already."_s);
        EXPECT_TRUE(daily.Good().empty());
    }
    ASSERT_TRUE(daily.MakeIfDue(night).ok);
    // The timer's run a minute later finds the day's backup made.
    const BackupResult again = daily.MakeIfDue(night.addSecs(60));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.message, u"The backup of the day is made already."_s);
    EXPECT_EQ(daily.Good().size(), 1u);
}

TEST_F(DailyBackupTest, TheTimersRunReadsTheLoginFromTheSettingsFile) {
    const QString path = timerSettings();
    EXPECT_FALSE(ScheduledBackup(path, false).ok); // no folder yet
    SettingsFile(path).WriteString(u"Backup"_s, u"Folder"_s, settings.folder);
    const BackupResult r = ScheduledBackup(path, false);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(CheckDumpFile(r.file).complete);
    EXPECT_EQ(ScheduledBackup(path, false).message, u"The backup of the day is made already."_s);
}

} // namespace
