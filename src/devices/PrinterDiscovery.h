#pragma once
// The receipt printers and drawers this machine actually has: serial ports
// with a device behind them (built-in, USB adapters /dev/ttyUSB*, USB
// modems /dev/ttyACM*), USB and parallel printer devices (/dev/usb/lp*,
// /dev/lp*) and the print queues of the CUPS server (CUPS_SERVER, or the
// system's). Setup offers them beside the port names; choosing one maps a
// port name to it in [PortDevices], so the port names keep their meaning.

#include <QString>
#include <vector>

namespace zelko {

class SettingsFile;

struct FoundPrinter {
    enum class Kind { Serial, UsbPrinter, Parallel, Cups };
    Kind kind;
    QString device; // "/dev/ttyUSB0", "/dev/usb/lp0", "cups:Receipt80"
    QString choice; // as Setup lists it: "/dev/ttyUSB0 (USB serial)"
    bool Serial() const { return kind == Kind::Serial; }
};

// Looks under devRoot ("/dev"; tests pass a folder of their own) and asks
// the CUPS server, which is not waited for when it is not there.
std::vector<FoundPrinter> FindPrinters(const QString& devRoot = QStringLiteral("/dev"),
                                       bool askCups = true);

// The port name a found device is reached by: the name already mapped to it,
// else the first COM (serial) or LPT (the others) name that is neither
// mapped nor one of `inUse`; writes the mapping. Empty when all are taken.
QString MapFoundPrinter(SettingsFile& settings, const FoundPrinter& printer,
                        const QStringList& inUse);

} // namespace zelko
