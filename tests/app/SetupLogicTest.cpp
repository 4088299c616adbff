// "Setup": users, passwords, rights and every option written on change.

#include "app/SetupLogic.h"

#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "pos/Receipts.h"
#include "print/PageWriter.h"
#include "support/Pty.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class SetupLogicTest : public test::DbTest {
protected:
    // Logs in as boss with rights 5 and moves the user table onto boss's row before SetupLogic is
    // built, so the password and rights actions act on that row unless a test moves it.
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        data->User_db.Open();
        data->User_db.Locate(u"UserName"_s, u"boss"_s);
        setup = std::make_unique<SetupLogic>(*data, prompts);
        setup->Open();
    }
    // Reads the Password column straight from the database, so checks see what was committed
    // rather than what the dataset shows.
    QString stored(const QString& user) {
        return Statement(data->Connection, u"select Password from user_db where UserName = ?"_s)
            .Bind(user)
            .Value<QString>();
    }
    std::unique_ptr<SetupLogic> setup;
};

TEST_F(SetupLogicTest, PasswordsAreSetOnlyWhenBothFieldsAgree) {
    SetupLogic::View& v = setup->view();
    v.password1 = u"abc"_s;
    v.password2 = u"abd"_s;
    // The fields differ, so only the mismatch message is expected; focus returns to the first
    // field and the stored password stays empty.
    prompts.ExpectMessage(u"Passwords don't match"_s);
    setup->SetPassword();
    EXPECT_TRUE(v.focusPassword);
    EXPECT_EQ(stored(u"boss"_s), QString());

    v.password2 = u"abc"_s;
    prompts.ExpectMessage(u"Password set!"_s);
    setup->SetPassword();
    // Stored as a salted hash that nobody can read back; set again, a new salt.
    const QString first = stored(u"boss"_s);
    EXPECT_TRUE(IsPasswordHash(first)) << first.toStdString();
    EXPECT_EQ(CheckPassword(first, u"abc"_s), PasswordMatch::Yes);
    EXPECT_EQ(CheckPassword(first, u"abd"_s), PasswordMatch::No);
    v.password1 = v.password2 = u"abc"_s;
    prompts.ExpectMessage(u"Password set!"_s);
    setup->SetPassword();
    EXPECT_NE(stored(u"boss"_s), first);
    // Setting the password posts the row, so the user table is no longer in edit mode afterwards.
    EXPECT_FALSE(data->User_db.Editing());
    v.password1 = u"x"_s;
    // Clicking a user clears the typed password fields, so a typed password does not carry over to
    // the row chosen next.
    setup->UserClicked();
    EXPECT_EQ(v.password1, QString());
}

TEST_F(SetupLogicTest, UsersAreAddedWithRightsOneAndDeletedAfterTheQuestion) {
    // Insert appends a row and puts focus in the grid. The name with an apostrophe checks that the
    // quote survives saving and the later lookups.
    setup->Insert();
    EXPECT_TRUE(setup->view().focusGrid);
    data->User_db.SetValue(u"UserName"_s, u"O'Neil"_s);
    // Saving a user without a password prompts for one, but the row is still stored, with rights
    // 1.
    prompts.ExpectMessage(u"Set the password!"_s);
    setup->Save();
    EXPECT_EQ(Statement(data->Connection, u"select Rights from user_db where UserName = ?"_s)
                  .Bind(u"O'Neil"_s)
                  .Value<int>(),
              1);
    ASSERT_TRUE(data->User_db.Locate(u"UserName"_s, u"O'Neil"_s));
    // Answering no keeps the user; answering yes deletes it, leaving only boss, so the count is 1.
    prompts.ExpectYesNo(u"Are you sure you want to Delete User O'Neil?"_s, false);
    setup->DeleteUser();
    prompts.ExpectYesNo(u"Are you sure you want to Delete User O'Neil?"_s, true);
    setup->DeleteUser();
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from user_db"_s).Value<int>(), 1);
}

TEST_F(SetupLogicTest, LoweringOnesOwnRightsCountsForTheNextCommand) {
    // chief, a second rights-5 user, is added first so boss is not the last one with rights 5,
    // whose rights Save refuses to lower (see NobodyLocksTheShopOut).
    test::ExecOnTestDb(u"insert into user_db (UserName, Rights) values ('chief', 5)"_s);
    // The user table is still on boss's row from SetUp, so this lowers the logged-in user's own
    // rights.
    data->User_db.Edit();
    data->User_db.SetValue(u"Rights"_s, 3);
    prompts.ExpectMessage(u"Set the password!"_s);
    setup->Save();
    // data->Rights() already reflects rights 3 after the save, so Setup, which needs 5, is
    // refused.
    EXPECT_EQ(Refusal(Command::Setup, data->Rights()), u"You don't have permission to go in here!"_s);
}

TEST_F(SetupLogicTest, EveryOptionIsWrittenTheMomentItChanges) {
    using K = SetupLogic::Option::Kind;
    // Each kind gets a value that must be accepted. value is what is typed and written is what the
    // settings must then hold: a Time typed as 7:05 is stored as 07:05, an Integer uses the
    // option's own max, and the Text has a non-ASCII letter to check that it round-trips.
    for (const SetupLogic::Option& o : SetupLogic::Options()) {
        SCOPED_TRACE(o.caption.toStdString());
        QString value, written;
        switch (o.kind) {
        case K::List: value = written = o.items.last(); break;
        case K::Text: value = written = u"x\u00e9"_s; break;
        case K::Integer: value = written = QString::number(int(o.max)); break;
        case K::Decimal: value = u"1.5"_s, written = u"1.5"_s; break;
        case K::Check: value = written = u"-1"_s; break;
        case K::Time: value = u"7:05"_s, written = u"07:05"_s; break;
        case K::File: value = written = data->Settings->path(); break; // written above: a file that can be read
        }
        // Change returns true on acceptance and writes the settings at once; Value reads back the
        // stored form, not the typed one.
        EXPECT_TRUE(setup->Change(o, value));
        EXPECT_EQ(data->Settings->ReadString(o.section, o.key, u"?"_s), written);
        EXPECT_EQ(setup->Value(o), written);
        // A check box stores -1 when set; switching it back must write 0.
        if (o.kind == K::Check) {
            setup->Change(o, u"0"_s);
            EXPECT_EQ(data->Settings->ReadString(o.section, o.key, u"?"_s), u"0"_s);
        }
    }
}

TEST_F(SetupLogicTest, ValuesThatDoNotFitAreRefusedAndTheStoredOneStays) {
    // Finds an option by key; a key missing from Options throws, which fails the test.
    auto option = [](const QString& key) {
        for (const SetupLogic::Option& o : SetupLogic::Options())
            if (o.key == key) return o;
        throw std::logic_error("no option");
    };
    const struct {
        QString key, typed, message;
    } cases[] = {
        {u"Term"_s, u"six"_s, u"'six' is not a valid integer value."_s},
        {u"Deposit"_s, u"10,5x"_s, u"'10,5x' is not a valid floating point value."_s},
        {u"MinimumMarkup"_s, u"200"_s, u"Minimum Markup % (1 - 199, 0=Off): takes 0 to 199."_s},
        {u"Vat"_s, u"nan"_s, u"'nan' is not a valid floating point value."_s},
        {u"OtherDescr"_s, u"Gift Certificate"_s, u"\"Gift Certificate\" is longer than the 15 characters a sale can store."_s},
        {u"Comport"_s, u"COM21"_s, u"'COM21' is not one of the choices."_s},
        {u"HQCaFile"_s, u"/no/such/ca.pem"_s, u"The file \"/no/such/ca.pem\" cannot be read."_s},
    };
    // Each typed value breaks one rule: not an integer, not a number (a comma with a trailing
    // letter, or nan), outside 0 to 199, longer than the 15 characters a sale holds, not among the
    // choices, or an unreadable file. Each shows its message and makes Change return false.
    for (const auto& c : cases) {
        const SetupLogic::Option o = option(c.key);
        const QString before = data->Settings->ReadString(o.section, o.key, u"?"_s);
        prompts.ExpectMessage(c.message);
        EXPECT_FALSE(setup->Change(o, c.typed));
        // The value read before the attempt must be unchanged after it.
        EXPECT_EQ(data->Settings->ReadString(o.section, o.key, u"?"_s), before) << c.key.toStdString();
    }
    // A port that is not set shows nothing.
    EXPECT_EQ(setup->Value(option(u"Comport"_s)), QString());
}

TEST_F(SetupLogicTest, HeadingFooterAndLastNumbers) {
    // The heading is saved to client.txt in the program directory with its line break kept.
    setup->view().heading = u"Zelko Corner Shop\nMain Road"_s;
    setup->SaveHeading();
    setup->view().footer = u"Thank you"_s;
    setup->SaveFooter();
    QFile heading(data->ProgramDir + u"/client.txt"_s);
    ASSERT_TRUE(heading.open(QIODevice::ReadOnly));
    EXPECT_EQ(heading.readAll(), "Zelko Corner Shop\nMain Road");
    setup->view().lastInvNo = u"5000"_s;
    // Close writes the typed last invoice number to global_db and leaves the user table on boss's
    // row.
    setup->Close();
    EXPECT_EQ(Statement(data->Connection, u"select InvNo from global_db"_s).Value<int>(), 5000);
    EXPECT_EQ(data->User_db.Text(u"UserName"_s), u"boss"_s);

    // With no HQ address stored, ImportUsers stops at that first missing setting.
    prompts.ExpectMessage(u"No HQ Address in setup!"_s);
    setup->ImportUsers();
    // The line to head office: five pings, each answer counted.
    const QString kPing = u" / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s;
    // A host under .invalid never resolves, so none of the five pings is answered and the count is
    // 0.
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, u"no-such-host.invalid"_s);
    prompts.ExpectMessage(u"Hq Ping returned 0"_s + kPing);
    setup->TestConnection();
    // Head office's database here: the link is made, but not encrypted.
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, test::TestServer().host);
    // The login settings point at the test server so TestConnection can open the database there;
    // the password goes in through EncodePassword.
    data->Settings->WriteString(u"Login"_s, u"DataBase"_s, test::TestDatabaseName());
    data->Settings->WriteString(u"Login"_s, u"UserName"_s, test::TestServer().user);
    data->Settings->WriteString(u"Login"_s, u"Password"_s, EncodePassword(test::TestServer().password));
    prompts.ExpectMessage(u"Hq Ping returned 5"_s + kPing);
    prompts.ExpectMessage(u"The link to head office is not encrypted and head office is not verified: name "
                          "head office's CA certificate in Setup."_s);
    setup->TestConnection();
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, u"10.0.0.9"_s);
    // With an HQ address set, the next missing setting, the branch number, is the one reported.
    prompts.ExpectMessage(u"No Branch No in setup!"_s);
    setup->ImportUsers();
}

// "..." beside head office's CA certificate: the file chosen is stored;
// closing the dialog without one changes nothing.
TEST_F(SetupLogicTest, TheCaCertificateIsChosenWithTheFileDialog) {
    const auto& options = SetupLogic::Options();
    const auto ca = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.key == u"HQCaFile"; });
    ASSERT_NE(ca, options.end());
    const QString file = data->ProgramDir + u"/hq-ca.pem"_s;
    QFile pem(file);
    // A file holding one PEM header line is enough to pass the check that a chosen file can be
    // read.
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write("-----BEGIN CERTIFICATE-----\n");
    pem.close();
    prompts.ExpectOpenFile(u"HQ CA certificate:"_s, file);
    EXPECT_TRUE(setup->ChooseFile(*ca));
    EXPECT_EQ(data->Settings->ReadString(u"BranchSetup"_s, u"HQCaFile"_s, QString()), file);
    prompts.ExpectOpenFile(u"HQ CA certificate:"_s, QString());
    // ChooseFile returns false when the dialog gives back an empty path.
    EXPECT_FALSE(setup->ChooseFile(*ca));
    EXPECT_EQ(setup->Value(*ca), file);
    // Fails if either expected file dialog was not shown.
    prompts.VerifyAllAnswered();
}

TEST_F(SetupLogicTest, RefusedStoresLeaveWhatIsStored) {
    // A password the server refuses: the row shows the stored one again.
    test::RefuseOnTestDb(u"user_db"_s, u"update"_s);
    setup->view().password1 = setup->view().password2 = u"new"_s;
    prompts.ExpectMessage(u"refused by test"_s);
    // RunAction returns false when the action fails, after the refusal message is shown, rather
    // than letting the error end the test.
    EXPECT_FALSE(RunAction(prompts, [this] { setup->SetPassword(); }));
    EXPECT_FALSE(data->User_db.Editing());
    EXPECT_EQ(data->User_db.Text(u"Password"_s), QString());
    EXPECT_EQ(stored(u"boss"_s), QString());

    // Last numbers the server refuses: the counters stay as stored.
    test::RefuseOnTestDb(u"global_db"_s, u"update"_s);
    setup->view().lastInvNo = u"7000"_s;
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [this] { setup->Close(); }));
    // GlobalTable is out of edit mode, and both it and the database still hold 0.
    EXPECT_FALSE(data->GlobalTable.Editing());
    EXPECT_EQ(data->GlobalTable.Integer(u"InvNo"_s), 0);
    EXPECT_EQ(Statement(data->Connection, u"select InvNo from global_db"_s).Value<int>(), 0);
}

TEST_F(SetupLogicTest, SetupNeverPutsANumberBack) {
    // Joins both counters into one string, for example "41 9", so one comparison checks both.
    auto stored = [this] {
        return Statement(data->Connection,
                         u"select concat(InvNo, ' ', PurchaseInvNo) from global_db"_s)
            .Value<QString>({});
    };
    setup->Open();
    // Open loads the stored counters into the view; both start at 0 here.
    EXPECT_EQ(setup->view().lastInvNo, u"0"_s);
    // A till sells while Setup is open; only the purchase number is typed.
    test::ExecOnTestDb(u"update global_db set InvNo = 41"_s);
    setup->view().lastPurchaseInvNo = u"9"_s;
    // Close writes only the number that was typed, so the 41 stored by the other till is kept
    // rather than set back to 0.
    ASSERT_TRUE(RunAction(prompts, [this] { setup->Close(); }));
    EXPECT_EQ(stored(), u"41 9"_s);

    // Opened again it shows the number as stored now; a typed number that
    // another till moved on meanwhile is refused.
    setup->Open();
    EXPECT_EQ(setup->view().lastInvNo, u"41"_s);
    test::ExecOnTestDb(u"update global_db set InvNo = 42"_s);
    // The database is now at 42 while the view was loaded at 41. The typed 100 is refused with a
    // message, yet the action still succeeds and the purchase number 9 stays.
    setup->view().lastInvNo = u"100"_s;
    prompts.ExpectMessage(
        u"The Last Inv No was moved on to 42 at another workstation while Setup was open; 100 "
        "was not stored."_s);
    ASSERT_TRUE(RunAction(prompts, [this] { setup->Close(); }));
    EXPECT_EQ(stored(), u"42 9"_s);
}

TEST_F(SetupLogicTest, NobodyLocksTheShopOut) {
    // chief and clerk are added directly in the database; Refresh reloads the dataset so Locate
    // can find them.
    test::ExecOnTestDb(
        u"insert into user_db (UserName, Rights) values ('chief', 5), ('clerk', 3)"_s);
    data->User_db.Refresh();
    Dataset& users = data->User_db;
    // Sets a user's rights through the dataset and posts. RunAction wraps it so that a refused
    // post returns false instead of failing the test.
    auto rights = [&](const QString& name, int value) {
        return RunAction(prompts, [&] {
            ASSERT_TRUE(users.Locate(u"UserName"_s, name));
            users.Edit();
            users.SetValue(u"Rights"_s, value);
            users.Post();
        });
    };
    // Deletes a user after a yes; when a refusal is given, that message is expected too and
    // RunAction returns false.
    auto remove = [&](const QString& name, const QString& refusal = {}) {
        return RunAction(prompts, [&] {
            ASSERT_TRUE(users.Locate(u"UserName"_s, name));
            prompts.ExpectYesNo(u"Are you sure you want to Delete User "_s + name + u'?', true);
            if (!refusal.isEmpty()) prompts.ExpectMessage(refusal);
            setup->DeleteUser();
        });
    };
    // Value(-1) yields -1 when no row is found, which shows the user is gone.
    auto storedRights = [this](const QString& name) {
        return Statement(data->Connection, u"select Rights from user_db where UserName = ?"_s)
            .Bind(name)
            .Value<int>(-1);
    };
    // boss is the logged-in user, so boss cannot be deleted, whatever the rights.
    EXPECT_FALSE(remove(u"boss"_s, u"You cannot delete the user who is logged in."_s));
    EXPECT_TRUE(rights(u"chief"_s, 4)); // boss still has rights 5
    prompts.ExpectMessage(
        u"The last user with rights 5 keeps rights 5: nobody could run Setup any more."_s);
    // chief is now at 4, which leaves boss as the only rights-5 user, so boss's rights cannot be
    // lowered.
    EXPECT_FALSE(rights(u"boss"_s, 4));
    EXPECT_EQ(users.Integer(u"Rights"_s), 5); // the stored value on screen
    EXPECT_EQ(storedRights(u"boss"_s), 5);

    // With the clerk logged in: the last rights-5 user is not deleted.
    data->LoggedInUserNr =
        Statement(data->Connection, u"select Nr from user_db where UserName = 'clerk'"_s)
            .Value<int>(0);
    // LoggedInUserNr now names clerk, so the logged-in rule no longer applies and the
    // last-rights-5 rule is the one that refuses.
    EXPECT_FALSE(remove(
        u"boss"_s,
        u"The last user with rights 5 cannot be deleted: nobody could run Setup any more."_s));
    EXPECT_EQ(storedRights(u"boss"_s), 5);
    // With chief back at 5, boss is no longer the last rights-5 user and can be deleted.
    EXPECT_TRUE(rights(u"chief"_s, 5));
    EXPECT_TRUE(remove(u"boss"_s));
    EXPECT_EQ(storedRights(u"boss"_s), -1);
}

} // namespace

namespace {

TEST_F(SetupLogicTest, TheReceiptPrinterListOffersThisMachinesDevicesAndTheTestReceiptPrintsOnIt) {
    // Pty opens a pseudo-terminal, which the test links as ttyUSB0 in a temporary folder so that
    // it looks like a USB serial device.
    test::Pty printer;
    ASSERT_TRUE(printer.ok());
    QTemporaryDir dev;
    ASSERT_TRUE(QFile::link(printer.device(), dev.filePath(u"ttyUSB0"_s)));
    // SetDeviceRoot makes the device scan look in that folder; Open is called again so the choices
    // include the device.
    setup->SetDeviceRoot(dev.path());
    setup->Open();
    const auto& options = SetupLogic::Options();
    const auto option = [&](const QString& key) {
        return *std::find_if(options.begin(), options.end(),
                             [&](const auto& o) { return o.key == key; });
    };
    const QString found = dev.filePath(u"ttyUSB0"_s) + u" (USB serial)"_s;
    // The found device is offered for the receipt port and the drawer port, but not for the
    // Printer option.
    EXPECT_TRUE(setup->Choices(option(u"Comport"_s)).contains(found));
    EXPECT_TRUE(setup->Choices(option(u"SerialCom"_s)).contains(found));
    EXPECT_FALSE(setup->Choices(option(u"Printer"_s)).contains(found));

    // Chosen: a port name that is not the drawer's is mapped to it.
    data->Settings->WriteString(u"ComportSection"_s, u"SerialCom"_s, u"COM1"_s);
    prompts.ExpectMessage(u"Printer receipt select: COM2 is now "_s + dev.filePath(u"ttyUSB0"_s) +
                          u'.');
    EXPECT_TRUE(setup->Change(option(u"Comport"_s), found));
    EXPECT_EQ(setup->Value(option(u"Comport"_s)), u"COM2"_s);
    EXPECT_EQ(data->Settings->ReadString(u"PortDevices"_s, u"COM2"_s, {}),
              dev.filePath(u"ttyUSB0"_s));

    // The test receipt: the drawer first, then the heading, a line and the footer.
    setup->view().heading = u"Zelko Corner Shop"_s;
    setup->SaveHeading();
    setup->view().footer = u"Thank you"_s;
    setup->SaveFooter();
    // With the EPSON printer type, the bytes on the port start with kEpsonKick before the heading,
    // and the driver callback is not called.
    data->Settings->WriteString(u"ComportSection"_s, u"Printer"_s, u"EPSON"_s);
    bool driver = false;
    ASSERT_TRUE(RunAction(
        prompts, [&] { setup->TestReceipt([&](const QString&, const auto&) { driver = true; }); }));
    const QByteArray bytes = printer.read();
    EXPECT_TRUE(bytes.startsWith(QByteArray(kEpsonKick + "Zelko Corner Shop\r\n")))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Test item\r\nPrc R 10.00 Qty 1.00 Tot R 10.00\r\n"));
    EXPECT_TRUE(bytes.contains("Thank you\r\n\r\n\r\n\r\n"));
    EXPECT_FALSE(driver);

    // Through the printer driver: the narrow receipt's pages.
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"Driver Receipt"_s);
    RecordingCanvas page;
    ASSERT_TRUE(RunAction(prompts, [&] {
        setup->TestReceipt(
            [&](const QString& title, const std::function<void(PageWriter&)>& render) {
                EXPECT_EQ(title, u"Test Receipt"_s);
                PageWriter writer(page);
                render(writer);
            });
    }));
    EXPECT_TRUE(page.Texts().contains(u"Zelko Corner Shop"_s) &&
                page.Texts().contains(u"Thank you"_s));
    // No bytes reach the serial port on this path.
    EXPECT_TRUE(printer.read(100).isEmpty()); // no drawer on a driver without a serial drawer
}

} // namespace
