#pragma once
// "Setup" (TUserForm): the program users with their rights and passwords,
// and the workstation's options, each written to the settings file the
// moment its control changes.

#include "devices/PrinterDiscovery.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zelko {

class PageWriter;
class Prompts;
class TDataForm2;

class SetupLogic {
public:
    struct Option {
        // File: a text naming a file, typed or chosen with "...".
        enum class Kind { List, Text, Integer, Decimal, Check, Time, File };
        Kind kind;
        QString group, caption, section, key, def;
        QStringList items;      // a list's choices
        double min = 0, max = 0; // a number's range
        int width = 0;           // a text's longest value (0: any)
    };
    // Every option control of the window, in the order shown.
    static const std::vector<Option>& Options();

    struct View {
        QString password1, password2;
        QString heading, footer; // client.txt and footer.txt
        QString lastInvNo, lastPurchaseInvNo;
        bool importEnabled = false;
        bool focusPassword = false;
        bool focusGrid = false;
    };

    SetupLogic(TDataForm2& data, Prompts& prompts);
    View& view() { return m_view; }

    void Open();
    // What the option's control shows: the stored value (a port list shows
    // nothing while it is "0").
    QString Value(const Option& option) const;
    // A flag as the rest of the program reads it ("-1", "1", "True" are set).
    bool Checked(const Option& o) const;
    // The control changed: the value is checked and written at once. A value
    // that does not fit is refused with a message and the stored one stays.
    bool Change(const Option& option, const QString& text);

    // Users.
    void Insert();
    void Save();
    void DeleteUser();
    void UserClicked(); // a cell of the grid: the password fields start empty (a stored password
                        // cannot be read back)
    void SetPassword();

    void SaveHeading();
    void SaveFooter();
    void TestKickDrawer();
    // "Test Receipt": a sample receipt with the heading and footer through
    // the chosen port (the drawer opening first) or the printer driver.
    using DriverPages =
        std::function<void(const QString& title, const std::function<void(PageWriter&)>& render)>;
    void TestReceipt(const DriverPages& driverPages);
    // A list's choices: the option's own, and for the receipt printer and
    // the serial drawer the devices and print queues found on this machine
    // (looked for when the window opens).
    QStringList Choices(const Option& option) const;
    // Where devices are looked for ("/dev"; tests use a folder of their own).
    void SetDeviceRoot(const QString& root) { m_devRoot = root; }
    // "Backup Now": a backup into the backup folder at once, said how it went.
    void BackupNow();
    // "Check Last Backup": the newest good backup restored into a scratch
    // database, said how it went.
    void CheckLastBackup();
    // "Test Connection": pings HQAddress five times and says how many
    // answered; then whether the database link is made, encrypted and
    // head office verified.
    void TestConnection();
    // "..." beside a file's field: the file chosen is stored as typed would be.
    bool ChooseFile(const Option& o);
    // "Import Users from Hq" checks its settings here; the import itself
    // comes with the head-office connection.
    void ImportUsers();
    // Stores typed last numbers and puts the users back on the logged-in user.
    void Close();

private:
    bool refuse(const QString& message);
    QString localFile(const QString& name) const;
    void saveLocalFile(const QString& name, const QString& text);

    TDataForm2& m_data;
    Prompts& m_prompts;
    View m_view;
    QString m_openedOn; // the user row the window opened on
    // The last numbers as shown when the window opened.
    QString m_shownInvNo, m_shownPurchaseInvNo;
    QString m_devRoot = QStringLiteral("/dev");
    std::vector<FoundPrinter> m_found;
};

} // namespace zelko
