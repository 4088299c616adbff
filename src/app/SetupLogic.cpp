/*
 * Runs the Setup window: it holds the table of workstation options, shows and checks each option
 * against the settings file, edits user rows and passwords, saves the receipt heading and footer
 * files, and runs the test printing, backup and head-office commands. Open must come first. It
 * reads the two text files, opens the users and global datasets, and keeps the last numbers it
 * shows and the user row it opened on. It also fills m_found with the printers found, which
 * Choices and Change then use. Close needs those remembered numbers to tell a number typed in
 * Setup from one a till moved on meanwhile.
 */
#include "app/SetupLogic.h"

#include "backup/DailyBackup.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Program.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "hq/HqLink.h"
#include "hq/HqUsers.h"

#include <QFileInfo>
#include "pos/Receipts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTime>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Names prefix1 to prefixcount, as ("COM", 3) giving COM1, COM2, COM3; a count of 0 or less gives
// an empty list.
QStringList ports(const QString& prefix, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << prefix + QString::number(i);
    return out;
}
using K = SetupLogic::Option::Kind;
} // namespace

const std::vector<SetupLogic::Option>& SetupLogic::Options() {
    // The table is built by the lambda once, on the first call, and every later call returns the
    // same vector.
    static const std::vector<Option> options = [] {
        const QString receipt = u"Receipt Options"_s, mail = u"E Mail setup"_s, standard = u"Standard Options"_s,
                      branch = u"Branch Settings"_s, layBuy = u"Lay Buy Settings"_s,
                      backup = u"Daily Backup"_s;
        // The section most options share in the settings file.
        const QString s = u"Settings"_s;
        // Each entry gives kind, group, caption, section, key and default, then items, min, max
        // and width where set; those left out keep the struct's defaults (no items, range 0 to 0,
        // any width). The first list holds the two driver choices, then COM1 to COM20, then LPT1
        // to LPT4: 26 items.
        std::vector<Option> o = {
            {K::List, receipt, u"Printer receipt select:"_s, u"ComportSection"_s, u"Comport"_s,
             u"0"_s,
             QStringList{u"Driver Receipt"_s, u"Driver A4"_s} + ports(u"COM"_s, 20) +
                 ports(u"LPT"_s, 4)},
            {K::List,
             receipt,
             u"Printer drawer Select:"_s,
             u"ComportSection"_s,
             u"Printer"_s,
             u"0"_s,
             {u"EPSON"_s, u"Serial Drawer"_s}},
            {K::List, receipt, u"Serial Drawer Com:"_s, u"ComportSection"_s, u"SerialCom"_s, u"0"_s,
             ports(u"COM"_s, 20)},
            {K::Integer,
             receipt,
             u"Footer Font Size:"_s,
             s,
             u"FooterFontSize"_s,
             u"10"_s,
             {},
             1,
             72},
            {K::Integer,
             receipt,
             u"A4 Inv Line Count:"_s,
             s,
             u"A4InvLineCount"_s,
             u"27"_s,
             {},
             1,
             200},
            {K::Decimal,
             receipt,
             u"A4 Inv Bottom start:"_s,
             s,
             u"A4InvBottomStart"_s,
             u"8.5"_s,
             {},
             0,
             11.7},
            {K::List,
             receipt,
             u"Invoice Items:"_s,
             s,
             u"InvoiceItems"_s,
             u"Standard"_s,
             {u"Standard"_s, u"Comment Cat"_s}},
            {K::Text, mail, u"Smtp server:"_s, u"EMailSetup"_s, u"smtpserver"_s, QString()},
            {K::Text, mail, u"From:"_s, u"EMailSetup"_s, u"fromemail"_s, QString()},
            // The other tender's caption is stored as a sale's InvoiceType: no longer than it
            // holds.
            {K::Text,
             standard,
             u"Other Payment Description:"_s,
             s,
             u"OtherDescr"_s,
             u"Other"_s,
             {},
             0,
             0,
             15},
            {K::Integer,
             standard,
             u"Minimum Markup % (1 - 199, 0=Off):"_s,
             s,
             u"MinimumMarkup"_s,
             u"0"_s,
             {},
             0,
             199},
            {K::Text, standard, u"Comment Description:"_s, s, u"CommentDescr"_s, u"Comment"_s},
            {K::Decimal, standard, u"Vat %"_s, s, u"Vat"_s, u"14"_s, {}, 0, 100},
            {K::Check, standard, u"Show POS Additions"_s, s, u"ShowAdditions"_s, u"0"_s},
            {K::Check, standard, u"Activate 2 column Barcode Printing"_s, s, u"Barcodetype"_s,
             u"-1"_s},
            {K::Check, standard, u"Don't show Barcode Price"_s, s, u"Barcodeprice"_s, u"0"_s},
            {K::Check, standard, u"Disallow Negative Qty"_s, s, u"NegQty"_s, u"0"_s},
            {K::Check, standard, u"Show only User"_s, s, u"CurrentUser"_s, u"0"_s},
            {K::Text, branch, u"HQ Address:"_s, u"BranchSetup"_s, u"HQAddress"_s, QString()},
            {K::File, branch, u"HQ CA certificate:"_s, u"BranchSetup"_s, u"HQCaFile"_s, QString()},
            {K::Integer,
             branch,
             u"HQ Assigned Branch No:"_s,
             u"BranchSetup"_s,
             u"BranchNo"_s,
             u"0"_s,
             {},
             0,
             99999},
            {K::Decimal,
             layBuy,
             u"Deposit %:"_s,
             u"LayBuySetup"_s,
             u"Deposit"_s,
             u"0"_s,
             {},
             0,
             100},
            {K::Integer,
             layBuy,
             u"Lay Buy Term (Months):"_s,
             u"LayBuySetup"_s,
             u"Term"_s,
             u"0"_s,
             {},
             0,
             120},
            {K::Check, layBuy, u"Enable Lay Buy"_s, u"LayBuySetup"_s, u"Enable"_s, u"0"_s},
            {K::Text, backup, u"Backup Folder:"_s, u"Backup"_s, u"Folder"_s, QString()},
            {K::Time, backup, u"Backup Time (HH:MM):"_s, u"Backup"_s, u"Time"_s, u"22:00"_s},
            {K::Integer, backup, u"Backups Kept:"_s, u"Backup"_s, u"Keep"_s, u"7"_s, {}, 1, 365},
            {K::Decimal,
             layBuy,
             u"Cancellation Fee:"_s,
             u"LayBuySetup"_s,
             u"CancelFee"_s,
             u"0"_s,
             {},
             0,
             99999.99},
        };
        return o;
    }();
    return options;
}

SetupLogic::SetupLogic(TDataForm2& data, Prompts& prompts) : m_data(data), m_prompts(prompts) {}

// The file's path in the program folder, whether or not the file exists.
QString SetupLogic::localFile(const QString& name) const {
    return m_data.ProgramDir + u'/' + name;
}

void SetupLogic::Open() {
    // A file that cannot be opened reads as empty, so a missing client.txt shows an empty heading
    // rather than an error.
    auto read = [this](const QString& name) {
        QFile f(localFile(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    m_view.heading = read(u"client.txt"_s);
    m_view.footer = read(u"footer.txt"_s);
    // Importing needs a head-office address; Change keeps this flag in step when HQAddress is
    // typed.
    m_view.importEnabled = !m_data.Settings->ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).isEmpty();
    Dataset& users = m_data.User_db;
    if (!users.Active()) users.Open();
    // Close moves the grid back to this user name.
    m_openedOn = users.Text(u"UserName"_s);
    // The numbers as stored now, not as read at login: a till may have sold since.
    Dataset& global = m_data.GlobalTable;
    if (global.Active())
        global.Refresh();
    else
        global.Open();
    // An empty global table shows both numbers empty.
    m_view.lastInvNo = global.IsEmpty() ? QString() : global.Text(u"InvNo"_s);
    m_view.lastPurchaseInvNo = global.IsEmpty() ? QString() : global.Text(u"PurchaseInvNo"_s);
    // Close compares the typed numbers with these copies, both to skip unchanged ones and to
    // detect a number moved on elsewhere.
    m_shownInvNo = m_view.lastInvNo;
    m_shownPurchaseInvNo = m_view.lastPurchaseInvNo;
    // Devices are looked for once per Open; Choices and Change only see what was found here.
    m_found = FindPrinters(m_devRoot);
}

QStringList SetupLogic::Choices(const Option& o) const {
    QStringList items = o.items;
    // Only these two options take found devices: the receipt printer every one, the serial drawer
    // only serial ones.
    const bool receipt = o.key == u"Comport" && o.section == u"ComportSection";
    const bool drawer = o.key == u"SerialCom" && o.section == u"ComportSection";
    for (const FoundPrinter& f : m_found)
        if (receipt || (drawer && f.Serial())) items.append(f.choice);
    return items;
}

QString SetupLogic::Value(const Option& o) const {
    const QString v = m_data.Settings->ReadString(o.section, o.key, o.def);
    // Only a list hides "0": the Comport default "0" shows an empty choice, while an Integer
    // holding 0 shows "0".
    if (o.kind == K::List && v == u"0") return {}; // a port not set shows nothing
    return v;
}

bool SetupLogic::Checked(const Option& o) const {
    // The default is set only when def is "-1", so Barcodetype starts checked and the other flags
    // unchecked.
    return m_data.Settings->ReadBool(o.section, o.key, o.def == u"-1");
}

// Returns false so each check in Change can refuse and return in one statement.
bool SetupLogic::refuse(const QString& message) {
    m_prompts.Message(message);
    return false;
}

bool SetupLogic::Change(const Option& o, const QString& typed) {
    SettingsFile& s = *m_data.Settings;
    // Most checks use the trimmed text; a Text option still writes the text exactly as typed.
    const QString text = typed.trimmed();
    switch (o.kind) {
    case K::Check:
        // Set only for "-1" or "true" in any case; any other text writes the flag unset.
        s.WriteBool(o.section, o.key, text == u"-1" || text.compare(u"true"_s, Qt::CaseInsensitive) == 0);
        return true;
    case K::List: {
        // One of the option's own items is stored as it is, without any device mapping.
        if (o.items.contains(text)) {
            s.WriteString(o.section, o.key, text);
            return true;
        }
        // A device found on this machine: a port name is mapped to it, so
        // the setting stays a port name the rest of the program knows.
        const auto found = std::find_if(m_found.begin(), m_found.end(), [&](const FoundPrinter& f) {
            // The found device must also be among this option's choices, so a non-serial device
            // typed into the drawer list is refused.
            return f.choice == text && Choices(o).contains(text);
        });
        if (found == m_found.end())
            return refuse(u"'"_s + typed + u"' is not one of the choices."_s);
        // The port held by the other of the two port settings is passed on, upper-cased, so
        // mapping will not hand out a port already in use; changing Comport collects SerialCom's
        // value, and the reverse.
        QStringList inUse;
        for (const QString& key : {u"Comport"_s, u"SerialCom"_s})
            if (key != o.key)
                inUse.append(s.ReadString(u"ComportSection"_s, key, QString()).trimmed().toUpper());
        // An empty result means no free port name is left for the device.
        const QString port = MapFoundPrinter(s, *found, inUse);
        if (port.isEmpty())
            return refuse(u"Every port name for "_s + found->device +
                          u" is taken in [PortDevices] of the settings file; free one first."_s);
        s.WriteString(o.section, o.key, port);
        m_prompts.Message(o.caption + u' ' + port + u" is now "_s + found->device + u'.');
        return true;
    }
    case K::Text:
        // The limit is checked on the untrimmed text: with OtherDescr's width 15, 16 characters
        // are refused.
        if (o.width > 0 && typed.size() > o.width)
            return refuse(u"\""_s + typed + u"\" is longer than the "_s + QString::number(o.width) +
                          u" characters a sale can store."_s);
        s.WriteString(o.section, o.key, typed);
        if (o.key == u"HQAddress") m_view.importEnabled = !text.isEmpty();
        return true;
    case K::File:
        // Emptied: none. Otherwise a file this program can read, or the link
        // it names would fail at every run.
        if (!typed.trimmed().isEmpty() && !QFileInfo(typed.trimmed()).isReadable())
            return refuse(u"The file \""_s + typed.trimmed() + u"\" cannot be read."_s);
        s.WriteString(o.section, o.key, typed.trimmed());
        return true;
    case K::Time: {
        // "H:mm" takes one- or two-digit hours: "9:05" is stored as "09:05", while "25:00" or "9"
        // is refused.
        const QTime at = QTime::fromString(text, u"H:mm"_s);
        if (!at.isValid())
            return refuse(u"'"_s + typed + u"' is not a time of day: type hours and minutes, as 22:30."_s);
        s.WriteString(o.section, o.key, at.toString(u"HH:mm"_s));
        return true;
    }
    case K::Integer:
    case K::Decimal: {
        bool ok = false;
        // The C locale first, so "8.5" is taken everywhere; then the system locale, so "8,5" works
        // where the comma is the decimal sign.
        double value = QLocale::c().toDouble(text, &ok);
        if (!ok) value = QLocale::system().toDouble(text, &ok);
        // Infinity and NaN are refused; an Integer must have no fraction, so "3.0" is stored as 3
        // but "3.5" is refused.
        if (!ok || !std::isfinite(value) || (o.kind == K::Integer && value != std::trunc(value)))
            return refuse(u"'"_s + typed + (o.kind == K::Integer ? u"' is not a valid integer value."_s
                                                                  : u"' is not a valid floating point value."_s));
        // The range is inclusive: Minimum Markup takes 0 and 199 but refuses 200.
        if (value < o.min || value > o.max)
            return refuse(o.caption + u" takes "_s + QString::number(o.min) + u" to "_s +
                          QString::number(o.max) + u'.');
        if (o.kind == K::Integer)
            s.WriteInteger(o.section, o.key, int(value));
        else
            s.WriteFloat(o.section, o.key, value);
        return true;
    }
    }
    // Reached only for a kind outside the enum's listed values.
    return false;
}

void SetupLogic::Insert() {
    Dataset& users = m_data.User_db;
    // A new row starts with Rights 1, and the view is asked to focus the grid for typing.
    users.Append();
    users.SetValue(u"Rights"_s, 1);
    m_view.focusGrid = true;
}

void SetupLogic::Save() {
    Dataset& users = m_data.User_db;
    // Nothing is stored unless a row is being edited; the message follows because a new row has no
    // password yet.
    if (!users.Editing()) return;
    users.Post();
    users.Refresh();
    m_prompts.Message(u"Set the password!"_s);
}

void SetupLogic::DeleteUser() {
    Dataset& users = m_data.User_db;
    // An empty or closed users table does nothing; the user is asked before any row is deleted.
    if (!users.Active() || users.IsEmpty()) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Delete User "_s + users.Text(u"UserName"_s) + u'?'))
        return;
    users.Delete();
}

void SetupLogic::UserClicked() {
    const Dataset& users = m_data.User_db;
    if (!users.Active() || users.IsEmpty()) return;
    // A stored password cannot be read back: the fields start empty.
    m_view.password1.clear();
    m_view.password2.clear();
}

void SetupLogic::SetPassword() {
    // The two fields are compared before any row is touched, and the view is asked to focus the
    // password.
    if (m_view.password1 != m_view.password2) {
        m_prompts.Message(u"Passwords don't match"_s);
        m_view.focusPassword = true;
        return;
    }
    Dataset& users = m_data.User_db;
    if (!users.Active() || users.IsEmpty()) return;
    // Pending edits to the row are stored first, so their errors show before the password is
    // written.
    if (users.Editing()) users.Post(); // the row as typed first
    // The field width is passed so the stored form fits the Password column.
    const QString hashed = StoredPassword(m_view.password1, users.FieldWidth(u"Password"_s));
    users.Edit();
    users.SetValue(u"Password"_s, hashed);
    // On a database error the edit is cancelled and the error rethrown, so the row is not left
    // holding an unstored hash and the typed fields stay filled.
    try {
        users.Post();
    } catch (const DatabaseError&) {
        if (users.Editing()) users.Cancel(); // the user row shows the password that is stored
        throw;
    }
    m_view.password1.clear();
    m_view.password2.clear();
    m_prompts.Message(u"Password set!"_s);
}

void SetupLogic::SaveHeading() {
    saveLocalFile(u"client.txt"_s, m_view.heading);
}

void SetupLogic::SaveFooter() {
    saveLocalFile(u"footer.txt"_s, m_view.footer);
}

void SetupLogic::saveLocalFile(const QString& name, const QString& text) {
    // QSaveFile replaces the file only on commit; a failure at open, write or commit leaves the
    // old file and shows the error.
    QSaveFile f(localFile(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        m_prompts.Message(u"Cannot write "_s + localFile(name) + u": "_s + f.errorString());
}

void SetupLogic::TestKickDrawer() {
    KickDrawer(*m_data.Settings); // a port that cannot be opened throws and is shown
}

void SetupLogic::BackupNow() {
    // The backup settings are read again on each call, so a folder or time just changed is used at
    // once.
    DailyBackup backup(m_data.Connection, BackupSettings::Read(*m_data.Settings));
    // A busy result is not recorded, but its message is still shown.
    const BackupResult made = backup.Make();
    if (!made.busy) RecordBackupResult(*m_data.Settings, made);
    m_prompts.Message(made.message);
}

void SetupLogic::CheckLastBackup() {
    DailyBackup backup(m_data.Connection, BackupSettings::Read(*m_data.Settings));
    // The first entry of Good() is the one restore-checked.
    const std::vector<BackupFile> good = backup.Good();
    if (good.empty()) {
        m_prompts.Message(u"There is no good backup in the backup folder to check."_s);
        return;
    }
    m_prompts.Message(backup.RestoreCheck(good.front().path).message);
}

// The sample sale has one test item of 10.0, paid in cash by the logged-in user today.
void SetupLogic::TestReceipt(const DriverPages& driverPages) {
    const SettingsFile& s = *m_data.Settings;
    SaleDoc sale;
    const QDir dir(m_data.ProgramDir);
    sale.client = TextFileLines(dir.filePath(u"client.txt"_s));
    sale.footer = TextFileLines(dir.filePath(u"footer.txt"_s));
    sale.logo.load(dir.filePath(u"logo.bmp"_s));
    sale.clientName = u"Test Receipt"_s;
    sale.invBy = m_data.LoggedInUser;
    sale.invDate = DateToInt(QDate::currentDate());
    sale.invoiceType = u"Cash"_s;
    sale.lines.push_back({u"Test item"_s, {}, {}, {}, 10.0, 1.0, 0.0});
    // Tendered equals the total, so the sample shows no change due.
    sale.total = sale.invTotal = sale.invoiceTotal = sale.firstTender = sale.ammTendered = 10.0;
    const QString comport = s.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s);
    const bool serialDrawer =
        s.ReadString(u"ComportSection"_s, u"Printer"_s, u"0"_s) == u"Serial Drawer";
    // Through a driver the drawer opens only when the drawer setting is "Serial Drawer"; the
    // receipt is then rendered as a narrow receipt or an A4 invoice.
    if (comport == u"Driver Receipt" || comport == u"Driver A4") {
        if (serialDrawer) KickDrawer(s);
        if (comport == u"Driver Receipt")
            driverPages(u"Test Receipt"_s,
                        [sale](PageWriter& page) { PrintNarrowReceipt(sale, page); });
        else
            driverPages(u"Test Receipt"_s,
                        [sale, layout = A4Layout::FromSettings(s)](PageWriter& page) {
                            // The layout is read from the settings when the test runs and captured
                            // with the sale by value.
                            PrintA4Invoice(sale, layout, page);
                        });
        return;
    }
    // For a port the drawer is always kicked. A Comport starting with COM prints serially; any
    // other value, "0" included, goes the LPT way.
    KickDrawer(s); // the drawer opens before the receipt prints, as after a sale
    if (comport.startsWith(u"COM"_s))
        PrintReceiptCom(s, sale);
    else
        PrintReceiptLpt(s, sale);
}

// Cancelling the dialog returns an empty path and false; a chosen path goes through Change, so the
// readability check still applies.
bool SetupLogic::ChooseFile(const Option& o) {
    FileDialogOptions d;
    d.title = o.caption;
    d.filter = u"Certificates (PEM)|*.pem;*.crt|All Files|*.*"_s;
    d.initialName = Value(o);
    d.confirmOverwrite = false;
    const QString path = m_prompts.OpenFileName(d);
    return !path.isEmpty() && Change(o, path);
}

void SetupLogic::TestConnection() {
    // The line first; when head office answers, the database link over it.
    if (TestHqConnection(*m_data.Settings, m_prompts) > 0) m_prompts.Message(DescribeHqLink(*m_data.Settings));
}

void SetupLogic::ImportUsers() {
    // A failed import returns early and leaves the grid as it is.
    if (!ImportUsersFromHq(m_data, m_prompts)) return;
    // The grid shows the users as they are now, on the logged-in user.
    Dataset& users = m_data.User_db;
    if (users.Active()) {
        users.Refresh();
        users.Locate(u"UserName"_s, m_data.LoggedInUser);
    }
}

void SetupLogic::Close() {
    // A last number the user changed is stored, and only if it is still the
    // number shown: a number moved on by a till meanwhile is never put back.
    // A number that is none is refused and the stored one stays.
    Dataset& global = m_data.GlobalTable;
    // With no global row there is nothing to store, and the numbers are skipped.
    if (global.Active() && !global.IsEmpty()) {
        struct Number {
            QString column, caption, typed, shown;
        };
        const Number numbers[] = {
            {u"InvNo"_s, u"Last Inv No"_s, m_view.lastInvNo.trimmed(), m_shownInvNo},
            {u"PurchaseInvNo"_s, u"Last Purchase Inv No"_s, m_view.lastPurchaseInvNo.trimmed(),
             m_shownPurchaseInvNo}};
        for (const Number& n : numbers) {
            // A number whose text matches what Open showed, spaces aside, was not changed and is
            // not written.
            if (n.typed == n.shown.trimmed()) continue;
            bool ok = false;
            const qlonglong value = n.typed.toLongLong(&ok);
            // Text such as "abc", "-1" or "3000000000" is refused for that number alone; the other
            // one is still handled.
            if (!ok || value < 0 || value > std::numeric_limits<int>::max()) {
                m_prompts.Message(u"The "_s + n.caption +
                                  u" must be a whole number of 0 or more; "_s + n.shown +
                                  u" stays."_s);
                continue;
            }
            bool shownOk = false;
            const qlonglong shown = n.shown.toLongLong(&shownOk);
            // The update applies only while the column still holds the shown value, and <=>
            // matches NULL too, so a shown value that was not a number binds as NULL. For example,
            // shown 100, a till moves it to 101, typed 150: no row changes.
            const int stored = Statement(m_data.Connection, u"update global_db set "_s + n.column +
                                                                u" = ? where Nr = ? and "_s +
                                                                n.column + u" <=> ?"_s)
                                   .Bind(value)
                                   .Bind(global.Value(u"Nr"_s))
                                   .Bind(shownOk ? QVariant(shown) : QVariant())
                                   .Execute(true);
            // No row changed means the stored number moved on; it is read back to say what it is
            // now.
            if (stored == 0) {
                const QString now =
                    Statement(m_data.Connection,
                              u"select "_s + n.column + u" from global_db where Nr = ?"_s)
                        .Bind(global.Value(u"Nr"_s))
                        .Value<QString>({});
                m_prompts.Message(u"The "_s + n.caption + u" was moved on to "_s + now +
                                  u" at another workstation while Setup was open; "_s + n.typed +
                                  u" was not stored."_s);
            }
        }
        // The dataset is reread so it shows what is stored after both updates.
        global.Refresh();
    }
    // A user row being typed is stored by the move, or its error shown.
    Dataset& users = m_data.User_db;
    // Moving back to the opening row stores a row still being typed, or shows its error.
    if (users.Active() && !m_openedOn.isEmpty()) users.Locate(u"UserName"_s, m_openedOn);
}

} // namespace zelko
