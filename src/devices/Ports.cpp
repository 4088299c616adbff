/*
 * Turns a settings port name into a device text through PortDevice. OpenPort then picks one of
 * four Port kinds from the form of that text: a CUPS queue, host:port over TCP, a serial device,
 * or any other device file. Each kind opens in its constructor and throws PortError with a message
 * naming the port and the device. Write either sends all the bytes or throws.
 */
#include "devices/Ports.h"

#include "core/SettingsFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>
#include <cups/cups.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Upper bound for each wait on a serial write, a TCP connect, a TCP write and a TCP disconnect.
constexpr int kTimeoutMs = 5000;

QString describe(const QString& portName, const QString& device) {
    // For example, "COM3 (/dev/ttyUSB0)". When the name already is the device, only the name is
    // used.
    return portName == device ? portName : portName + u" ("_s + device + u')';
}

class SerialPort : public Port {
public:
    SerialPort(const QString& portName, const QString& device) : m_name(describe(portName, device)) {
        m_port.setPortName(device);
        // The line settings are applied after the port is opened.
        if (!m_port.open(QIODevice::WriteOnly))
            throw PortError(u"Cannot open "_s + m_name + u": "_s + m_port.errorString());
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        // Devices without modem lines (USB adapters, pseudo-terminals) refuse
        // these; the printer does not need them.
        m_port.setDataTerminalReady(false);
        m_port.setRequestToSend(false);
        // Clears any error left by a refused DTR or RTS setting, so a later error message reports
        // the failure that actually happened.
        m_port.clearError();
    }
    ~SerialPort() override { Close(); }
    void Write(const QByteArray& bytes) override {
        // Throws on a short write, or when queued bytes do not drain within kTimeoutMs.
        if (m_port.write(bytes) != bytes.size() ||
            (m_port.bytesToWrite() > 0 && !m_port.waitForBytesWritten(kTimeoutMs)))
            throw PortError(u"Cannot write to "_s + m_name + u": "_s + m_port.errorString());
    }
    void Close() override {
        if (m_port.isOpen()) {
            m_port.flush();
            m_port.close();
        }
    }

private:
    QString m_name;
    QSerialPort m_port;
};

class DevicePort : public Port {
public:
    DevicePort(const QString& portName, const QString& device)
        : m_name(describe(portName, device)), m_file(device) {
        // Append and Unbuffered, with a flush after each write, hand the bytes straight to the
        // device node.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw PortError(u"Cannot open "_s + m_name + u": "_s + m_file.errorString());
    }
    void Write(const QByteArray& bytes) override {
        if (m_file.write(bytes) != bytes.size() || !m_file.flush())
            throw PortError(u"Cannot write to "_s + m_name + u": "_s + m_file.errorString());
    }
    void Close() override { m_file.close(); }

private:
    QString m_name;
    QFile m_file;
};

class NetworkPort : public Port {
public:
    NetworkPort(const QString& portName, const QString& host, quint16 port, const QString& device)
        : m_name(describe(portName, device)) {
        m_socket.connectToHost(host, port);
        if (!m_socket.waitForConnected(kTimeoutMs))
            throw PortError(u"Cannot open "_s + m_name + u": "_s + m_socket.errorString());
    }
    ~NetworkPort() override { Close(); }
    void Write(const QByteArray& bytes) override {
        if (m_socket.write(bytes) != bytes.size())
            throw PortError(u"Cannot write to "_s + m_name + u": "_s + m_socket.errorString());
        // Waits until the socket's write buffer is empty. Each wait may take up to kTimeoutMs.
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(kTimeoutMs))
                throw PortError(u"Cannot write to "_s + m_name + u": "_s + m_socket.errorString());
    }
    void Close() override {
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            m_socket.disconnectFromHost();
            // Waits only when disconnectFromHost did not finish at once, because bytes were still
            // pending.
            if (m_socket.state() != QAbstractSocket::UnconnectedState) m_socket.waitForDisconnected(kTimeoutMs);
        }
    }

private:
    QString m_name;
    QTcpSocket m_socket;
};

// A CUPS print queue ("cups:<queue>"): the bytes go as one raw job, so a
// receipt printer shared through CUPS takes them as they stand.
class CupsPort : public Port {
public:
    CupsPort(const QString& portName, const QString& device)
        : m_name(describe(portName, device)), m_queue(device.mid(5).toUtf8()) {}
    void Write(const QByteArray& bytes) override {
        const int job =
            cupsCreateJob(CUPS_HTTP_DEFAULT, m_queue.constData(), "ZelkoPOS", 0, nullptr);
        // cupsCreateJob returns 0 when it cannot create the job.
        if (job == 0) fail();
        // A raw document is passed to the printer without filtering, and the final 1 marks it as
        // the job's last document.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_queue.constData(), job, "receipt",
                              CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) !=
                HTTP_STATUS_CONTINUE) {
            // On a failed start or write, the document is closed and the job is cancelled before
            // the error is thrown.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.constData(), job, 0);
            fail();
        }
        // IPP statuses above IPP_STATUS_OK_CONFLICTING are errors.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData()) > IPP_STATUS_OK_CONFLICTING)
            fail();
    }
    void Close() override {}

private:
    [[noreturn]] void fail() {
        throw PortError(u"Cannot print on "_s + m_name + u": "_s +
                        QString::fromUtf8(cupsLastErrorString()));
    }
    QString m_name;
    QByteArray m_queue;
};

} // namespace

QString PortDevice(const SettingsFile& settings, const QString& portName) {
    // The name is trimmed and upper-cased, so " com3" finds the COM3 mapping. A [PortDevices]
    // mapping takes precedence over the numbered default.
    const QString name = portName.trimmed().toUpper();
    const QString mapped = settings.ReadString(u"PortDevices"_s, name, QString()).trimmed();
    if (!mapped.isEmpty()) return mapped;
    static const QRegularExpression numbered(uR"(^(COM|LPT)(\d+)$)"_s);
    const auto m = numbered.match(name);
    // Only COM and LPT names stand for devices: "0" (not set) or a printer
    // driver's name never becomes a file in the working directory.
    if (!m.hasMatch() || m.captured(2).toInt() < 1) return {};
    // Numbers count from 1 while devices count from 0. For example, LPT1 gives /dev/lp0 and COM12
    // gives /dev/ttyS11.
    const int index = m.captured(2).toInt() - 1;
    return (m.captured(1) == u"COM" ? u"/dev/ttyS"_s : u"/dev/lp"_s) + QString::number(index);
}

std::unique_ptr<Port> OpenPort(const SettingsFile& settings, const QString& portName) {
    const QString device = PortDevice(settings, portName);
    if (device.isEmpty())
        throw PortError(u"No receipt printer or drawer port is set up for \""_s + portName +
                        u"\" (Setup, Receipt Options)."_s);
    if (device.startsWith(u"cups:"_s)) return std::make_unique<CupsPort>(portName, device);
    static const QRegularExpression network(uR"(^([^/:]+):(\d{1,5})$)"_s);
    if (const auto m = network.match(device); m.hasMatch())
        return std::make_unique<NetworkPort>(portName, m.captured(1), quint16(m.captured(2).toUInt()), device);
    // For example, /dev/ttyUSB0 opens as a serial port, while /dev/usb/lp0 falls through to a
    // plain device file.
    if (device.contains(u"/tty"_s) || device.contains(u"/pts/"_s))
        return std::make_unique<SerialPort>(portName, device);
    return std::make_unique<DevicePort>(portName, device);
}

} // namespace zelko
