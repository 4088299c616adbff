#pragma once
// What a sale prints: the raw receipt text for receipt printers, the narrow
// receipt and the A4 invoice / quotation page through a PageWriter, and the
// cash drawer. SaleDoc is the sale as read once from the database and the
// till, so every output is a plain function of it.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zelko {

class PageWriter;
class SettingsFile;
class TDataForm2;

struct SaleDoc {
    struct Line {
        QString description, lmStockNo, comment, modelNo;
        double price = 0, qty = 0, discount = 0;
    };
    struct Payment {
        QString description;
        int date = 0;
        double amount = 0;
        int nr = 0;
    };
    int nr = 0, invNo = 0, branchNo = 0, invDate = 0;
    // A sale closed while the server was away: its id on the till, until
    // the server numbers it.
    QString offlineId;
    // "<branch> / <number>", or the provisional "Offline <workstation>-<n>".
    QString NumberText() const;
    QString clientName, clientVatNo, clientAdr1, clientAdr2, clientAdr3, clientPCode, clientTelW,
        clientTelC, invBy, invoiceType;
    double invTotal = 0, ammTendered = 0, premium = 0;
    bool cashDebtor = true;
    std::vector<Line> lines;
    double total = 0; // the lines' amounts less discount, not rounded per line
    std::vector<Payment> payments; // lay-buy payments (InvoiceType "LayBuy")
    double paidOnLayBuy = 0;     // what came in (a cancelled lay-buy's refund apart)
    bool cancelledLayBuy = false; // "LaybX": refunded less the fee
    double refundedOnLayBuy = 0;
    // From the till.
    double firstTender = 0, secondTender = 0, invoiceTotal = 0;
    QString printKind, quoteMode;
    // From the program directory.
    QStringList client, footer;
    QImage logo; // null when logo.bmp is missing or unreadable
};

// Reads the current invoice of InvoiceTable with its lines, totals and
// lay-buy payments, and client.txt, footer.txt and logo.bmp.
SaleDoc ReadSale(TDataForm2& data);

// The raw receipt: CR LF line ends, Latin-1 text; the paper feed at the end
// is 3 empty lines on a serial printer and 6 on a parallel one.
QByteArray RawReceipt(const SaleDoc& sale, bool parallel);
// The narrow receipt through the printer driver.
void PrintNarrowReceipt(const SaleDoc& sale, PageWriter& page);
// Any text as the receipt printer takes it (the same line ends, Latin-1 and
// paper feed as a receipt), and as the narrow receipt through the driver.
QByteArray RawText(QStringList lines, bool parallel);
void PrintNarrowText(const QStringList& lines, PageWriter& page);

struct A4Layout {
    QString invoiceItems = QStringLiteral("Standard"); // or "Comment Cat"
    QString commentTitle = QStringLiteral("Comment");
    double vat = 14;
    int lineCount = 27;
    double bottomStart = 8.5;
    int footerFontSize = 10;
    static A4Layout FromSettings(const SettingsFile& settings);
};
// The A4 invoice, debtor invoice, lay-buy statement or quotation page(s).
void PrintA4Invoice(const SaleDoc& sale, const A4Layout& layout, PageWriter& page);

// Drawer commands.
inline const QByteArray kEpsonKick = QByteArray("\x1b\x70\x00\x19\xfa", 5);
inline const QByteArray kSerialDrawerKick = QByteArray("\x07", 1);

// Opens the cash drawer as ComportSection says; throws PortError when the
// port or device cannot be opened or written.
void KickDrawer(const SettingsFile& settings);
// The raw receipt to the receipt printer named by ComportSection/Comport.
// Pages through the printer driver (the output choice, a preview, the printer).
using DriverPages =
    std::function<void(const QString& title, const std::function<void(PageWriter&)>& render)>;
// Text for the receipt printer: to its port when Setup names one (the same
// bytes and paper feed as a receipt), else through the printer driver as a
// narrow receipt. Throws PortError when the port cannot be written.
void PrintOnReceiptPrinter(const SettingsFile& settings, const DriverPages& driver,
                           const QString& title, const QStringList& lines);
// Bytes to the receipt printer's port (ComportSection/Comport).
void SendToReceiptPort(const SettingsFile& settings, const QByteArray& bytes);
void PrintReceiptCom(const SettingsFile& settings, const SaleDoc& sale);
void PrintReceiptLpt(const SettingsFile& settings, const SaleDoc& sale);

} // namespace zelko
