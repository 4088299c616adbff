#pragma once
// The ports a shop names in its settings (COM1…COM20, LPT1…LPT4) and the
// devices behind them. Each name maps to a device through the settings
// section [PortDevices] (COM3=/dev/ttyUSB0, LPT1=/dev/usb/lp0,
// COM1=192.168.1.50:9100, LPT2=cups:Receipt80); unmapped names use
// /dev/ttyS<n-1> and /dev/lp<n-1>.
// A port is opened for one job, written and closed.

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

namespace zelko {

class SettingsFile;

// A port or device that cannot be opened or written; the text names both.
class PortError : public std::runtime_error {
public:
    explicit PortError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class Port {
public:
    virtual ~Port() = default;
    // Writes and waits until the bytes have left; throws PortError.
    virtual void Write(const QByteArray& bytes) = 0;
    virtual void Close() = 0;
};

// The device a port name stands for ("COM3" -> "/dev/ttyS2" unless mapped);
// empty for a name that is neither COM<n> nor LPT<n> nor mapped.
QString PortDevice(const SettingsFile& settings, const QString& portName);

// Opens a port: serial devices at 9600 baud, 8 data bits, no parity, 1 stop
// bit, no flow control, DTR and RTS off; host:port as a raw TCP printer;
// cups:<queue> as a raw job on that CUPS queue; anything else as a device
// file. Throws PortError.
std::unique_ptr<Port> OpenPort(const SettingsFile& settings, const QString& portName);

} // namespace zelko
