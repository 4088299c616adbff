// The printers found on this machine: devices under a folder standing in for
// /dev, the queues of a real (private) CUPS server, the port name mapped to
// a device chosen, and raw jobs on a CUPS queue.

#include "devices/PrinterDiscovery.h"

#include "core/SettingsFile.h"
#include "devices/Ports.h"
#include "support/CupsServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// One CupsServer serves the whole suite. It is made once in SetUpTestSuite, with a Receipt80 queue
// added only if it started. Each test has its own temporary directory and settings file.
class PrinterDiscoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cups = new test::CupsServer;
        if (cups->ok()) cups->AddQueue(u"Receipt80"_s);
    }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }
    // Creates an empty file, together with any missing folders, under the temporary directory.
    void touch(const QString& name) {
        QDir(tmp.path()).mkpath(QFileInfo(tmp.filePath(name)).path());
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    static test::CupsServer* cups;
    QTemporaryDir tmp;
    SettingsFile settings{tmp.filePath(u"zelkopos.ini"_s)};
};
test::CupsServer* PrinterDiscoveryTest::cups = nullptr;

// ttyUSB and ttyACM devices count as USB serial, usb/lp as a USB printer and lp1 as parallel,
// followed by the CUPS queues. ttyS0 and lpX are not offered, and the exact order of the list is
// checked.
TEST_F(PrinterDiscoveryTest, TheDevicesAndQueuesOfThisMachineAreFound) {
    ASSERT_TRUE(cups->ok()) << "cupsd (package cups-daemon) is needed";
    const QString dev = tmp.filePath(u"dev"_s);
    for (const char* name :
         {"dev/ttyUSB0", "dev/ttyACM1", "dev/usb/lp0", "dev/lp1", "dev/ttyS0", "dev/lpX"})
        touch(QString::fromLatin1(name));
    QStringList choices;
    for (const FoundPrinter& f : FindPrinters(dev))
        choices << f.choice;
    EXPECT_EQ(choices,
              (QStringList{dev + u"/ttyUSB0 (USB serial)"_s, dev + u"/ttyACM1 (USB serial)"_s,
                           dev + u"/usb/lp0 (USB printer)"_s, dev + u"/lp1 (parallel printer)"_s,
                           u"cups:Receipt80 (CUPS printer)"_s}));
}

// The device takes a COM name that is neither mapped to another device nor in the given list, and
// its mapping is written. Choosing the device again returns the same name.
TEST_F(PrinterDiscoveryTest, AFoundDeviceGetsAPortNameThatIsFreeOrAlreadyItsOwn) {
    const FoundPrinter usbSerial{FoundPrinter::Kind::Serial, u"/dev/ttyUSB0"_s, {}};
    const FoundPrinter queue{FoundPrinter::Kind::Cups, u"cups:Receipt80"_s, {}};
    settings.WriteString(u"PortDevices"_s, u"COM1"_s, u"/dev/ttyUSB7"_s);
    // COM1 is mapped to another device and COM2 is the drawer's: COM3.
    EXPECT_EQ(MapFoundPrinter(settings, usbSerial, {u"COM2"_s}), u"COM3"_s);
    EXPECT_EQ(settings.ReadString(u"PortDevices"_s, u"COM3"_s, {}), u"/dev/ttyUSB0"_s);
    EXPECT_EQ(MapFoundPrinter(settings, usbSerial, {}), u"COM3"_s); // chosen again: the same name
    // The queue gets LPT1 even though COM2 is free. Once LPT2 to LPT4 are also taken, a USB
    // printer gets no name and an empty string.
    EXPECT_EQ(MapFoundPrinter(settings, queue, {}), u"LPT1"_s);
    for (int i = 2; i <= 4; ++i)
        settings.WriteString(u"PortDevices"_s, u"LPT"_s + QString::number(i), u"x"_s);
    EXPECT_EQ(
        MapFoundPrinter(settings, {FoundPrinter::Kind::UsbPrinter, u"/dev/usb/lp3"_s, {}}, {}),
        QString());
}

// The whole write must arrive as exactly one new job with its bytes unchanged. A queue that does
// not exist fails on open or write with 'Cannot print on' followed by the port and its target.
TEST_F(PrinterDiscoveryTest, ACupsQueueTakesTheBytesAsOneRawJob) {
    ASSERT_TRUE(cups->ok()) << "cupsd (package cups-daemon) is needed";
    settings.WriteString(u"PortDevices"_s, u"LPT2"_s, u"cups:Receipt80"_s);
    const QByteArray bytes("RECEIPT\r\n\x1bp\x00\x19\xfa", 14);
    const qsizetype before = cups->Jobs().size();
    auto port = OpenPort(settings, u"LPT2"_s);
    port->Write(bytes);
    port->Close();
    const QList<QByteArray> jobs = cups->Jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.last(), bytes);

    settings.WriteString(u"PortDevices"_s, u"LPT3"_s, u"cups:NoSuchQueue"_s);
    try {
        OpenPort(settings, u"LPT3"_s)->Write(bytes);
        ADD_FAILURE() << "a missing queue was written";
    } catch (const PortError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Cannot print on LPT3 (cups:NoSuchQueue): "_s))
            << e.message().toStdString();
    }
}

} // namespace
