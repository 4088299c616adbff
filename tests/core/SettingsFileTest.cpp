/*
 * Checks the ini-style settings file: defaults for missing files and keys, case-insensitive names,
 * parsing of flags and numbers, and writes that reach disk at once while keeping comments and
 * other entries. It also checks where the file lives, its permissions, and the error when it
 * cannot be written. The fixture gives each test its own temporary directory, writes raw text with
 * write and reads the bytes back with contents.
 */
#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void write(const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray contents() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    // Initialised after dir, in declaration order, so the path lies inside the temporary
    // directory.
    QString path = dir.filePath(u"zelkopos.ini"_s);
};

TEST_F(SettingsFileTest, MissingFileAndKeysGiveDefaults) {
    const SettingsFile s(path);
    EXPECT_EQ(s.ReadString(u"Login"_s, u"DataBase"_s, u"zelko"_s), u"zelko"_s);
    EXPECT_EQ(s.ReadInteger(u"Settings"_s, u"A4InvLineCount"_s, 27), 27);
    EXPECT_DOUBLE_EQ(s.ReadFloat(u"Settings"_s, u"Vat"_s, 14), 14);
    EXPECT_TRUE(s.ReadBool(u"Settings"_s, u"Barcodetype"_s, true));
    EXPECT_FALSE(QFileInfo::exists(path)); // reading creates nothing
}

TEST_F(SettingsFileTest, SectionAndKeyNamesIgnoreCase) {
    write("[LOGIN]\nusername=anna\n\n[Settings]\nVat=15\n");
    const SettingsFile s(path);
    EXPECT_EQ(s.ReadString(u"Login"_s, u"UserName"_s, QString()), u"anna"_s);
    EXPECT_EQ(s.ReadString(u"login"_s, u"USERNAME"_s, QString()), u"anna"_s);

    // s was created before this write and still reads the new value. Because 'sername=' matches
    // both spellings, a count of one shows the entry was replaced, not added.
    SettingsFile w(path);
    w.WriteString(u"Login"_s, u"Username"_s, u"bob"_s); // reaches the same entry
    EXPECT_EQ(s.ReadString(u"LOGIN"_s, u"username"_s, QString()), u"bob"_s);
    EXPECT_EQ(contents().count("sername="), 1);
    EXPECT_DOUBLE_EQ(s.ReadFloat(u"Settings"_s, u"Vat"_s, 14), 15);
}

// -1, True, 1 and 7 read as set, and 0 and False as clear. 'yes', an empty value and a missing key
// give the default. WriteBool stores -1 and 0.
TEST_F(SettingsFileTest, FlagReadings) {
    write("[S]\nset=-1\nclear=0\ntrue=True\nfalse=False\none=1\nseven=7\njunk=yes\nempty=\n");
    const SettingsFile s(path);
    struct Case {
        QString key;
        bool def, expected;
    };
    const Case cases[] = {{u"set"_s, false, true},  {u"clear"_s, true, false},
                          {u"true"_s, false, true}, {u"false"_s, true, false},
                          {u"one"_s, false, true},  {u"seven"_s, false, true},
                          {u"junk"_s, true, true},  {u"junk"_s, false, false},
                          {u"empty"_s, true, true}, {u"missing"_s, true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(s.ReadBool(u"S"_s, c.key, c.def), c.expected) << c.key.toStdString();

    SettingsFile w(path);
    w.WriteBool(u"S"_s, u"written"_s, true);
    w.WriteBool(u"S"_s, u"cleared"_s, false);
    EXPECT_EQ(s.ReadString(u"S"_s, u"written"_s, QString()), u"-1"_s);
    EXPECT_EQ(s.ReadString(u"S"_s, u"cleared"_s, QString()), u"0"_s);
}

// Integers must be whole, so 27.5 gives the default. A comma is taken as the decimal point in
// 8,25, and the spaces around 12 are ignored.
TEST_F(SettingsFileTest, UnparsableNumbersGiveTheDefault) {
    write("[Settings]\nVat=fourteen\nA4InvLineCount=27.5\nA4InvBottomStart=8,25\nMinimumMarkup= 12 "
          "\n");
    const SettingsFile s(path);
    EXPECT_DOUBLE_EQ(s.ReadFloat(u"Settings"_s, u"Vat"_s, 14), 14);
    EXPECT_EQ(s.ReadInteger(u"Settings"_s, u"A4InvLineCount"_s, 27), 27);
    EXPECT_DOUBLE_EQ(s.ReadFloat(u"Settings"_s, u"A4InvBottomStart"_s, 8.5), 8.25);
    EXPECT_EQ(s.ReadInteger(u"Settings"_s, u"MinimumMarkup"_s, 0), 12);
}

// The leading comment line stays. A new key goes after the last entry of its existing section, and
// an existing key keeps its own spelling, Comport rather than comport. A new section is written
// with its keys in write order.
TEST_F(SettingsFileTest, WritesGoToTheFileAtOnceAndKeepOtherEntries) {
    write("; shop notes\n[Login]\nIp=10.0.0.5\n[ComportSection]\nComport=COM1\n");
    SettingsFile s(path);
    s.WriteString(u"login"_s, u"UserName"_s, u"till1"_s);
    s.WriteInteger(u"Settings"_s, u"FooterFontSize"_s, 12);
    s.WriteFloat(u"Settings"_s, u"Vat"_s, 15.5);
    s.WriteString(u"ComportSection"_s, u"comport"_s, u"LPT1"_s);
    const QByteArray text = contents();
    EXPECT_TRUE(text.startsWith("; shop notes\n[Login]\nIp=10.0.0.5\nUserName=till1\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("Comport=LPT1\n"));
    EXPECT_TRUE(text.contains("[Settings]\nFooterFontSize=12\nVat=15.5\n"));
    // a second object on the same file sees every write at once
    const SettingsFile other(path);
    EXPECT_EQ(other.ReadInteger(u"Settings"_s, u"FooterFontSize"_s, 10), 12);
    EXPECT_DOUBLE_EQ(other.ReadFloat(u"Settings"_s, u"Vat"_s, 14), 15.5);
    // values that would break the format are kept on one line
    s.WriteString(u"EMailSetup"_s, u"smtpserver"_s, u"a\nb=c"_s);
    // The line break becomes a space, while the '=' inside the value stays and reads back.
    EXPECT_EQ(other.ReadString(u"EMailSetup"_s, u"smtpserver"_s, QString()), u"a b=c"_s);
}

// The name is the program's base name plus .ini, with .exe dropped. When the program's directory
// is missing or cannot be written, the path falls under XDG_CONFIG_HOME/ZelkoPOS.
TEST_F(SettingsFileTest, PathBesideTheProgramOrInTheUserConfig) {
    EXPECT_EQ(SettingsFile::PathForProgram(dir.filePath(u"zelkopos"_s)),
              dir.filePath(u"zelkopos.ini"_s));
    EXPECT_EQ(SettingsFile::PathForProgram(dir.filePath(u"pos.exe"_s)), dir.filePath(u"pos.ini"_s));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString fallback = config.path() + u"/ZelkoPOS/zelkopos.ini"_s;
    // A program directory that cannot be written. A directory that is not
    // there counts for every user, root included (root writes through a
    // read-only mode, so that case is asserted only for other users).
    EXPECT_EQ(SettingsFile::PathForProgram(dir.filePath(u"gone/zelkopos"_s)), fallback);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(dir.path()).isWritable()) {
        EXPECT_EQ(SettingsFile::PathForProgram(dir.filePath(u"zelkopos"_s)), fallback);
    }
    // Write permission is given back so the temporary directory can be removed, and the variable
    // is cleared for later tests.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_CONFIG_HOME");
}

// Every write sets mode 0600 again, not only the write that creates the file.
TEST_F(SettingsFileTest, TheFileIsKeptReadableByItsOwnerOnly) {
    SettingsFile s(path);
    s.WriteString(u"Login"_s, u"Password"_s, u"wxyz"_s);
    auto mode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(), 0600);
    ::chmod(QFile::encodeName(path).constData(), 0644); // as an older version left it
    s.WriteString(u"Login"_s, u"Ip"_s, u"10.0.0.2"_s);
    EXPECT_EQ(mode(), 0600);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsNamedInTheError) {
    // A directory at the file's path makes the write fail. The message must start with that path,
    // then ': ' and a reason.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    SettingsFile s(path);
    try {
        s.WriteString(u"Login"_s, u"Ip"_s, u"10.0.0.2"_s);
        FAIL() << "the write was not refused";
    } catch (const SettingsError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Cannot write the settings file "_s + path + u": "_s))
            << e.message().toStdString();
    }
}

} // namespace
