// Ports: names to devices, serial output through a pseudo-terminal, device
// files, raw network printers, and the messages when a port cannot be opened.

#include "core/SettingsFile.h"
#include "devices/Ports.h"
#include "support/Pty.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <termios.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test gets a temporary directory with a settings file in it, whose PortDevices section maps
// port names to devices.
class PortsTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    SettingsFile settings{tmp.filePath(u"zelkopos.ini"_s)};
};

// COMn maps to /dev/ttyS(n-1) and LPTn to /dev/lp(n-1). An entry under PortDevices wins, and it is
// found even though its key was written in lower case. 0, COM0 and Driver A4 give no device.
TEST_F(PortsTest, NamesMapToDevicesUnlessTheSettingsSayOtherwise) {
    settings.WriteString(u"PortDevices"_s, u"com3"_s, u"/dev/ttyUSB0"_s);
    const std::pair<QString, QString> cases[] = {
        {u"COM1"_s, u"/dev/ttyS0"_s},  {u"COM20"_s, u"/dev/ttyS19"_s}, {u"LPT1"_s, u"/dev/lp0"_s},
        {u"LPT4"_s, u"/dev/lp3"_s},    {u"COM3"_s, u"/dev/ttyUSB0"_s}, {u"0"_s, QString()},
        {u"Driver A4"_s, QString()},   {u"COM0"_s, QString()},
    };
    for (const auto& [name, device] : cases)
        EXPECT_EQ(PortDevice(settings, name), device) << name.toStdString();
}

TEST_F(PortsTest, SerialPortsRunAt9600EightNoneOneWithoutFlowControl) {
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    settings.WriteString(u"PortDevices"_s, u"COM3"_s, pty.device());
    auto port = OpenPort(settings, u"COM3"_s);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    // The explicit length keeps the zero byte and the bytes after it, which constructing from a C
    // string alone would cut off.
    const QByteArray bytes("\x1b\x70\x00\x19\xfa" "abc\r\n", 10);
    port->Write(bytes);
    // The port is closed before reading, so every byte must have reached the terminal by then.
    port->Close();
    EXPECT_EQ(pty.read(), bytes);
}

TEST_F(PortsTest, DeviceFilesAndNetworkPrintersTakeTheBytesAsWritten) {
    const QString lp = tmp.filePath(u"lp0"_s);
    settings.WriteString(u"PortDevices"_s, u"LPT1"_s, lp);
    // The file is opened twice, and its final contents show that the second open appends instead
    // of truncating.
    for (const char* text : {"one\r\n", "two\r\n"}) {
        auto port = OpenPort(settings, u"LPT1"_s);
        port->Write(text);
        port->Close();
    }
    QFile f(lp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\r\ntwo\r\n"));

    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    // A host:port value sends the bytes to a TCP printer. The server reads until all 9 bytes of
    // 'receipt\r\n' have arrived or 2 seconds pass without data.
    settings.WriteString(u"PortDevices"_s, u"COM5"_s, u"127.0.0.1:"_s + QString::number(printer.serverPort()));
    auto port = OpenPort(settings, u"COM5"_s);
    port->Write("receipt\r\n");
    port->Close();
    ASSERT_TRUE(printer.waitForNewConnection(2000));
    QTcpSocket* peer = printer.nextPendingConnection();
    QByteArray got;
    while (got.size() < 9 && peer->waitForReadyRead(2000)) got += peer->readAll();
    EXPECT_EQ(got, QByteArray("receipt\r\n"));
}

// The message starts with the port name and its device in parentheses, then a reason. A name with
// no device gets its own message, and opening it must not create a file called 0 in the working
// directory.
TEST_F(PortsTest, APortThatCannotBeOpenedIsNamedWithItsDevice) {
    settings.WriteString(u"PortDevices"_s, u"COM9"_s, u"/dev/ttyZZ9"_s);
    settings.WriteString(u"PortDevices"_s, u"LPT2"_s, tmp.filePath(u"missing/lp1"_s));
    const std::pair<QString, QString> cases[] = {
        {u"COM9"_s, u"Cannot open COM9 (/dev/ttyZZ9): "_s},
        {u"LPT2"_s, u"Cannot open LPT2 ("_s + tmp.filePath(u"missing/lp1"_s) + u"): "_s},
        {u"0"_s, u"No receipt printer or drawer port is set up for \"0\""_s},
    };
    for (const auto& [name, message] : cases) {
        try {
            OpenPort(settings, name);
            ADD_FAILURE() << name.toStdString() << " opened";
        } catch (const PortError& e) {
            EXPECT_TRUE(e.message().startsWith(message)) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(u"0"_s)); // no stray file in the working directory
}

} // namespace
