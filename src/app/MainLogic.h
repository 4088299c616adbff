#pragma once
// The main window's logic: start-up steps, database and user login, log out,
// closing, the toolbar and menu commands with their rights checks. The widget
// (TMainForm) shows what View holds and forwards the user's actions here.

#include "core/Rights.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace zelko {

class TDataForm2;
class DatabaseError;
class Prompts;

// Opens the windows of the toolbar and menu. The program opens real windows;
// tests record what was asked for.
class MainWindows {
public:
    virtual ~MainWindows() = default;
    // A window opened by a command, with the mode the opener passes ("" when none).
    virtual void OpenWindow(Command command, const QString& mode) = 0;
    // Starts the Housing add-on without waiting.
    virtual void StartHousing(const QString& path) = 0;
    // Ends the program (after a restore).
    virtual void EndProgram() = 0;
    // A long job runs (a busy cursor and the text in the status bar); an
    // empty text: it ended.
    virtual void ShowBusy(const QString& text) = 0;
    // Starts the daily backup as a program of its own (`zelkopos --backup`)
    // without waiting: the tills go on while it runs.
    virtual void StartBackup() = 0;
    // Runs `work` off the window's thread while a window shows its steps:
    // the name of the one running and a bar that moves with them; no window
    // takes input until it ends. `work` tells `step(done, total, text)` as
    // each step begins. What `work` throws is thrown here.
    using StepReport = std::function<void(int done, int total, const QString& text)>;
    virtual void RunInSteps(const QString& caption, const std::function<void(const StepReport& step)>& work) = 0;
};

class MainLogic {
public:
    static inline const QString kAppTitle = QStringLiteral("ZelkoPOS");
    static inline const QString kCaption = QStringLiteral("zelkopos.com Point of Sale");
    static inline const QString kAgentCaption = QStringLiteral("Vendrix, www.zelkopos.com");
    static inline const QString kHousingFile = QStringLiteral("Housing.exe");

    // What the window shows; the widget copies its fields in and out.
    struct View {
        QString showDbLogin = QStringLiteral("No");
        QString showUserLogin = QStringLiteral("No");
        // database login box
        QString dbLogin, dbPassword, dbIp;
        bool createUser = false;
        // user login box
        QString userLogin, userPassword;
        bool focusUserPassword = false; // after a wrong password: focus and select it
        // status bar
        QString statusUser = QStringLiteral("Logged Out");
        QString statusServer;
        QString caption = kCaption;
        // toolbar
        QString purchaseHint = QStringLiteral("Purchase Invoices");
        QString purchaseInvCaption = QStringLiteral("Purchase Inv");
        QString requisitionsCaption = QStringLiteral("Requisitions");
        bool ordersEnabled = true;
        bool layBuyEnabled = true;
        bool housingVisible = false;
        bool purchasePanelVisible = false;
        // The status bar's warning while the last good backup is old.
        QString backupWarning;
    };

    MainLogic(TDataForm2& data, Prompts& prompts, MainWindows& windows);

    View& view() { return m_view; }
    const View& view() const { return m_view; }

    // Creation: settings file of programFile, date formats, ProgramDir.
    void Create(const QString& programFile);
    // Showing: fills the login boxes and connects with the stored values.
    // False when the stored server cannot be reached: the program must end.
    bool Show();
    // The "Login" button of the database box.
    bool DatabaseLogin();
    // The "Login" button of the user box (or Enter in its password field).
    bool UserLogin();
    void LogOut();
    // Asks "Close the Application?"; true when the window may close.
    bool CloseQuery();
    // Releases what the window holds (datasets, LoggedIn, settings file).
    void Close();
    // Every few minutes and at the database login: the backup warning, and
    // the daily backup started when it is due (not again within the hour).
    void BackupTick(const QDateTime& now);

    // A toolbar or menu command: checks the rights and opens its window.
    void Run(Command command);

    bool IsBranch() const;

private:
    void run(Command command);
    QString databaseName() const;
    void applyBranchAndLayBuy();
    void openLocalTables();
    void upgradeSchema();
    QString lastLogin() const;
    // A login while the server is away: a user who logged in at this till
    // before, with the password and rights of then.
    bool offlineLogin(const DatabaseError& away);
    void loggedIn(int nr, const QString& name, int rights, const QString& status);

    TDataForm2& m_data;
    Prompts& m_prompts;
    MainWindows& m_windows;
    View m_view;
    QString m_programFile;
    QDateTime m_backupStarted;
};

} // namespace zelko
