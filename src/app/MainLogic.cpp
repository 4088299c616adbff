/*
 * Runs the main window's start-up, logins and commands over the shared TDataForm2, keeping in
 * m_view what the widget paints. Create must come first: it makes the settings file that Show,
 * DatabaseLogin, IsBranch and the other readers use without checking for null. Show either
 * connects with the stored database login and shows the user box, or shows the database box;
 * DatabaseLogin and UserLogin then move the view from one box to the next, and loggedIn records
 * the user in TDataForm2, the registry and the settings. Run sends toolbar and menu commands
 * through the rights check to MainWindows or Maintenance.
 */
#include "app/MainLogic.h"

#include "app/Maintenance.h"
#include "backup/DailyBackup.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Prompts.h"
#include "core/Registry.h"
#include "core/Schema.h"
#include "core/UserAction.h"
#include "pos/OfflineJournal.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Section of the settings file that holds the database login, the database name, the server
// address and the last user.
const QString kLogin = u"Login"_s;
// The writes name the key with one more backslash, which is the same key.
const QString kZelkoKeyW = kZelkoKey + u'\\';

// Registry failures are swallowed here, so no login, log out or close ever stops because the
// registry cannot be written.
void writeRegistry(const QString& value, const QString& text) {
    try {
        RegistryWrite(kLocalMachine, kZelkoKeyW, value, text, TextKind);
    } catch (const RegistryError&) {
        // The login goes on; only the remembered name is lost.
    }
}
} // namespace

MainLogic::MainLogic(TDataForm2& data, Prompts& prompts, MainWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

// Any Invoice/Agent value other than 1, including a missing one, keeps the default caption.
void MainLogic::Create(const QString& programFile) {
    m_programFile = programFile;
    m_data.Settings = std::make_unique<SettingsFile>(SettingsFile::PathForProgram(programFile));
    m_data.LoggedInRights = 0;
    SetShortDateFormat(u"yyyy/MM/dd"_s);
    SetLongTimeFormat(u"HH:mm:ss"_s);
    m_data.ProgramDir = QDir::currentPath();
    m_view.showDbLogin = u"No"_s;
    m_view.showUserLogin = u"No"_s;
    if (m_data.Settings->ReadInteger(u"Invoice"_s, u"Agent"_s, 0) == 1)
        m_view.caption = kAgentCaption;
}

// Without a DataBase entry, the database "zelko" is used.
QString MainLogic::databaseName() const {
    return m_data.Settings->ReadString(kLogin, u"DataBase"_s, u"zelko"_s);
}

// A failed registry read gives an empty name, so the user box starts blank.
QString MainLogic::lastLogin() const {
    try {
        return RegistryRead(kLocalMachine, kZelkoKey, u"LastLogin"_s).toString();
    } catch (const RegistryError&) {
        return {};
    }
}

void MainLogic::upgradeSchema() {
    // An older database gets the indexes and tables this version needs. One
    // that cannot (an account without the right) is reported and still
    // works, only more slowly.
    RunAction(m_prompts, [this] {
        // With no pending steps nothing is shown and no progress window appears.
        const std::vector<SchemaStep> steps = PendingSchemaSteps(m_data.Connection);
        if (steps.empty()) return;
        // A step over a million items takes minutes: the steps run off the
        // window's thread, each named as it begins.
        const int total = int(steps.size());
        // With three steps, the first report is (0, 3, "Step 1 of 3: <title>…") and the last is
        // (3, 3, "The database is up to date."), which fills the bar.
        m_windows.RunInSteps(u"Bringing the database up to date"_s, [&](const MainWindows::StepReport& report) {
            ApplySchemaSteps(m_data.Connection, steps, [&](std::size_t i) {
                report(int(i), total,
                       u"Step "_s + QString::number(i + 1) + u" of "_s + QString::number(total) + u": "_s +
                           steps[i].title + u"\u2026"_s);
            });
            report(total, total, u"The database is up to date."_s);
        });
    });
}

// The schema is upgraded before the datasets open, so they see the tables and indexes it adds.
void MainLogic::openLocalTables() {
    upgradeSchema();
    m_data.User_db.Open();
    m_data.GlobalTable.Open();
}

// A stored database user name decides the path: connect now and offer the user box, or offer the
// database box. Returning false ends the program.
bool MainLogic::Show() {
    SettingsFile& s = *m_data.Settings;
    m_view.dbLogin = s.ReadString(kLogin, u"UserName"_s, QString());
    m_view.dbPassword = DecodePassword(s.ReadString(kLogin, u"Password"_s, QString()));
    m_view.dbIp = s.ReadString(kLogin, u"Ip"_s, QString());
    m_view.userLogin = lastLogin();
    m_view.userPassword.clear();
    if (!m_view.dbLogin.isEmpty()) {
        ConfigureShopConnection(m_data.Connection, s);
        if (!m_data.Connection.Open(m_view.dbIp, databaseName(), m_view.dbLogin,
                                    m_view.dbPassword)) {
            m_prompts.Message(u"Unable to connect to MySQL Server, make sure the Database exist"_s);
            return false;
        }
        try {
            openLocalTables();
        } catch (const DatabaseError& e) {
            // The server answers but the tables are not there: the same end.
            m_prompts.Message(u"Unable to connect to MySQL Server, make sure the Database exist"_s);
            return false;
        }
        m_view.showUserLogin = u"Yes"_s;
    } else {
        m_view.showDbLogin = u"Yes"_s;
    }
    // Runs on both paths, so the branch captions and the lay-buy switch hold even before any
    // login.
    applyBranchAndLayBuy();
    m_view.housingVisible = QFileInfo::exists(m_data.ProgramDir + u'/' + kHousingFile);
    m_view.statusServer = s.ReadString(kLogin, u"Ip"_s, QString());
    m_view.caption += u": Version "_s + FileVersionValue(m_programFile, u"FileVersion"_s);
    // On the database-box path there is no connection yet, and BackupTick returns at once.
    BackupTick(QDateTime::currentDateTime());
    return true;
}

// The warning is refreshed on each call; a due backup starts at most once an hour. Example:
// started 10:00, a tick at 10:59 gives 3540 seconds and is skipped, while 11:00 gives 3600 and
// starts it again if it is still due. An invalid m_backupStarted means none was started yet.
void MainLogic::BackupTick(const QDateTime& now) {
    if (!m_data.Settings || !m_data.Connection.Connected()) return;
    const DailyBackup backup(m_data.Connection, BackupSettings::Read(*m_data.Settings));
    m_view.backupWarning = backup.StaleWarning(now);
    if (!backup.Due(now)) return;
    if (m_backupStarted.isValid() && m_backupStarted.secsTo(now) < 3600) return; // still running, or failed
    m_backupStarted = now;
    m_windows.StartBackup();
}

// Any BranchNo other than "0" switches the purchase buttons to the branch captions and disables
// Orders; otherwise View's defaults stay.
void MainLogic::applyBranchAndLayBuy() {
    if (IsBranch()) {
        m_view.purchaseHint = u"Stock Requisitions"_s;
        m_view.purchaseInvCaption = u"Stock Recq."_s;
        m_view.requisitionsCaption = u"GRN"_s;
        m_view.ordersEnabled = false;
    }
    m_view.layBuyEnabled = m_data.Settings->ReadBool(u"LayBuySetup"_s, u"Enable"_s, false);
}

bool MainLogic::IsBranch() const {
    return m_data.Settings->ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s) != u"0";
}

// The typed login is saved before connecting, so even a failed attempt is remembered for the next
// start.
bool MainLogic::DatabaseLogin() {
    SettingsFile& s = *m_data.Settings;
    // A settings file that cannot be written is reported; the login goes
    // on, it is only not remembered.
    RunAction(m_prompts, [&] {
        s.WriteString(kLogin, u"Username"_s, m_view.dbLogin);
        s.WriteString(kLogin, u"Password"_s, EncodePassword(m_view.dbPassword));
        s.WriteString(kLogin, u"Ip"_s, m_view.dbIp);
    });
    ConfigureShopConnection(m_data.Connection, s);
    if (!m_data.Connection.Open(m_view.dbIp, databaseName(), m_view.dbLogin, m_view.dbPassword)) {
        m_prompts.Message(u"Unable to connect to MySQL, make sure the Database exists"_s);
        return false;
    }
    upgradeSchema();
    try {
        m_data.User_db.Close();
        m_data.User_db.Open();
        // A user is added only when the box is ticked and a name is given; a located row whose
        // name differs from the typed one still counts as absent.
        if (m_view.createUser && !m_view.dbLogin.isEmpty()) {
            Dataset& users = m_data.User_db;
            const bool found = users.Locate(u"UserName"_s, m_view.dbLogin, {true, true});
            if (!found || users.Text(u"UserName"_s) != m_view.dbLogin) {
                users.Append();
                users.SetValue(u"UserName"_s, m_view.dbLogin);
                users.SetValue(u"Password"_s,
                               StoredPassword(m_view.dbPassword, users.FieldWidth(u"Password"_s)));
                users.SetValue(u"Rights"_s, 5);
                try {
                    users.Post();
                } catch (const DatabaseError& e) {
                    // Cancel drops the appended row so the dataset is not left mid-insert; the
                    // connection stays open here.
                    users.Cancel();
                    m_prompts.Message(e.message());
                    return false;
                }
            }
        }
        m_data.GlobalTable.Close();
        m_data.GlobalTable.Open();
    } catch (const DatabaseError&) {
        // Closing the connection makes later backup ticks see no server.
        m_prompts.Message(u"Unable to connect to MySQL, make sure the Database exists"_s);
        m_data.Connection.Close();
        return false;
    }
    m_view.statusServer = m_view.dbIp;
    BackupTick(QDateTime::currentDateTime());
    // On success the database box gives way to the user box.
    m_view.showDbLogin = u"No"_s;
    m_view.showUserLogin = u"Yes"_s;
    return true;
}

bool MainLogic::UserLogin() {
    Dataset& users = m_data.User_db;
    try {
        // Users added by another workstation since start-up count too.
        users.Refresh();
    } catch (const DatabaseError& e) {
        // Only a lost connection falls back to the users remembered at this till; any other error
        // is shown and refused.
        if (e.ConnectionLost()) return offlineLogin(e);
        m_prompts.Message(e.message());
        return false;
    }
    // An inactive user dataset counts as an unknown user.
    const bool found =
        users.Active() && users.Locate(u"UserName"_s, m_view.userLogin, {true, true});
    if (!found || users.Text(u"UserName"_s) != m_view.userLogin) {
        m_prompts.Message(u"User Name not correct!"_s);
        return false;
    }
    const QString stored = users.Text(u"Password"_s);
    const PasswordMatch match = CheckPassword(stored, m_view.userPassword);
    if (match == PasswordMatch::No) {
        m_prompts.Message(u"Password not Correct!"_s);
        m_view.focusUserPassword = true;
        return false;
    }
    // The old form is rehashed only when the password field is wide enough to hold a hash.
    if (match == PasswordMatch::YesOldForm && HashesFit(users.FieldWidth(u"Password"_s))) {
        // A password still in the old form is replaced by its hash now; a
        // failure is shown and the login goes on.
        RunAction(m_prompts, [&] {
            ReplaceOldPassword(m_data.Connection, users.Value(u"Nr"_s).toLongLong(), stored,
                               m_view.userPassword);
            users.RefreshRecord();
        });
    }
    // The name is taken from the row, so the stored spelling is what gets recorded.
    const QString name = users.Text(u"UserName"_s);
    // The till remembers who logged in here, so they may log in while the
    // server is away.
    RunAction(m_prompts, [&] {
        // The journal receives the stored hash if there is one, else a hash of the typed password,
        // never the old form.
        const QString hash = users.Text(u"Password"_s);
        OpenTillJournal(m_data)->RememberUser(
            {users.Value(u"Nr"_s).toLongLong(), name,
             IsPasswordHash(hash) ? hash : HashPassword(m_view.userPassword), users.Integer(u"Rights"_s)});
    });
    loggedIn(users.Integer(u"Nr"_s), name, users.Integer(u"Rights"_s), u" Logged In"_s);
    return true;
}

bool MainLogic::offlineLogin(const DatabaseError& away) {
    std::optional<TillUser> user;
    // Without a journal file no user is remembered and the server error is shown; a failing
    // journal read has already been reported by RunAction.
    if (QFileInfo::exists(OfflineJournalPath(m_data))) {
        if (!RunAction(m_prompts, [&] { user = OpenTillJournal(m_data)->RememberedUser(m_view.userLogin); }))
            return false;
    }
    if (!user) {
        m_prompts.Message(away.message() +
                          u"\n\nWhile the server is away, only users who logged in at this till before can log in."_s);
        return false;
    }
    if (CheckPassword(user->passwordHash, m_view.userPassword) == PasswordMatch::No) {
        m_prompts.Message(u"Password not Correct!"_s);
        m_view.focusUserPassword = true;
        return false;
    }
    loggedIn(int(user->nr), user->name, user->rights, u" Logged In (the server is away)"_s);
    return true;
}

// Shared by the online and offline logins; only the status text differs.
void MainLogic::loggedIn(int nr, const QString& name, int rights, const QString& status) {
    m_data.LoggedInRights = rights;
    m_data.LoggedInUserNr = nr;
    m_data.LoggedInUser = name;
    m_view.showUserLogin = u"No"_s;
    m_view.focusUserPassword = false;
    // LastLogin prefills the next user box; LoggedIn is emptied again by LogOut and Close.
    writeRegistry(u"LastLogin"_s, name);
    writeRegistry(u"LoggedIn"_s, name);
    RunAction(m_prompts, [&] { m_data.Settings->WriteString(kLogin, u"ULogin"_s, name); });
    m_view.statusUser = name + status;
}

// Only the user is logged out; the database connection and the datasets stay open.
void MainLogic::LogOut() {
    m_view.userLogin = lastLogin();
    writeRegistry(u"LoggedIn"_s, QString());
    m_view.userPassword.clear();
    m_view.showUserLogin = u"Yes"_s;
    m_data.LoggedInRights = 0;
    m_data.LoggedInUser.clear();
    m_data.LoggedInUserNr = 0;
    m_view.statusUser = u"Logged Out"_s;
}

bool MainLogic::CloseQuery() {
    return m_prompts.OkCancel(u"Close the Application?"_s);
}

// The datasets close before the settings file is dropped; afterwards BackupTick returns at once
// because Settings is null.
void MainLogic::Close() {
    m_data.GlobalTable.Close();
    m_data.User_db.Close();
    writeRegistry(u"LoggedIn"_s, QString());
    m_data.Settings.reset();
}

// Errors thrown by a command are reported through RunAction instead of leaving the event loop.
void MainLogic::Run(Command command) {
    RunAction(m_prompts, [&] { run(command); });
}

void MainLogic::run(Command command) {
    Maintenance maintenance(m_data, m_prompts, m_windows);
    // Backup and restore ask first and check the rights after the answer.
    if (command == Command::Backup) return maintenance.Backup();
    if (command == Command::Restore) return maintenance.Restore();
    // Every command except Backup and Restore is checked against the logged-in rights here, before
    // anything opens.
    if (Refused(m_prompts, command, m_data.Rights())) return;
    switch (command) {
    case Command::PurchasePanel:
        // Toggles: each press flips the panel's visibility.
        m_view.purchasePanelVisible = !m_view.purchasePanelVisible;
        return;
    case Command::Requisitions:
        // Branches open the GRN mode; head office opens hqrecq.
        m_windows.OpenWindow(command, IsBranch() ? u"GRN"_s : u"hqrecq"_s);
        return;
    case Command::Orders:
        m_windows.OpenWindow(command, u"orders"_s);
        return;
    case Command::LayBuy:
        m_windows.OpenWindow(command, u"MAIN"_s);
        return;
    case Command::HousingPlugin:
        m_windows.StartHousing(m_data.ProgramDir + u'/' + kHousingFile);
        return;
    case Command::RebuildTables:
        maintenance.RebuildTables();
        return;
    case Command::ClearProgram:
        maintenance.ClearProgram();
        return;
    case Command::Setup:
        // The user dataset is opened before the setup window shows, so it has the users to work
        // on.
        m_data.User_db.Open();
        m_windows.OpenWindow(command, QString());
        return;
    default:
        m_windows.OpenWindow(command, QString());
        return;
    }
}

} // namespace zelko
