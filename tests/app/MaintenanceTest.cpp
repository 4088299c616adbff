// Backup, restore, rebuild and clear, with the real dump and client programs
// against the test server.

#include "app/Maintenance.h"

#include "app/MainLogic.h"
#include "app/RecordingWindows.h"
#include "core/Statement.h"
#include "pos/InvoiceLogic.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Questions Backup and Restore ask before anything else, even before checking rights.
const QString kBackupQuestion =
    u"Are you sure you want to do a backup? (REMEMBER THIS BACKUP MUST BE DONE ON THE SERVER)"_s;
const QString kRestoreQuestion =
    u"Are you sure you want to do a restore? (REMEMBER THIS RESTORE MUST BE DONE ON THE SERVER)"_s;
// Titles of the save and open dialogs, matched by the queued answers.
const QString kBackupTitle = u"Select Backup destination and File Name"_s;
const QString kRestoreTitle = u"Select Restore File"_s;

// Logs in with rights 5 and seeds stock, one closed invoice and the invoice counter, so a backup
// has rows worth comparing.
class MaintenanceTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"anna"_s, 5);
        test::ExecOnTestDb(u"insert into stock_db (Description, Barcode, Qty, SalesPrice) values "
                           "('Tea', '1', 10, 12.5), ('O\\'Neil \\u00e9', '2', 3, 7)"_s);
        test::ExecOnTestDb(u"insert into invoice_db (InvNo, InvClose) values (1, 'Close')"_s);
        test::ExecOnTestDb(u"update global_db set InvNo = 1"_s); // the schema holds the counter row
        run = std::make_unique<Maintenance>(*data, prompts, windows);
    }
    // One checksum per table from CHECKSUM TABLE, column 1, joined so a single string comparison
    // checks all six tables.
    QString checksums() {
        QStringList out;
        for (const Row& row : Statement(data->Connection,
                                        u"CHECKSUM TABLE user_db, stock_db, invoice_db, invoiceitem_db, "
                                        "global_db, trans_db"_s)
                                  .Rows())
            out << row.Text(1);
        return out.join(u',');
    }
    // Backup to file ("" cancels the dialog), expecting a message that begins so.
    void backupTo(const QString& file, const QString& message) {
        prompts.ExpectYesNo(kBackupQuestion, true);
        prompts.ExpectSaveFile(kBackupTitle, file);
        if (!message.isEmpty()) prompts.ExpectMessageStartingWith(message);
        // Counts prompts from here: the question and the dialog make two, the final message a
        // third.
        const qsizetype before = prompts.shown.size();
        run->Backup();
        prompts.VerifyAllAnswered();
        EXPECT_EQ(prompts.shown.size() - before, message.isEmpty() ? 2 : 3) << prompts.shown.join(u" | "_s).toStdString();
        // Kept so tests can check the whole text when only its start was matched.
        if (!message.isEmpty()) lastMessage = prompts.shown.last();
    }
    QString lastMessage;
    test::RecordingWindows windows;
    std::unique_ptr<Maintenance> run; // made once the data module is
};

TEST_F(MaintenanceTest, ABackupRestoresTheDatabaseExactly) {
    const QString file = tmp.filePath(u"backup.sql"_s);
    backupTo(file, u"Backup Finished!"_s);
    EXPECT_EQ(lastMessage, u"Backup Finished!"_s);
    // The busy text is shown while the dump runs and cleared after.
    EXPECT_EQ(windows.busy, (std::vector<QString>{u"Backup running…"_s, QString()})); // shown, then cleared
    const QString before = checksums();
    // Changed so the restore below has something to undo.
    test::ExecOnTestDb(u"update stock_db set Qty = 0"_s);
    test::ExecOnTestDb(u"delete from invoice_db"_s);
    ASSERT_NE(checksums(), before);

    // The backup holds passwords: its owner alone reads it. Read-only, it
    // restores all the same, and it is never written to.
    EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    // Made read-only to show the restore only reads the file.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    const QByteArray backup = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    prompts.ExpectYesNo(kRestoreQuestion, true);
    prompts.ExpectOpenFile(kRestoreTitle, file);
    prompts.ExpectMessage(u"Restore Finished program will exit!"_s);
    run->Restore();
    // A finished restore ends the program once.
    EXPECT_EQ(windows.ended, 1);
    EXPECT_EQ(checksums(), before);
    QFile dump(file);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.readAll(), backup);

    // A backup cut short is refused before anything is dropped.
    const QString cut = tmp.filePath(u"cut.sql"_s);
    QFile half(cut);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    // Cut just before the stock data, so the file lacks the closing "-- Dump completed" line.
    half.write(backup.left(backup.indexOf("Dumping data for table `stock_db`")));
    half.close();
    test::ExecOnTestDb(u"update stock_db set Qty = 0"_s);
    const QString changed = checksums();
    prompts.ExpectYesNo(kRestoreQuestion, true);
    prompts.ExpectOpenFile(kRestoreTitle, cut);
    prompts.ExpectMessage(
        u"The file "_s + cut +
        u" is not a complete backup (it does not end with the line \"-- Dump completed\"). "
        "Nothing was restored."_s);
    run->Restore();
    EXPECT_EQ(checksums(), changed);
    // Neither changed data nor an ended program after the refusal.
    EXPECT_EQ(windows.ended, 1);
}

TEST_F(MaintenanceTest, ADumpThatSelectsItsDatabaseIsRestoredUnchanged) {
    const QString file = tmp.filePath(u"use.sql"_s);
    // Ends with the completion line the restore requires; the USE line selects the test database
    // itself.
    const QByteArray text = "-- a dump\n-- of a table\nUSE " + test::TestDatabaseName().toUtf8() +
                            ";\ninsert into notes_db (Description) values ('from the dump');\n"
                            "-- Dump completed on 2026-12-12 10:00:00\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    prompts.ExpectYesNo(kRestoreQuestion, true);
    prompts.ExpectOpenFile(kRestoreTitle, file);
    prompts.ExpectMessage(u"Restore Finished program will exit!"_s);
    run->Restore();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
    EXPECT_EQ(Statement(data->Connection, u"select Description from notes_db"_s).Value<QString>(),
              u"from the dump"_s);
}

TEST_F(MaintenanceTest, FailuresAndRefusalsSayWhatHappened) {
    // A folder that is not there: the dump program's own error is shown.
    backupTo(tmp.filePath(u"gone/backup.sql"_s), u"Backup Failed, Only run on Mysql server!\n"_s);
    EXPECT_TRUE(lastMessage.contains(u"gone/backup.sql"_s)) << lastMessage.toStdString(); // the program's reason

    // Cancelling the file dialog does nothing and says nothing.
    backupTo(QString(), QString());

    // A dump the client program refuses: reported, the program goes on.
    const QString bad = tmp.filePath(u"bad.sql"_s);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The notes_db section is valid and the stock_db one is not, so the failure is reported at
    // stock_db after notes_db went in.
    f.write("-- x\n-- y\nUSE " + test::TestDatabaseName().toUtf8() +
            ";\n--\n-- Dumping data for table `notes_db`\n--\n"
            "insert into notes_db (Description) values ('before');\n--\n-- Dumping data for table "
            "`stock_db`\n"
            "--\nthis is no sql;\n-- Dump completed on 2026-12-12 10:00:00\n");
    f.close();
    prompts.ExpectYesNo(kRestoreQuestion, true);
    prompts.ExpectOpenFile(kRestoreTitle, bad);
    prompts.ExpectMessageStartingWith(
        u"Restore Failed at table stock_db: the database is now partly restored."_s);
    run->Restore();
    // A failed restore does not end the program.
    EXPECT_EQ(windows.ended, 0);

    // Rights 3 may back up but not restore; both ask first.
    Statement(data->Connection, u"update user_db set Rights = 3"_s).Execute();
    backupTo(tmp.filePath(u"three.sql"_s), u"Backup Finished!"_s);
    prompts.ExpectYesNo(kRestoreQuestion, true);
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    run->Restore();
}

// Clearing empties the business tables but keeps the one user and the invoice counter set to 1 in
// SetUp, so the next sales number is 2.
TEST_F(MaintenanceTest, ClearProgramKeepsUsersAndCountersSoNumbersContinue) {
    prompts.ExpectYesNo(u"Are you sure you want to CLEAR PROGRAM, EVERYTHING WILL BE GONE!"_s, true);
    run->ClearProgram();
    for (const QString& table : {u"stock_db"_s, u"invoice_db"_s, u"invoiceitem_db"_s, u"trans_db"_s})
        EXPECT_EQ(Statement(data->Connection, u"select count(*) from "_s + table).Value<int>(), 0)
            << table.toStdString();
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from user_db"_s).Value<int>(), 1);
    EXPECT_EQ(NextSalesNumber(*data), 2); // the numbering goes on

    // All or nothing: a table that refuses keeps everything in place.
    test::ExecOnTestDb(u"insert into stock_db (Description) values ('Jam')"_s);
    // Deletes on trans_db now fail, so ClearProgram throws and the stock row inserted above must
    // still be there.
    test::RefuseOnTestDb(u"trans_db"_s, u"delete"_s);
    test::ExecOnTestDb(u"insert into trans_db (LinkID) values (1)"_s);
    prompts.ExpectYesNo(u"Are you sure you want to CLEAR PROGRAM, EVERYTHING WILL BE GONE!"_s, true);
    EXPECT_THROW(run->ClearProgram(), DatabaseError);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from stock_db"_s).Value<int>(), 1);
}

// The report names each of 10 tables with the server's answer after a colon; branch_db is not
// among them.
TEST_F(MaintenanceTest, RebuildTablesReportsWhatTheServerAnsweredPerTable) {
    prompts.ExpectYesNo(u"Are you sure you want to Rebuild the tables!"_s, true);
    prompts.ExpectMessageStartingWith(u"Finished!\n\n"_s);
    run->RebuildTables();
    const QString report = prompts.shown.last();
    EXPECT_EQ(report.count(u"_db: "_s), 10);
    EXPECT_TRUE(report.contains(u"stock_db: OK"_s)) << report.toStdString();
    EXPECT_FALSE(report.contains(u"branch_db"_s));
}

} // namespace
