/*
 * Drives the main window's logic against the test database, reading and setting its view fields
 * and recording prompts and windows instead of showing them. SetUp closes the fixture's connection
 * so Show must open it from the stored settings, runs Create, then points local files at the
 * test's temporary folder and names the test database. Tests mostly follow the order Show, then
 * DatabaseLogin or UserLogin, then Run of commands, then LogOut or CloseQuery and Close. Each
 * expected prompt is queued with its answer before the call that shows it.
 */
#include "app/MainLogic.h"

#include "app/RecordingWindows.h"
#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Registry.h"
#include "core/Schema.h"
#include "core/Statement.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QFile>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::DbTest;

namespace {

// Refusal text that Setup and PurchasePanel show, per the table in LogOutLocksEveryCommand.
const QString kPermission = u"You don't have permission to go in here!"_s;
// Refusal text of every other command; it differs from the one above by a letter, so each
// expectation must use the exact text its command shows.
const QString kPermision = u"You don't have permision to go in here!"_s;

// Fixture giving each test its own MainLogic over the test database, plus helpers that seed
// settings, users and logins.
class MainLogicTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        data->Connection.Close(); // the window opens it itself
        logic = std::make_unique<MainLogic>(*data, prompts, windows);
        // Create sets ProgramDir itself (to the current directory, as AgentCaption checks), so the
        // override below must come after it.
        logic->Create(ProgramFile());
        data->ProgramDir = tmp.path(); // local files of this test only
        data->Settings->WriteString(u"Login"_s, u"DataBase"_s, test::TestDatabaseName());
    }
    // With these three settings present Show connects at once and skips the database login box;
    // the password is stored encoded, as Show decodes it.
    void storeDatabaseLogin() {
        const test::ServerInfo s = test::TestServer();
        data->Settings->WriteString(u"Login"_s, u"UserName"_s, s.user);
        data->Settings->WriteString(u"Login"_s, u"Password"_s, EncodePassword(s.password));
        data->Settings->WriteString(u"Login"_s, u"Ip"_s, s.host);
    }
    // Inserts straight into user_db with the password in the old encoded form rather than a hash,
    // which UserLoginRules relies on to see it rehashed; single quotes in the name are doubled for
    // the SQL literal.
    void addUser(const QString& name, const QString& password, int rights) {
        test::ExecOnTestDb(u"insert into user_db (UserName, Password, Rights) values ("_s + u"'"_s +
                           QString(name).replace(u"'"_s, u"''"_s) + u"', '"_s +
                           EncodePassword(password) + u"', "_s + QString::number(rights) + u")"_s);
    }
    // The ASSERTs here leave only this helper on failure, so callers continue and fail on their
    // own checks.
    void showAndLogin(const QString& name, const QString& password) {
        storeDatabaseLogin();
        ASSERT_TRUE(logic->Show());
        logic->view().userLogin = name;
        logic->view().userPassword = password;
        ASSERT_TRUE(logic->UserLogin());
    }
    QString registry(const QString& value) {
        return RegistryRead(kLocalMachine, kZelkoKey, value).toString();
    }

    // Records windows opened, housing programs launched, busy texts and progress bars, so tests
    // can check them without a screen.
    test::RecordingWindows windows;
    std::unique_ptr<MainLogic> logic;
};

// With no stored database login, only the database login box is offered and nobody is logged in.
TEST_F(MainLogicTest, FreshInstallShowsTheDatabaseLoginAndCaption) {
    ASSERT_TRUE(logic->Show());
    EXPECT_EQ(logic->view().showDbLogin, u"Yes"_s);
    EXPECT_EQ(logic->view().showUserLogin, u"No"_s);
    EXPECT_EQ(logic->view().statusUser, u"Logged Out"_s);
    // the settings file's program has no version information
    EXPECT_EQ(logic->view().caption, u"zelkopos.com Point of Sale: Version "_s);
    // Show also sets the short date format, checked here.
    EXPECT_EQ(ShortDateFormat(), u"yyyy/MM/dd"_s);
    EXPECT_EQ(data->LoggedInRights, 0);
}

// Agent set to 1 picks another caption; Create is run again to read it.
TEST_F(MainLogicTest, AgentCaption) {
    data->Settings->WriteInteger(u"Invoice"_s, u"Agent"_s, 1);
    logic->Create(ProgramFile());
    EXPECT_EQ(data->ProgramDir, QDir::currentPath()); // local files are looked up there
    // Create just reset the directory, so the test folder is restored before Show.
    data->ProgramDir = tmp.path();
    ASSERT_TRUE(logic->Show());
    EXPECT_EQ(logic->view().caption, u"Vendrix, www.zelkopos.com: Version "_s);
}

TEST_F(MainLogicTest, StoredLoginConnectsAndPrefillsTheLastUser) {
    // Stored as the last user, so Show prefills the user name from it.
    RegistryWrite(kLocalMachine, kZelkoKey + u'\\', u"LastLogin"_s, u"anna"_s, TextKind);
    storeDatabaseLogin();
    ASSERT_TRUE(logic->Show());
    EXPECT_EQ(logic->view().showDbLogin, u"No"_s);
    EXPECT_EQ(logic->view().showUserLogin, u"Yes"_s);
    EXPECT_EQ(logic->view().userLogin, u"anna"_s);
    EXPECT_EQ(logic->view().dbPassword, test::TestServer().password); // decoded
    EXPECT_EQ(logic->view().statusServer, test::TestServer().host);
    EXPECT_TRUE(data->User_db.Active());
    EXPECT_TRUE(data->GlobalTable.Active());
}

// Show returning false ends the program, after the message.
TEST_F(MainLogicTest, StoredLoginThatCannotConnectEndsTheProgram) {
    storeDatabaseLogin();
    data->Settings->WriteString(u"Login"_s, u"Password"_s, EncodePassword(u"wrong"_s));
    prompts.ExpectMessage(u"Unable to connect to MySQL Server, make sure the Database exist"_s);
    EXPECT_FALSE(logic->Show());
}

// A failed database login keeps the box up but still saves the typed fields to the settings.
TEST_F(MainLogicTest, DatabaseLoginFailureKeepsTheBoxAndStoresTheFields) {
    ASSERT_TRUE(logic->Show());
    logic->view().dbLogin = test::TestServer().user;
    logic->view().dbPassword = u"wrong"_s;
    logic->view().dbIp = test::TestServer().host;
    prompts.ExpectMessage(u"Unable to connect to MySQL, make sure the Database exists"_s);
    EXPECT_FALSE(logic->DatabaseLogin());
    EXPECT_EQ(logic->view().showDbLogin, u"Yes"_s);
    EXPECT_EQ(data->Settings->ReadString(u"Login"_s, u"Password"_s, QString()),
              EncodePassword(u"wrong"_s));
    // Lower-case section and key: this passes only because the settings lookup ignores letter
    // case.
    EXPECT_EQ(data->Settings->ReadString(u"login"_s, u"username"_s, QString()),
              test::TestServer().user);
}

// With createUser set, the database login also inserts a program user named like the database
// login, with a hashed password and rights 5.
TEST_F(MainLogicTest, CreateUserMakesTheFirstProgramUserOnce) {
    ASSERT_TRUE(logic->Show());
    const test::ServerInfo s = test::TestServer();
    logic->view().dbLogin = s.user;
    logic->view().dbPassword = s.password;
    logic->view().dbIp = s.host;
    logic->view().createUser = true;
    ASSERT_TRUE(logic->DatabaseLogin());
    EXPECT_EQ(logic->view().showDbLogin, u"No"_s);
    EXPECT_EQ(logic->view().showUserLogin, u"Yes"_s);
    // createUser is still set, yet the row count below stays 1.
    ASSERT_TRUE(logic->DatabaseLogin()); // the exact name exists now: nothing inserted

    Dataset& q = data->Query1;
    q.SqlClear();
    q.SqlAdd(u"select UserName, Password, Rights from user_db"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Text(u"UserName"_s), s.user);
    EXPECT_EQ(CheckPassword(q.Text(u"Password"_s), s.password), PasswordMatch::Yes); // a hash
    EXPECT_EQ(q.Integer(u"Rights"_s), 5);

    logic->view().userLogin = s.user;
    logic->view().userPassword = s.password;
    EXPECT_TRUE(logic->UserLogin());
    EXPECT_EQ(data->LoggedInRights, 5);
}

// The existing user's name only begins with the login name, so it must not count as a match; the
// typed name is inserted as a second row.
TEST_F(MainLogicTest, CreateUserWithOnlyAPrefixMatchInsertsTheTypedName) {
    // "zelkoadmin" begins with the login "zelko" but is not it
    addUser(test::TestServer().user + u"admin"_s, u"x"_s, 1);
    ASSERT_TRUE(logic->Show());
    const test::ServerInfo s = test::TestServer();
    logic->view().dbLogin = s.user;
    logic->view().dbPassword = s.password;
    logic->view().dbIp = s.host;
    logic->view().createUser = true;
    ASSERT_TRUE(logic->DatabaseLogin());
    EXPECT_TRUE(data->User_db.Locate(u"UserName"_s, s.user));
    EXPECT_EQ(data->User_db.RecordCount(), 2);
}

// Login checks: exact name with exact letter case, then exact password; a name holding a double
// quote and a password holding a single quote test quoting in both.
TEST_F(MainLogicTest, UserLoginRules) {
    addUser(u"Anna"_s, u"pw1"_s, 3);
    addUser(u"ann"_s, u"pw2"_s, 4);
    addUser(u"O\"Neil"_s, u"it's"_s, 5);
    storeDatabaseLogin();
    ASSERT_TRUE(logic->Show());
    struct Case {
        QString login, password, message;
        bool focusPassword;
    };
    // Every refusal must keep the login box up and rights at 0, and move focus to the password
    // field only when the name was right.
    const Case refused[] = {
        {u"ann"_s, u"pw2"_s, u"User Name not correct!"_s, false},  // positions on Anna
        {u"anna"_s, u"pw1"_s, u"User Name not correct!"_s, false}, // other letter case
        {u"Bob"_s, u"pw"_s, u"User Name not correct!"_s, false},
        {QString(), QString(), u"User Name not correct!"_s, false},
        {u"Anna"_s, u"PW1"_s, u"Password not Correct!"_s, true},
    };
    for (const Case& c : refused) {
        logic->view().userLogin = c.login;
        logic->view().userPassword = c.password;
        prompts.ExpectMessage(c.message);
        EXPECT_FALSE(logic->UserLogin()) << c.login.toStdString();
        EXPECT_EQ(logic->view().focusUserPassword, c.focusPassword);
        EXPECT_EQ(logic->view().showUserLogin, u"Yes"_s);
        EXPECT_EQ(data->LoggedInRights, 0);
        // Reset so the next case sees only its own focus change.
        logic->view().focusUserPassword = false;
    }

    logic->view().userLogin = u"O\"Neil"_s;
    logic->view().userPassword = u"it's"_s;
    ASSERT_TRUE(logic->UserLogin());
    EXPECT_EQ(logic->view().statusUser, u"O\"Neil Logged In"_s);
    EXPECT_EQ(logic->view().showUserLogin, u"No"_s);
    EXPECT_EQ(data->LoggedInRights, 5);
    EXPECT_EQ(data->LoggedInUser, u"O\"Neil"_s);
    // A password still in the old form is replaced by its hash at the login;
    // the others stay as they are until their users log in.
    auto storedOf = [this](const QString& name) {
        return Statement(data->Connection, u"select Password from user_db where UserName = ?"_s)
            .Bind(name)
            .Value<QString>({});
    };
    EXPECT_EQ(CheckPassword(storedOf(u"O\"Neil"_s), u"it's"_s), PasswordMatch::Yes);
    EXPECT_TRUE(IsPasswordHash(storedOf(u"O\"Neil"_s)));
    EXPECT_EQ(storedOf(u"Anna"_s), EncodePassword(u"pw1"_s));

    // The schema upgrade hashes every password still in the old form.
    test::ExecOnTestDb(u"delete from schema_version where Version >= 7"_s);
    UpgradeSchema(data->Connection);
    EXPECT_EQ(CheckPassword(storedOf(u"Anna"_s), u"pw1"_s), PasswordMatch::Yes);
    EXPECT_TRUE(IsPasswordHash(storedOf(u"Anna"_s)));
    // A successful login records the user as last and as logged in, and in the settings' ULogin.
    EXPECT_EQ(registry(u"LastLogin"_s), u"O\"Neil"_s);
    EXPECT_EQ(registry(u"LoggedIn"_s), u"O\"Neil"_s);
    EXPECT_EQ(data->Settings->ReadString(u"Login"_s, u"ULogin"_s, QString()), u"O\"Neil"_s);
    EXPECT_EQ(data->User_db.Text(u"UserName"_s), u"O\"Neil"_s); // stays on this user
}

// A user who logged in here once can log in again with the same password while the server cannot
// be reached; any other user is refused with the server's error.
TEST_F(MainLogicTest, AUserWhoLoggedInAtThisTillLogsInWhileTheServerIsAway) {
    addUser(u"Anna"_s, u"pw1"_s, 3);
    addUser(u"Ben"_s, u"pw2"_s, 4);
    // The till reaches the server through a link the test cuts.
    const int pid = int(::getpid());
    test::Relay link(u"127.33.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), test::TestServer().host);
    storeDatabaseLogin();
    // All of this till's traffic now goes through the relay.
    data->Settings->WriteString(u"Login"_s, u"Ip"_s, link.Host());
    ASSERT_TRUE(logic->Show());
    logic->view().userLogin = u"Anna"_s;
    logic->view().userPassword = u"pw1"_s;
    // This login, made while the server is reachable, is what lets the same user log in later
    // without it.
    ASSERT_TRUE(logic->UserLogin());
    logic->LogOut();

    // From here on the server cannot be reached through the relay.
    link.CutAfter(0);
    struct Case {
        QString name, password, message;
    };
    const Case refused[] = {
        {u"Anna"_s, u"PW1"_s, u"Password not Correct!"_s},
        // Never logged in here: the server's word, and why no login is possible.
        {u"Ben"_s, u"pw2"_s, u"The database server at "_s + link.Host() + u" cannot be reached"_s},
    };
    for (const Case& c : refused) {
        logic->view().userLogin = c.name;
        logic->view().userPassword = c.password;
        // Only the start is matched; the second message goes on with the reason checked just after
        // the loop.
        prompts.ExpectMessageStartingWith(c.message);
        EXPECT_FALSE(logic->UserLogin()) << c.name.toStdString();
        EXPECT_EQ(data->LoggedInRights, 0);
    }
    EXPECT_TRUE(prompts.shown.last().endsWith(
        u"While the server is away, only users who logged in at this till before can log in."_s));
    logic->view().userLogin = u"Anna"_s;
    logic->view().userPassword = u"pw1"_s;
    // The right password succeeds offline, with the rights from the earlier login.
    ASSERT_TRUE(logic->UserLogin());
    EXPECT_EQ(logic->view().statusUser, u"Anna Logged In (the server is away)"_s);
    EXPECT_EQ(data->LoggedInRights, 3);
    EXPECT_EQ(data->LoggedInUser, u"Anna"_s);
}

// After LogOut the login box returns with the last name prefilled and an empty password, and every
// command is refused with its own text.
TEST_F(MainLogicTest, LogOutLocksEveryCommand) {
    addUser(u"boss"_s, u"pw"_s, 5);
    showAndLogin(u"boss"_s, u"pw"_s);
    logic->LogOut();
    EXPECT_EQ(logic->view().statusUser, u"Logged Out"_s);
    EXPECT_EQ(logic->view().showUserLogin, u"Yes"_s);
    EXPECT_EQ(logic->view().userLogin, u"boss"_s); // from LastLogin
    EXPECT_TRUE(logic->view().userPassword.isEmpty());
    EXPECT_EQ(registry(u"LoggedIn"_s), QString());
    EXPECT_EQ(data->LoggedInRights, 0);

    const std::pair<Command, QString> commands[] = {
        {Command::PointOfSale, kPermision},  {Command::PurchasePanel, kPermission},
        {Command::PurchaseInv, kPermision},  {Command::Requisitions, kPermision},
        {Command::Orders, kPermision},       {Command::LayBuy, kPermision},
        {Command::StockAdmin, kPermision},   {Command::BranchAdmin, kPermision},
        {Command::VariousLists, kPermision}, {Command::HousingPlugin, kPermision},
        {Command::Setup, kPermission},       {Command::Backup, kPermision},
        {Command::Restore, kPermision},      {Command::RebuildTables, kPermision},
        {Command::ClearProgram, kPermision}};
    for (const auto& [command, message] : commands) {
        // Backup and restore ask their question first, then check the rights.
        if (command == Command::Backup)
            prompts.ExpectYesNo(u"Are you sure you want to do a backup? (REMEMBER THIS BACKUP MUST BE "
                                "DONE ON THE SERVER)"_s,
                                true);
        if (command == Command::Restore)
            prompts.ExpectYesNo(u"Are you sure you want to do a restore? (REMEMBER THIS RESTORE MUST "
                                "BE DONE ON THE SERVER)"_s,
                                true);
        prompts.ExpectMessage(message);
        logic->Run(command);
    }
    // No refused command opened a window, launched housing or showed the purchase panel.
    EXPECT_TRUE(windows.opened.empty());
    EXPECT_TRUE(windows.housing.empty());
    EXPECT_FALSE(logic->view().purchasePanelVisible);
}

// Rights are read from the database for each command, not kept from the login: lowering them takes
// effect on the next Run.
TEST_F(MainLogicTest, ALoweredLevelCountsAtOnce) {
    addUser(u"boss"_s, u"pw"_s, 5);
    addUser(u"other"_s, u"pw"_s, 5);
    showAndLogin(u"boss"_s, u"pw"_s);
    logic->Run(Command::Setup);
    ASSERT_EQ(windows.opened.size(), 1u);

    test::ExecOnTestDb(u"update user_db set Rights = 3 where UserName = 'boss'"_s);
    data->User_db.Last(); // the Setup window may leave the cursor on another user
    // At rights 3 Setup (needs 5) and StockAdmin are refused, while PointOfSale still opens.
    prompts.ExpectMessage(kPermission);
    logic->Run(Command::Setup);
    prompts.ExpectMessage(kPermision);
    logic->Run(Command::StockAdmin);
    logic->Run(Command::PointOfSale);
    ASSERT_EQ(windows.opened.size(), 2u);
    EXPECT_EQ(windows.opened.back().command, Command::PointOfSale);

    // At rights 2 PointOfSale is refused as well, so it needs 3.
    test::ExecOnTestDb(u"update user_db set Rights = 2 where UserName = 'boss'"_s);
    prompts.ExpectMessage(kPermision);
    logic->Run(Command::PointOfSale);
}

// At rights 4 every command but Setup runs; an empty Housing.exe in the program folder is enough
// to show the housing entry.
TEST_F(MainLogicTest, CommandsOpenTheirWindowsWithTheirModes) {
    addUser(u"mgr"_s, u"pw"_s, 4);
    QFile housing(data->ProgramDir + u"/Housing.exe"_s);
    ASSERT_TRUE(housing.open(QIODevice::WriteOnly));
    housing.close();
    showAndLogin(u"mgr"_s, u"pw"_s);
    EXPECT_TRUE(logic->view().housingVisible);
    EXPECT_FALSE(logic->view().layBuyEnabled); // LayBuySetup/Enable is off by default

    // PurchasePanel only toggles the panel: the second run below hides it again and opens no
    // window.
    logic->Run(Command::PurchasePanel);
    EXPECT_TRUE(logic->view().purchasePanelVisible);
    logic->Run(Command::Requisitions);
    logic->Run(Command::Orders);
    // LayBuy opens its window even though layBuyEnabled is off; it is the third one, with mode
    // MAIN.
    logic->Run(Command::LayBuy);
    logic->Run(Command::StockAdmin);
    logic->Run(Command::HousingPlugin);
    prompts.ExpectMessage(kPermission);
    logic->Run(Command::Setup); // needs 5
    logic->Run(Command::PurchasePanel);
    EXPECT_FALSE(logic->view().purchasePanelVisible);

    // Four windows: Requisitions, Orders, LayBuy and StockAdmin; HousingPlugin launches a program
    // instead.
    ASSERT_EQ(windows.opened.size(), 4u);
    EXPECT_EQ(windows.opened[0].mode, u"hqrecq"_s);
    EXPECT_EQ(windows.opened[1].mode, u"orders"_s);
    EXPECT_EQ(windows.opened[2].mode, u"MAIN"_s);
    EXPECT_EQ(windows.opened[3].command, Command::StockAdmin);
    ASSERT_EQ(windows.housing.size(), 1u);
    EXPECT_EQ(windows.housing[0], data->ProgramDir + u"/Housing.exe"_s);
}

// A branch number relabels the purchase entries, disables Orders and makes Requisitions open in
// GRN mode instead of hqrecq.
TEST_F(MainLogicTest, BranchRelabellingAndLayBuySwitch) {
    addUser(u"mgr"_s, u"pw"_s, 4);
    data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"3"_s);
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
    showAndLogin(u"mgr"_s, u"pw"_s);
    const MainLogic::View& v = logic->view();
    EXPECT_EQ(v.purchaseHint, u"Stock Requisitions"_s);
    EXPECT_EQ(v.purchaseInvCaption, u"Stock Recq."_s);
    EXPECT_EQ(v.requisitionsCaption, u"GRN"_s);
    EXPECT_FALSE(v.ordersEnabled);
    EXPECT_TRUE(v.layBuyEnabled);
    // No Housing.exe was made in this test's folder.
    EXPECT_FALSE(v.housingVisible);
    logic->Run(Command::Requisitions);
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].mode, u"GRN"_s);
}

// Cancelling the question keeps the program open; Close then clears the logged-in user, keeps the
// last one, closes the tables and releases the settings.
TEST_F(MainLogicTest, ClosingAsksAndReleases) {
    addUser(u"boss"_s, u"pw"_s, 5);
    showAndLogin(u"boss"_s, u"pw"_s);
    prompts.ExpectOkCancel(u"Close the Application?"_s, false);
    EXPECT_FALSE(logic->CloseQuery());
    prompts.ExpectOkCancel(u"Close the Application?"_s, true);
    EXPECT_TRUE(logic->CloseQuery());
    logic->Close();
    EXPECT_EQ(registry(u"LoggedIn"_s), QString());
    EXPECT_EQ(registry(u"LastLogin"_s), u"boss"_s);
    EXPECT_FALSE(data->User_db.Active());
    EXPECT_FALSE(data->GlobalTable.Active());
    EXPECT_EQ(data->Settings, nullptr);
}

// Each upgrade step is shown by name with a bar. With the latest version at 9, total is 3 and busy
// holds the heading, three steps, the done line and the final clearing: 6 entries, with bars (0,3)
// to (3,3).
TEST_F(MainLogicTest, AnOlderDatabaseIsBroughtUpToDateInSightStepByStep) {
    storeDatabaseLogin();
    test::ExecOnTestDb(u"delete from schema_version where Version >= 7"_s);
    ASSERT_TRUE(logic->Show());
    // Counted from the first step the database needs, each named.
    const int total = LatestSchemaVersion() - 6;
    ASSERT_EQ(windows.busy.size(), std::size_t(total + 3));
    EXPECT_EQ(windows.busy.front(), u"Bringing the database up to date"_s);
    EXPECT_EQ(windows.busy[1], u"Step 1 of "_s + QString::number(total) + u": Passwords kept as hashes\u2026"_s);
    EXPECT_EQ(windows.busy[2], u"Step 2 of "_s + QString::number(total) + u": The stock in the order of its numbers\u2026"_s);
    EXPECT_EQ(windows.busy[std::size_t(total) + 1], u"The database is up to date."_s);
    EXPECT_EQ(windows.busy.back(), QString());
    for (int i = 0; i <= total; ++i) EXPECT_EQ(windows.bars[std::size_t(i)], std::make_pair(i, total));
    EXPECT_EQ(SchemaVersion(data->Connection), LatestSchemaVersion());
}

} // namespace
