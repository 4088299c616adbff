/*
 * Drives the real main window through its login boxes, accessible names, toolbar icons, close
 * question, busy dialog, backup warning and the stepped database upgrade. Each test starts from a
 * disconnected connection, so the form opens on the database login box. The window's actions go to
 * a MainLogic, which is given RecordingWindows that count what it opens. The backup and upgrade
 * tests build a real AppWindows on the form to show its modal dialogs. The upgrade test lets a 10
 * ms timer and a single-shot callback run while the work is in progress, which shows that the
 * event loop keeps going during it.
 */
#include "app/AppWindows.h"
#include "app/MainForm.h"
#include "app/RecordingWindows.h"
#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Schema.h"
#include "core/Statement.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSet>
#include <QStatusBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::DbTest;

namespace {

// Closes the connection that DbTest opened, so the form starts with no database and shows its
// database login box. The settings name the test database.
class MainFormGuiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        data->Connection.Close();
        logic = std::make_unique<MainLogic>(*data, prompts, windows);
        logic->Create(ProgramFile());
        data->ProgramDir = tmp.path();
        data->Settings->WriteString(u"Login"_s, u"DataBase"_s, test::TestDatabaseName());
        form = std::make_unique<TMainForm>(*logic);
    }
    void TearDown() override {
        // The form goes before DbTest's teardown, so it is not left over the database and settings
        // that DbTest removes.
        form.reset();
        DbTest::TearDown();
    }
    void showForm() {
        // ASSERT inside a helper only leaves the helper; the test itself still goes on.
        ASSERT_TRUE(form->Start());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QString accessibleName(QWidget* w) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        // Empty when the widget has no accessible interface.
        return iface ? iface->text(QAccessible::Name) : QString();
    }

    test::RecordingWindows windows;
    std::unique_ptr<MainLogic> logic;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormGuiTest, KeyboardLoginFromDatabaseBoxToLoggedIn) {
    showForm();
    EXPECT_TRUE(form->DbLoginBox->isVisible());
    EXPECT_FALSE(form->UserLoginBox->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->DbLoginEdit);

    const test::ServerInfo s = test::TestServer();
    QTest::keyClicks(form->DbLoginEdit, s.user);
    // Return in a field moves to the next one instead of submitting.
    QTest::keyClick(form->DbLoginEdit, Qt::Key_Return); // on to the password
    EXPECT_EQ(QApplication::focusWidget(), form->DbPasswordEdit);
    QTest::keyClicks(form->DbPasswordEdit, s.password);
    form->DbIpEdit->setText(s.host);
    form->CreateUserCheck->setChecked(true);
    QTest::keyClick(form->DbPasswordEdit, Qt::Key_Return);

    EXPECT_FALSE(form->DbLoginBox->isVisible());
    EXPECT_TRUE(form->UserLoginBox->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->UserLoginEdit);

    QTest::keyClicks(form->UserLoginEdit, s.user);
    QTest::keyClick(form->UserLoginEdit, Qt::Key_Return);
    QTest::keyClicks(form->UserPasswordEdit, u"nope"_s);
    // A wrong password keeps the focus in its field with the text selected, so typing replaces it.
    prompts.ExpectMessage(u"Password not Correct!"_s);
    QTest::keyClick(form->UserPasswordEdit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->UserPasswordEdit);
    EXPECT_EQ(form->UserPasswordEdit->selectedText(), u"nope"_s);

    QTest::keyClicks(form->UserPasswordEdit, s.password); // replaces the selection
    QTest::keyClick(form->UserPasswordEdit, Qt::Key_Return);
    EXPECT_FALSE(form->UserLoginBox->isVisible());
    EXPECT_EQ(form->StatusUser->text(), s.user + u" Logged In"_s);
    EXPECT_EQ(form->StatusServer->text(), s.host);

    // log out brings the user box back with the cursor in its login field
    form->findChild<QToolButton*>(u"LogOutButton"_s)->click();
    EXPECT_TRUE(form->UserLoginBox->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->UserLoginEdit);
    EXPECT_EQ(form->UserLoginEdit->text(), s.user);
    EXPECT_EQ(form->StatusUser->text(), u"Logged Out"_s);
}

TEST_F(MainFormGuiTest, ControlsCarryTheirCaptionsAsAccessibleNames) {
    showForm();
    EXPECT_EQ(accessibleName(form->DbLoginEdit), u"Login:"_s);
    EXPECT_EQ(accessibleName(form->DbPasswordEdit), u"Password:"_s);
    EXPECT_EQ(accessibleName(form->DbIpEdit), u"Ip:"_s);
    for (QLineEdit* edit : {form->DbLoginEdit, form->DbPasswordEdit, form->DbIpEdit,
                            form->UserLoginEdit, form->UserPasswordEdit}) {
        // A label with this edit as its buddy is what gives the edit its caption as its accessible
        // name.
        bool hasBuddy = false;
        for (QLabel* label : form->findChildren<QLabel*>())
            hasBuddy |= label->buddy() == edit;
        EXPECT_TRUE(hasBuddy) << edit->objectName().toStdString();
    }
    QToolButton* pos = form->Button(Command::PointOfSale);
    EXPECT_EQ(pos->toolTip(), u"Point of Sale"_s);
    EXPECT_EQ(accessibleName(pos), u"Point of Sale"_s);
    EXPECT_EQ(form->UserPasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->DbPasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->UserLoginEdit->maxLength(), 45);
}

TEST_F(MainFormGuiTest, ToolbarIconsComeFromOneThemeAtOneSize) {
    showForm();
    QSet<QString> names;
    for (Command c : {Command::PointOfSale, Command::PurchasePanel, Command::LayBuy,
                      Command::StockAdmin, Command::BranchAdmin, Command::VariousLists}) {
        const QIcon icon = form->Button(c)->icon();
        SCOPED_TRACE(form->Button(c)->toolTip().toStdString());
        // An empty name would mean a style's fallback icon rather than one from the theme.
        EXPECT_FALSE(icon.name().isEmpty()); // from the icon theme, not a style fallback
        EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
        names.insert(icon.name());
    }
    // Six distinct names for six commands: no two share a picture.
    EXPECT_EQ(names.size(), 6);                              // each command its own picture
    EXPECT_FALSE(names.contains(u"document-save"_s)); // "Lay Buy" is no floppy disk
}

TEST_F(MainFormGuiTest, CloseAsksFirst) {
    showForm();
    // With "cancel" as the answer, close() returns false and the window stays open.
    prompts.ExpectOkCancel(u"Close the Application?"_s, false);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    prompts.ExpectOkCancel(u"Close the Application?"_s, true);
    EXPECT_TRUE(form->close());
}

TEST_F(MainFormGuiTest, ABackupOrRestoreHoldsTheProgramUntilItEnds) {
    showForm();
    QMainWindow* main = form.get();
    AppWindows real(*data, prompts, main);
    // The busy dialog is modal; it carries the text as its accessible name, and an empty text
    // takes it away.
    real.ShowBusy(u"Backup running\u2026"_s);
    QWidget* busy = QApplication::activeModalWidget();
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->accessibleName(), u"Backup running\u2026"_s);
    // Neither Escape nor a close takes it away, and the program does not end.
    QTest::keyClick(busy, Qt::Key_Escape);
    EXPECT_FALSE(busy->close());
    EXPECT_TRUE(busy->isVisible());
    // While the dialog is up, closing the window is refused without asking.
    EXPECT_FALSE(form->close()); // no question: nothing to answer while it runs
    EXPECT_TRUE(form->isVisible());
    real.ShowBusy(QString());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainFormGuiTest, AnOldBackupIsWarnedOfAndTheDayBackupStarted) {
    const QString folder = tmp.filePath(u"nightly"_s);
    data->Settings->WriteString(u"Backup"_s, u"Folder"_s, folder);
    const test::ServerInfo s = test::TestServer();
    data->Settings->WriteString(u"Login"_s, u"Username"_s, s.user);
    // The saved login lets the form connect on start, which starts the day's backup.
    data->Settings->WriteString(u"Login"_s, u"Password"_s, EncodePassword(s.password));
    data->Settings->WriteString(u"Login"_s, u"Ip"_s, s.host);
    showForm();
    // None made yet: the status bar says so and the backup is started once.
    EXPECT_TRUE(form->BackupWarning->isVisible());
    EXPECT_TRUE(form->BackupWarning->text().startsWith(u"No good backup of the database is in "_s))
        << form->BackupWarning->text().toStdString();
    // No backup exists, so the warning shows and one backup is started.
    EXPECT_EQ(windows.backups, 1);
    logic->BackupTick(QDateTime::currentDateTime());
    EXPECT_EQ(windows.backups, 1); // it runs: not again within the hour

    // A backup of three days ago still warns; one of today does not.
    QDir().mkpath(folder);
    // A small dump that reads back whole.
    auto fake = [&](const QDateTime& made) {
        // The file name is the database name, the time it was made and .sql.gz; the backup check
        // reads these files from the folder.
        const QString path = QDir(folder).filePath(test::TestDatabaseName() + u'-' +
                                                   made.toString(u"yyyyMMdd-HHmmss"_s) + u".sql.gz"_s);
        gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb");
        ASSERT_NE(gz, nullptr);
        const QByteArray text = "-- MariaDB dump\n-- Dump completed\n";
        gzwrite(gz, text.constData(), unsigned(text.size()));
        gzclose(gz);
    };
    fake(QDateTime::currentDateTime().addDays(-3));
    // BackupTick checks the folder again; ApplyView is needed to show the result in the label.
    logic->BackupTick(QDateTime::currentDateTime());
    form->ApplyView();
    EXPECT_TRUE(form->BackupWarning->text().contains(u"more than two days ago"_s));
    // A minute old counts as a good backup, so the warning goes away.
    fake(QDateTime::currentDateTime().addSecs(-60));
    logic->BackupTick(QDateTime::currentDateTime());
    form->ApplyView();
    EXPECT_FALSE(form->BackupWarning->isVisible());
}

// The steps that bring an older database up to date run off the window's
// thread: while one waits on the server (another workstation reads the
// stock the step indexes), the window names it, its bar stands at it and
// the program's own timers go on; then the database is up to date.
TEST_F(MainFormGuiTest, TheUpgradeNamesEachStepWhileTheWindowGoesOn) {
    showForm();
    QMainWindow* main = form.get();
    AppWindows real(*data, prompts, main);
    const test::ServerInfo s = test::TestServer();
    ASSERT_TRUE(data->Connection.Open(s.host, test::TestDatabaseName(), s.user, s.password));
    // Dropping the index and forgetting versions 13 and later leaves exactly those steps pending,
    // and step 13 must build the index again.
    test::ExecOnTestDb(u"alter table stock_db drop index stock_by_mainstockno"_s);
    test::ExecOnTestDb(u"delete from schema_version where Version >= 13"_s);
    const std::vector<SchemaStep> steps = PendingSchemaSteps(data->Connection);
    const int n = LatestSchemaVersion() - 12; // 13 and those after it
    ASSERT_EQ(int(steps.size()), n);
    DbConnection other(u"other-workstation"_s);
    ASSERT_TRUE(other.Open(s.host, test::TestDatabaseName(), s.user, s.password));
    // The other connection's open transaction has read stock_db, so adding the index has to wait
    // until that transaction commits.
    Statement(other, u"start transaction"_s).Execute();
    Statement(other, u"select count(*) from stock_db"_s).Value<int>();

    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    // Counts 10 ms ticks; if the event loop ran only between steps, the count would stand still
    // while a step waits.
    clock.start(10);
    QString shown;
    int value = -1, maximum = -1, ticksWhileWaiting = 0;
    // Runs once RunInSteps lets the event loop run. It waits up to 10 s for the dialog to stand at
    // 0 of n and records what it shows. It counts ticks over 200 ms and then commits, which lets
    // the waiting step go on.
    QTimer::singleShot(0, [&] {
        QProgressDialog* busy = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                return busy && busy->value() == 0 && busy->maximum() == n;
            },
            10000));
        if (busy) {
            shown = busy->labelText();
            value = busy->value();
            maximum = busy->maximum();
            const int before = ticks;
            QTest::qWait(200);
            ticksWhileWaiting = ticks - before;
        }
        Statement(other, u"commit"_s).Execute();
    });
    real.RunInSteps(u"Bringing the database up to date"_s, [&](const MainWindows::StepReport& report) {
        // The report is called before step i with the step's title, so the dialog names the step
        // that is running.
        ApplySchemaSteps(data->Connection, steps, [&](std::size_t i) {
            report(int(i), n, u"Step "_s + QString::number(i + 1) + u" of "_s + QString::number(n) + u": "_s +
                                  steps[i].title);
        });
    });
    EXPECT_EQ(shown, u"Step 1 of "_s + QString::number(n) + u": Items known by head office's number"_s);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(maximum, n);
    EXPECT_GT(ticksWhileWaiting, 5);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(SchemaVersion(data->Connection), LatestSchemaVersion());
    // STATISTICS has one row for each column of an index, so 2 means the index was made again on
    // two columns.
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from information_schema.STATISTICS where TABLE_SCHEMA = "
                                          "database() and INDEX_NAME = 'stock_by_mainstockno'"_s)
                  .Value<int>(),
              2);
    // A step that fails is said where the work was asked for.
    EXPECT_THROW(real.RunInSteps(u"Failing"_s, [](const MainWindows::StepReport&) {
        throw DatabaseError(u"refused"_s);
    }), DatabaseError);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
