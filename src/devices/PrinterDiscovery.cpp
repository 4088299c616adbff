/*
 * FindPrinters lists candidate receipt-printer devices under devRoot in a fixed order. It covers
 * USB serial, built-in serial (only when devRoot is "/dev"), USB printer, parallel, and, if asked,
 * CUPS queues. Each device is listed once. MapFoundPrinter then gives a found device a COM or LPT
 * name, reusing an existing [PortDevices] entry or writing a new one.
 */
#include "devices/PrinterDiscovery.h"

#include "core/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>
#include <cups/cups.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
void add(std::vector<FoundPrinter>& out, FoundPrinter::Kind kind, const QString& device,
         const QString& what) {
    // The first entry for a device wins, so a device is labelled by the earliest scan that finds
    // it.
    for (const FoundPrinter& f : out)
        if (f.device == device) return;
    out.push_back({kind, device, device + u" ("_s + what + u')'});
}

void glob(std::vector<FoundPrinter>& out, const QString& dir, const QString& pattern,
          FoundPrinter::Kind kind, const QString& what) {
    const QDir d(dir);
    // QDir::System is needed because device nodes are not regular files. Entries are sorted by
    // name.
    for (const QFileInfo& f :
         d.entryInfoList({pattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        add(out, kind, f.absoluteFilePath(), what);
}
} // namespace

std::vector<FoundPrinter> FindPrinters(const QString& devRoot, bool askCups) {
    std::vector<FoundPrinter> out;
    using K = FoundPrinter::Kind;
    glob(out, devRoot, u"ttyUSB*"_s, K::Serial, u"USB serial"_s);
    glob(out, devRoot, u"ttyACM*"_s, K::Serial, u"USB serial"_s);
    // Built-in serial ports with a port behind them (every machine has
    // /dev/ttyS0…31 whether or not there is a UART).
    if (devRoot == u"/dev")
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
            if (port.portName().startsWith(u"ttyS"_s))
                add(out, K::Serial, port.systemLocation(), u"serial port"_s);
    glob(out, devRoot + u"/usb"_s, u"lp*"_s, K::UsbPrinter, u"USB printer"_s);
    // "lp" followed by a digit, such as lp0.
    glob(out, devRoot, u"lp[0-9]*"_s, K::Parallel, u"parallel printer"_s);
    if (askCups) {
        cups_dest_t* dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < n; ++i)
            if (!dests[i].instance)
                add(out, K::Cups, u"cups:"_s + QString::fromUtf8(dests[i].name), u"CUPS printer"_s);
        cupsFreeDests(n, dests);
    }
    return out;
}

QString MapFoundPrinter(SettingsFile& settings, const FoundPrinter& printer,
                        const QStringList& inUse) {
    // Serial devices take COM1 to COM20; every other kind takes LPT1 to LPT4.
    const QString family = printer.Serial() ? u"COM"_s : u"LPT"_s;
    const int count = printer.Serial() ? 20 : 4;
    for (int i = 1; i <= count; ++i) {
        const QString name = family + QString::number(i);
        // First pass: a name already mapped to this exact device is returned unchanged.
        if (settings.ReadString(u"PortDevices"_s, name, QString()).trimmed() == printer.device)
            return name;
    }
    for (int i = 1; i <= count; ++i) {
        const QString name = family + QString::number(i);
        // Second pass: the first name that is neither in inUse nor already mapped is written to
        // [PortDevices].
        if (inUse.contains(name) ||
            !settings.ReadString(u"PortDevices"_s, name, QString()).trimmed().isEmpty())
            continue;
        settings.WriteString(u"PortDevices"_s, name, printer.device);
        return name;
    }
    // Empty when every name in the family is taken.
    return {};
}

} // namespace zelko
