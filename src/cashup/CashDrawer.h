#pragma once
// The drawer's money that is no sale, and the shift's figures.
//
// A cashier records the opening float and money paid in or out during the
// shift (cashmove_db: kind, amount, reason, user, date and time); each is
// stored first, then the drawer opens and a one-line slip prints on the
// receipt printer. "No Sale" opens the drawer and records that it did. The
// next cash-up of that user counts them and stamps them (CUSet) with the
// sales it counts.
//
// ShiftFigures are one user's uncounted sales, lay-buy money and drawer
// movements as a cash-up would count them; the X report prints them
// mid-shift and changes nothing, the Z report is the same figures as a
// cash-up accepted them (kept with the cash-up, printed again from the
// cash-up list).

#include "core/Helpers.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zelko {

class DbConnection;
class PageWriter;
class Prompts;
class SettingsFile;
class TDataForm2;

enum class CashMoveKind { Float, PaidIn, PaidOut, NoSale };
// The stored kind ("Float", "PaidIn", "PaidOut", "NoSale") and the caption.
QString StoredText(CashMoveKind kind);
QString Caption(CashMoveKind kind);

// The drawer and the receipt printer's driver pages.
class DrawerWindows {
public:
    virtual ~DrawerWindows() = default;
    virtual void OpenDrawer() = 0;
    virtual void PrintPages(const QString& title,
                            const std::function<void(PageWriter&)>& render) = 0;
};

// The receipt printer's text (pos/Receipts) with these windows' driver pages.
void PrintOnReceiptPrinter(const SettingsFile& settings, DrawerWindows& windows,
                           const QString& title, const QStringList& lines);

struct ShiftFigures {
    int sales = 0;
    qint64 salesTotal = 0;  // cents, closed sales
    qint64 tenders[4] = {}; // cash, credit card, cheques, other: sales and lay-buy money
    int refundLines = 0;
    qint64 refunds = 0; // the negative lines, less their discount (below 0)
    qint64 discounts = 0;
    int deposits = 0, payments = 0, layBuyRefunds = 0;
    qint64 depositTotal = 0, paymentTotal = 0,
           layBuyRefundTotal = 0; // lay-buy money by description
    int paidIns = 0, paidOuts = 0, noSales = 0;
    qint64 floatTotal = 0, paidIn = 0, paidOut = 0;

    // The cash that should be in the drawer.
    qint64 ExpectedCash() const { return ExpectedCashCents(tenders[0], floatTotal, paidIn, paidOut); }
    // The VAT in the sales at `percent` (Setup's "Vat %").
    qint64 Vat(double percent) const;
};

// Adds what sales of one tender `type` (their InvoiceType) brought in to
// cash, credit card, cheques and other: `total`, `premium` and `tendered`
// their InvTotal, Premium and AmmTendered summed, in cents. A split tender
// ("Double" and two letters) counts its parts: C cash less the change, R
// card, H cheque, O other. otherCode is the other tender's sale code.
void AddTenders(const QString& type, qint64 total, qint64 premium, qint64 tendered, const QString& otherCode,
                qint64 (&tenders)[4]);

// One user's uncounted figures (CUSet null), read in the caller's snapshot:
// four grouped statements, whatever the number of sales. otherCode is the
// other tender's sale code (Settings/OtherDescr).
ShiftFigures ReadShiftFigures(DbConnection& connection, const QString& user,
                              const QString& otherCode);

struct ShiftReportHead {
    QString title; // "X REPORT" / "Z REPORT"
    QString user, printedAt, otherCaption;
    int cashUpNr = 0;   // a Z report's cash-up
    QStringList client; // client.txt
    double vatPercent = 14; // Setup's "Vat %"
    // A Z report's counted totals (cents) and count by notes and coins.
    bool counted = false;
    qint64 count[4] = {};
    QStringList cashCount;
};
// The report's lines, 34 characters wide.
QStringList ShiftReportLines(const ShiftReportHead& head, const ShiftFigures& figures);

class CashDrawer {
public:
    CashDrawer(TDataForm2& data, Prompts& prompts, DrawerWindows& windows);

    // Records a float, paid-in or paid-out of the logged-in user, then opens
    // the drawer and prints its slip. The amount must be more than 0.00 and
    // at most 99 999.99; a paid-in or paid-out needs a reason. True when
    // stored; a refusal is shown.
    bool Record(CashMoveKind kind, const QString& amountText, const QString& reason);
    // The movement the last Record stored (0: none), also when the drawer
    // or the printer failed after it.
    qlonglong LastStored() const { return m_lastStored; }
    // "No Sale": recorded, then the drawer opens.
    void NoSale();
    // "X Report" for a user: the shift so far, changing nothing.
    void XReport(const QString& user);

private:
    qlonglong store(CashMoveKind kind, qint64 cents, const QString& reason);
    TDataForm2& m_data;
    Prompts& m_prompts;
    DrawerWindows& m_windows;
    qlonglong m_lastStored = 0;
};

// The one-line slip of a movement.
QString MovementSlipLine(CashMoveKind kind, qint64 cents, const QString& reason,
                         const QString& user, const QString& when);

} // namespace zelko
