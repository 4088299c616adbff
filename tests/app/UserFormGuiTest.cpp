// The Setup window: controls show what is stored, write on change, and the
// password is set from the keyboard.

#include "app/RecordingWindows.h"
#include "app/UserForm.h"
#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Statement.h"
#include "core/ui/DatasetGrid.h"
#include "support/Pty.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Uses DbTest's database, settings and prompts; each test builds its own TUserForm on them.
class UserFormGuiTest : public test::DbTest {};

TEST_F(UserFormGuiTest, ControlsShowWhatIsStoredAndWriteOnChange) {
    LoginAs(u"boss"_s, 5);
    data->Settings->WriteString(u"Settings"_s, u"Vat"_s, u"15"_s);
    data->Settings->WriteBool(u"Settings"_s, u"NegQty"_s, true);
    data->User_db.Open();
    // Open fills the controls from the stored settings; OptionControls maps each option key to its
    // widget.
    TUserForm form(*data, prompts);
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* vat = qobject_cast<QLineEdit*>(form.OptionControls.at(u"Vat"_s));
    auto* negQty = qobject_cast<QCheckBox*>(form.OptionControls.at(u"NegQty"_s));
    auto* comport = qobject_cast<QComboBox*>(form.OptionControls.at(u"Comport"_s));
    EXPECT_EQ(vat->text(), u"15"_s);
    EXPECT_TRUE(negQty->isChecked());
    EXPECT_EQ(comport->currentIndex(), -1); // not set: shows nothing
    EXPECT_FALSE(data->Settings->ValueExists(u"ComportSection"_s, u"Comport"_s)); // opening wrote nothing

    // A click writes the check box at once, here clearing NegQty.
    negQty->click();
    EXPECT_FALSE(data->Settings->ReadBool(u"Settings"_s, u"NegQty"_s, true));
    comport->setFocus();
    QTest::keyClick(comport, Qt::Key_Down); // the first choice, picked from the keyboard
    EXPECT_EQ(data->Settings->ReadString(u"ComportSection"_s, u"Comport"_s, QString()), comport->currentText());
    EXPECT_FALSE(comport->currentText().isEmpty());
    auto* other = qobject_cast<QLineEdit*>(form.OptionControls.at(u"OtherDescr"_s));
    // Typing replaces the text, and the value is in the settings without leaving the field; the
    // maxLength of 15 matches the limit SetupLogic checks.
    other->setFocus();
    other->selectAll();
    QTest::keyClicks(other, u"Voucher"_s);
    EXPECT_EQ(data->Settings->ReadString(u"Settings"_s, u"OtherDescr"_s, QString()), u"Voucher"_s);
    EXPECT_EQ(other->maxLength(), 15);

    // Head office's CA certificate: chosen with "...", or typed; one that
    // cannot be read is refused and the stored one shows again.
    const QString pem = data->ProgramDir + u"/hq-ca.pem"_s;
    QFile file(pem);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto* ca = qobject_cast<QLineEdit*>(form.OptionControls.at(u"HQCaFile"_s));
    prompts.ExpectOpenFile(u"HQ CA certificate:"_s, pem);
    // The choose button opens the file dialog, whose answer is put into the field and stored.
    form.findChild<QPushButton*>(u"HQCaFileChooseButton"_s)->click();
    EXPECT_EQ(ca->text(), pem);
    EXPECT_EQ(data->Settings->ReadString(u"BranchSetup"_s, u"HQCaFile"_s, QString()), pem);
    ca->setFocus();
    ca->selectAll();
    // A typed path is checked only when the field is left: Tab brings the refusal, and the field
    // shows the stored path again.
    QTest::keyClicks(ca, u"/no/ca.pem"_s);
    prompts.ExpectMessage(u"The file \"/no/ca.pem\" cannot be read."_s);
    QTest::keyClick(ca, Qt::Key_Tab);
    EXPECT_EQ(ca->text(), pem);
    EXPECT_EQ(data->Settings->ReadString(u"BranchSetup"_s, u"HQCaFile"_s, QString()), pem);

    // A password typed twice and Enter in "Retype Password".
    form.PasswordEdit->setFocus();
    QTest::keyClicks(form.PasswordEdit, u"s3cret"_s);
    QTest::keyClicks(form.RetypeEdit, u"s3cret"_s);
    prompts.ExpectMessage(u"Password set!"_s);
    // Return in the retype field sets the password; boss is the only user, so the single Password
    // row is boss's.
    QTest::keyClick(form.RetypeEdit, Qt::Key_Return);
    EXPECT_EQ(CheckPassword(
                  Statement(data->Connection, u"select Password from user_db"_s).Value<QString>(),
                  u"s3cret"_s),
              PasswordMatch::Yes);
}

TEST_F(UserFormGuiTest, AReceiptPrinterFoundOnThisMachineIsChosenAndTheTestReceiptPrintsOnIt) {
    LoginAs(u"boss"_s, 5);
    test::Pty printer;
    ASSERT_TRUE(printer.ok());
    QTemporaryDir dev;
    ASSERT_TRUE(QFile::link(printer.device(), dev.filePath(u"ttyACM0"_s)));
    data->User_db.Open();
    TUserForm form(*data, prompts);
    // SetDeviceRoot is called before Open so that the combo box is built with the linked device in
    // it.
    form.logic().SetDeviceRoot(dev.path());
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* comport = qobject_cast<QComboBox*>(form.OptionControls.at(u"Comport"_s));
    const QString found = dev.filePath(u"ttyACM0"_s) + u" (USB serial)"_s;
    // Found devices come after the fixed port names, so this one is the last item.
    ASSERT_EQ(comport->itemText(comport->count() - 1), found);
    comport->setFocus();
    // No drawer port is set here, so the device is given COM1, and the combo box shows COM1 rather
    // than the device.
    prompts.ExpectMessage(u"Printer receipt select: COM1 is now "_s + dev.filePath(u"ttyACM0"_s) +
                          u'.');
    QTest::keyClick(comport, Qt::Key_End); // the last choice, from the keyboard
    EXPECT_EQ(comport->currentText(), u"COM1"_s);

    // The test receipt button prints to the device, so the receipt text is read back from the
    // pseudo-terminal.
    form.findChild<QPushButton*>(u"TestReceiptButton"_s)->click();
    const QByteArray bytes = printer.read();
    EXPECT_TRUE(bytes.contains("RETAIN AS PROOF OF PAYMENT\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Name: Test Receipt\r\n"));
}

TEST_F(UserFormGuiTest, ANewCashierIsTypedIntoTheGridAndLogsIn) {
    LoginAs(u"boss"_s, 5);
    data->Settings->WriteString(u"Settings"_s, u"Vat"_s, u"15"_s);
    data->Settings->WriteString(u"Settings"_s, u"NegQty"_s, u"1"_s); // written by hand
    data->User_db.Open();
    TUserForm form(*data, prompts);
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // A flag set by hand reads as set here as it does everywhere.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(form.OptionControls.at(u"NegQty"_s))->isChecked());

    // Insert starts the name; Right and a digit type the rights in place.
    QTest::mouseClick(form.findChild<QPushButton*>(u"InsertButton"_s), Qt::LeftButton);
    // The grid enters edit mode with focus in its name editor; on failure, the class name of
    // whatever has focus is printed.
    ASSERT_TRUE(form.UsersGrid->editing());
    auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(name, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClicks(name, u"carol"_s);
    QTest::keyClick(name, Qt::Key_Return);
    // Right moves to the Rights column, a digit starts editing there, and Return commits it.
    QTest::keyClick(form.UsersGrid, Qt::Key_Right);
    QTest::keyClicks(form.UsersGrid, u"3"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(data->User_db.Text(u"UserName"_s), u"carol"_s); // never another user's row
    prompts.ExpectMessage(u"Set the password!"_s);
    // Saving a user with no password asks for one; the new row stays current, so the password
    // typed next is carol's.
    QTest::mouseClick(form.findChild<QPushButton*>(u"SaveButton"_s), Qt::LeftButton);
    QTest::keyClicks(form.PasswordEdit, u"till1"_s);
    QTest::keyClicks(form.RetypeEdit, u"till1"_s);
    prompts.ExpectMessage(u"Password set!"_s);
    QTest::keyClick(form.RetypeEdit, Qt::Key_Return);
    EXPECT_EQ(Statement(data->Connection, u"select Rights from user_db where UserName = 'carol'"_s).Value<int>(), 3);
    // boss's stored password is still empty: CheckPassword matches it against an empty string.
    EXPECT_TRUE(CheckPassword(Statement(data->Connection, u"select Password from user_db where UserName = 'boss'"_s)
                                  .Value<QString>(),
                              QString()) == PasswordMatch::Yes); // the boss's left alone

    // A Vat % out of range is refused and the stored one shows again.
    auto* vat = qobject_cast<QLineEdit*>(form.OptionControls.at(u"Vat"_s));
    // Vat is checked when the field is left: moving focus to the password field refuses 150 and
    // restores 15 in both the field and the settings.
    vat->setFocus();
    vat->selectAll();
    QTest::keyClicks(vat, u"150"_s);
    prompts.ExpectMessage(u"Vat % takes 0 to 100."_s);
    form.PasswordEdit->setFocus();
    EXPECT_EQ(vat->text(), u"15"_s);
    EXPECT_EQ(data->Settings->ReadString(u"Settings"_s, u"Vat"_s, {}), u"15"_s);

    // The new cashier logs in with the password typed.
    test::RecordingWindows windows;
    // MainLogic logs in against the same database; RecordingWindows records what it is asked to
    // open instead of opening windows.
    MainLogic main(*data, prompts, windows);
    main.view().userLogin = u"carol"_s;
    main.view().userPassword = u"till1"_s;
    ASSERT_TRUE(main.UserLogin());
    // The login succeeds with the password set in the form, and carries the rights typed in the
    // grid.
    EXPECT_EQ(data->LoggedInRights, 3);
}

TEST_F(UserFormGuiTest, TheDailyBackupIsSetMadeAndCheckedFromSetup) {
    LoginAs(u"boss"_s, 5);
    data->User_db.Open();
    TUserForm form(*data, prompts);
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* folder = qobject_cast<QLineEdit*>(form.OptionControls.at(u"Folder"_s));
    auto* time = qobject_cast<QLineEdit*>(form.OptionControls.at(u"Time"_s));
    ASSERT_TRUE(folder && time);
    // The time field shows 22:00 before anything is typed.
    EXPECT_EQ(time->text(), u"22:00"_s);
    const QString where = tmp.filePath(u"nightly"_s);
    folder->setFocus();
    // Folder is written as it is typed, with no check on leaving.
    QTest::keyClicks(folder, where);
    EXPECT_EQ(data->Settings->ReadString(u"Backup"_s, u"Folder"_s, QString()), where);
    // A time is checked when the field is left; a good one is stored as HH:MM.
    time->setFocus();
    time->selectAll();
    QTest::keyClicks(time, u"25:00"_s);
    prompts.ExpectMessage(u"'25:00' is not a time of day: type hours and minutes, as 22:30."_s);
    // Tab leaves the field, so 25:00 is refused and 22:00 shows again; 7:30 is then accepted and
    // stored padded as 07:30.
    QTest::keyClick(time, Qt::Key_Tab);
    EXPECT_EQ(time->text(), u"22:00"_s);
    time->setFocus();
    time->selectAll();
    QTest::keyClicks(time, u"7:30"_s);
    QTest::keyClick(time, Qt::Key_Tab);
    EXPECT_EQ(data->Settings->ReadString(u"Backup"_s, u"Time"_s, QString()), u"07:30"_s);

    prompts.ExpectMessageStartingWith(u"Backup made: "_s + where + u'/' + data->Connection.Database() + u'-');
    // Backup Now makes one .sql.gz file in the folder; its name begins with the database name and
    // a dash, as the message shows.
    form.findChild<QPushButton*>(u"BackupNowButton"_s)->click();
    ASSERT_EQ(QDir(where).entryList({u"*.sql.gz"_s}, QDir::Files).size(), 1);
    prompts.ExpectMessageStartingWith(u"The backup "_s + data->Connection.Database() + u'-');
    // Check Backup reports on the backup just made; the last message shown must say what it
    // restores.
    form.findChild<QPushButton*>(u"CheckBackupButton"_s)->click();
    EXPECT_TRUE(prompts.shown.last().contains(u" restores: "_s)) << prompts.shown.last().toStdString();
}

// As the program opens it, Setup fits a 1024×768 screen; every option is
// on its group's page, reached by clicking the page's tab, and shows whole
// with its caption uncut and nothing to scroll sideways; one option of each
// group is typed or clicked and stored.
TEST_F(UserFormGuiTest, EveryOptionIsReachedAndReadWholeAt1024x768) {
    LoginAs(u"boss"_s, 5);
    data->User_db.Open();
    TUserForm form(*data, prompts);
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The window is at most 1024 wide and 700 high, inside the 768-pixel height of the screen.
    EXPECT_LE(form.width(), 1024);
    EXPECT_LE(form.height(), 700);
    QTabBar* tabs = form.Pages->tabBar();
    // Clicks the centre of the tab's rectangle, as a user would, then asserts that the page is
    // current.
    auto openPage = [&](int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(form.Pages->currentIndex(), index);
    };
    // Whole within the page's view, its text not cut.
    auto seenWhole = [&](QScrollArea* page, QWidget* w) {
        // Scrolls the page to the widget, maps its top-left corner into viewport coordinates and
        // requires the whole rectangle inside the viewport. A width of at least minimumSizeHint
        // keeps the control whole, and a label at least its sizeHint wide shows its caption uncut.
        page->ensureWidgetVisible(w);
        const QRect at(w->mapTo(page->viewport(), QPoint()), w->size());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(page->viewport()->rect().contains(at));
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        if (auto* label = qobject_cast<QLabel*>(w)) EXPECT_GE(label->width(), label->sizeHint().width());
    };
    openPage(0);
    EXPECT_TRUE(form.UsersGrid->isVisible());
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    for (const SetupLogic::Option& o : SetupLogic::Options()) {
        SCOPED_TRACE(o.caption.toStdString());
        // Each group's page is a QScrollArea whose object name is the group followed by " Page".
        auto* page = form.Pages->findChild<QScrollArea*>(o.group + u" Page"_s);
        ASSERT_NE(page, nullptr);
        openPage(form.Pages->indexOf(page));
        QWidget* control = form.OptionControls.at(o.key);
        seenWhole(page, control);
        // Captions are found as the labels whose buddy is the control.
        for (QLabel* label : labels)
            if (label->buddy() == control) seenWhole(page, label);
        EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
    }
    // One option of each group, typed as a user does: a click into the
    // field, the old value replaced, Tab to leave it.
    const std::pair<QString, QString> typed[] = {{u"A4InvLineCount"_s, u"30"_s}, {u"smtpserver"_s, u"mail.shop.test"_s},
                                                 {u"Vat"_s, u"15.5"_s},           {u"HQAddress"_s, u"10.1.2.3"_s},
                                                 {u"Term"_s, u"6"_s},             {u"Keep"_s, u"10"_s}};
    // groups collects the groups the typed options cover; the last check requires every group in
    // Options to be among them, so a new group needs a row in typed.
    QSet<QString> groups;
    for (const auto& [key, text] : typed) {
        SCOPED_TRACE(key.toStdString());
        const auto option = std::find_if(SetupLogic::Options().begin(), SetupLogic::Options().end(),
                                         [&](const SetupLogic::Option& o) { return o.key == key; });
        ASSERT_NE(option, SetupLogic::Options().end());
        groups.insert(option->group);
        auto* page = form.Pages->findChild<QScrollArea*>(option->group + u" Page"_s);
        openPage(form.Pages->indexOf(page));
        auto* edit = qobject_cast<QLineEdit*>(form.OptionControls.at(key));
        page->ensureWidgetVisible(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus());
        // Ctrl+A selects the old value so that the typed text replaces it; Tab then leaves the
        // field, which stores the value.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(data->Settings->ReadString(option->section, key, QString()), text);
    }
    std::set<QString> every;
    for (const SetupLogic::Option& o : SetupLogic::Options()) every.insert(o.group);
    EXPECT_EQ(std::set<QString>(groups.begin(), groups.end()), every);
}

} // namespace
