/*
 * Records a cashier's drawer movements in cashmove_db and builds the shift figures and report text
 * that the X and Z reports print. Record checks the amount, the reason and a repeated float, then
 * stores the row; only after that does it open the drawer and print a one-line slip.
 * ReadShiftFigures adds up one user's uncounted sales, lay-buy money, line discounts and refunds,
 * and drawer movements with four grouped statements. ShiftReportLines lays those figures out in
 * 34-character rows. XReport reads them inside one transaction and prints them without changing
 * anything.
 */
#include "cashup/CashDrawer.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "devices/Ports.h"
#include "pos/Receipts.h"
#include "print/PageWriter.h"

#include <QDateTime>
#include <QDir>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The largest amount Record accepts, in cents.
constexpr qint64 kMostCents = 9999999; // 99 999.99
// The width of every report row; row() pads each caption so that caption and value fill it.
constexpr int kWidth = 34;

QString money(qint64 cents) {
    return FormatMoney(double(cents) / 100.0);
}
// Truncates or pads the caption to leave one space and the value at the right edge: an 8-character
// value gets a 25-character caption field, so 25 + 1 + 8 = 34.
QString row(const QString& caption, const QString& value) {
    return caption.leftJustified(kWidth - value.size() - 1, u' ', true) + u' ' + value;
}
// The amount followed by the count in brackets, as in the money text then " (3)".
QString counted(int n, qint64 cents) {
    return money(cents) + u" ("_s + QString::number(n) + u')';
}
} // namespace

// The value written to cashmove_db's Kind column; ReadShiftFigures matches it back through
// CodeKey.
QString StoredText(CashMoveKind kind) {
    switch (kind) {
    case CashMoveKind::Float:
        return u"Float"_s;
    case CashMoveKind::PaidIn:
        return u"PaidIn"_s;
    case CashMoveKind::PaidOut:
        return u"PaidOut"_s;
    case CashMoveKind::NoSale:
        return u"NoSale"_s;
    }
    // Reached only for a value outside the enum.
    return {};
}

// The text shown on slips and in messages; it is also upper-cased for the slip and lower-cased for
// refusals.
QString Caption(CashMoveKind kind) {
    switch (kind) {
    case CashMoveKind::Float:
        return u"Float"_s;
    case CashMoveKind::PaidIn:
        return u"Paid in"_s;
    case CashMoveKind::PaidOut:
        return u"Paid out"_s;
    case CashMoveKind::NoSale:
        return u"No sale"_s;
    }
    return {};
}

// Adapts the callback form of PrintOnReceiptPrinter, so that driver pages go to
// windows.PrintPages.
void PrintOnReceiptPrinter(const SettingsFile& settings, DrawerWindows& windows,
                           const QString& title, const QStringList& lines) {
    PrintOnReceiptPrinter(
        settings,
        [&windows](const QString& t, const std::function<void(PageWriter&)>& render) {
            windows.PrintPages(t, render);
        },
        title, lines);
}

// salesTotal already includes VAT, so the VAT share is total × p / (100 + p), rounded to a cent:
// 11400 cents at 14% gives 11400 × 14 / 114 = 1400.
qint64 ShiftFigures::Vat(double percent) const {
    return std::llround(double(salesTotal) * percent / (100.0 + percent));
}

void AddTenders(const QString& type, qint64 total, qint64 premium, qint64 tendered, const QString& otherCode,
                qint64 (&tenders)[4]) {
    // A sale's tender is its InvoiceType as the server compares it.
    const QString saleCodes[] = {u"Cash"_s, u"CreditCard"_s, u"Cheques"_s, otherCode};
    // A plain tender adds its whole total to the slot whose code matches.
    for (int t = 0; t < 4; ++t)
        if (CodeKey(type) == CodeKey(saleCodes[t])) tenders[t] += total;
    // Only split tenders go on; their letters are at index 6 and 7, right after "Double".
    if (!type.startsWith(u"Double"_s)) return;
    // A type too short for a letter gets QChar(), which matches no case below.
    const QChar first = type.size() > 6 ? type.at(6) : QChar(), second = type.size() > 7 ? type.at(7) : QChar();
    // For "DoubleCR" with total 10000 and premium 3000, cash gets 7000 here and card gets the 3000
    // premium below. The first part takes total less premium for cash but tendered for card or
    // cheque.
    if (first == u'C') tenders[0] += total - premium;
    if (first == u'R') tenders[1] += tendered;
    if (first == u'H') tenders[2] += tendered;
    if (second == u'R') tenders[1] += premium;
    if (second == u'H') tenders[2] += premium;
    if (second == u'O') tenders[3] += premium;
}

// Each statement is grouped, so the loops run once per type or kind, not once per sale.
ShiftFigures ReadShiftFigures(DbConnection& connection, const QString& user,
                              const QString& otherCode) {
    ShiftFigures f;
    for (const Row& r :
         Statement(connection,
                   u"select InvoiceType, count(*), sum(InvTotal), sum(Premium), sum(AmmTendered) "
                   "from invoice_db where InvBy = ? and CUSet is null and InvClose = 'Close' "
                   "group by InvoiceType"_s)
             .Bind(user)
             .Rows()) {
        const QString type = r.Text(0);
        const qint64 total = Cents(r.Number(2)), premium = Cents(r.Number(3)),
                     tendered = Cents(r.Number(4));
        f.sales += r.Int(1);
        f.salesTotal += total;
        AddTenders(type, total, premium, tendered, otherCode, f.tenders);
    }
    // Lay-buy money: deposits and payments, by tender and by description.
    const QString paymentCodes[] = {u"Cash"_s, u"CreditCard"_s, u"Cheque"_s, u"Other"_s};
    // Lay-buy payments match their own four codes but add into the same tender slots as sales.
    for (const Row& r :
         Statement(connection, u"select PaymentType, Description, count(*), sum(Ammount) "
                               "from trans_db where PaymentBy = ? and CUSet is null "
                               "group by PaymentType, Description"_s)
             .Bind(user)
             .Rows()) {
        const qint64 amount = Cents(r.Number(3));
        for (int t = 0; t < 4; ++t)
            if (CodeKey(r.Text(0)) == CodeKey(paymentCodes[t])) f.tenders[t] += amount;
        // Rows whose description is neither "deposit" nor "refund" all count as payments.
        if (CodeKey(r.Text(1)) == u"deposit") {
            f.deposits += r.Int(2);
            f.depositTotal += amount;
        } else if (CodeKey(r.Text(1)) == u"refund") { // a cancelled lay-buy's, below 0
            f.layBuyRefunds += r.Int(2);
            f.layBuyRefundTotal += amount;
        } else {
            f.payments += r.Int(2);
            f.paymentTotal += amount;
        }
    }
    // The lines: each line's discount and each refund (a negative line) in
    // cents, added up by the server.
    if (const std::optional<Row> r =
            Statement(connection,
                      u"select sum(round(l.Price * l.Qty * ifnull(l.Discount, 0) / 100, 2)), "
                      "sum(l.Price * l.Qty < 0), "
                      "sum(if(l.Price * l.Qty < 0, round(l.Price * l.Qty - l.Price * l.Qty * "
                      "ifnull(l.Discount, 0) / 100, 2), 0)) "
                      "from invoice_db i join invoiceitem_db l on l.LinkId = i.Nr "
                      "where i.InvBy = ? and i.CUSet is null and i.InvClose = 'Close'"_s)
                .Bind(user)
                .First()) {
        // The fields stay 0 when the statement returns no row.
        f.discounts = Cents(r->Number(0));
        // Summing the comparison counts the negative lines.
        f.refundLines = r->Int(1);
        f.refunds = Cents(r->Number(2));
    }
    // Kinds are compared by CodeKey against lower-case names. A float adds only its amount, and a
    // no-sale adds only its count, since it is stored with amount 0.
    for (const Row& r :
         Statement(connection, u"select Kind, count(*), sum(Amount) from cashmove_db "
                               "where `User` = ? and CUSet is null group by Kind"_s)
             .Bind(user)
             .Rows()) {
        const QString kind = CodeKey(r.Text(0));
        const qint64 amount = Cents(r.Number(2));
        if (kind == u"float") f.floatTotal += amount;
        if (kind == u"paidin") {
            f.paidIns += r.Int(1);
            f.paidIn += amount;
        }
        if (kind == u"paidout") {
            f.paidOuts += r.Int(1);
            f.paidOut += amount;
        }
        if (kind == u"nosale") f.noSales += r.Int(1);
    }
    return f;
}

// Client lines come first, followed by a blank line only when there are any. The cash-up number
// appears only when it is non-zero, as on a Z report.
QStringList ShiftReportLines(const ShiftReportHead& h, const ShiftFigures& f) {
    const QString dash(kWidth, u'-');
    QStringList out = h.client;
    if (!out.isEmpty()) out << QString();
    out << h.title;
    if (h.cashUpNr) out << u"Cash Up No: "_s + QString::number(h.cashUpNr);
    out << u"User: "_s + h.user << u"Printed: "_s + h.printedAt << dash;
    out << row(u"Sales"_s, QString::number(f.sales)) << row(u"Sales total"_s, money(f.salesTotal))
        << row(u"VAT "_s + QString::number(h.vatPercent) + u'%', money(f.Vat(h.vatPercent))) << row(u"Refunds"_s, counted(f.refundLines, f.refunds))
        << row(u"Discounts given"_s, money(f.discounts)) << dash;
    const QString tenders[] = {u"Cash"_s, u"Credit Card"_s, u"Cheques"_s, h.otherCaption};
    out << u"Tenders"_s;
    for (int t = 0; t < 4; ++t)
        out << row(u"  "_s + tenders[t], money(f.tenders[t]));
    out << dash << row(u"Lay-buy deposits"_s, counted(f.deposits, f.depositTotal))
        << row(u"Lay-buy payments"_s, counted(f.payments, f.paymentTotal))
        << row(u"Lay-buy refunds"_s, counted(f.layBuyRefunds, f.layBuyRefundTotal)) << dash
        << row(u"Float"_s, money(f.floatTotal)) << row(u"Paid in"_s, counted(f.paidIns, f.paidIn))
        << row(u"Paid out"_s, counted(f.paidOuts, f.paidOut))
        << row(u"Expected cash"_s, money(f.ExpectedCash()))
        << row(u"Drawer opened, no sale"_s, QString::number(f.noSales));
    // Counted cash is checked against ExpectedCash, which includes the float and the money paid in
    // and out; the other tenders are checked against their takings. A difference row is added only
    // on a mismatch, as expected minus counted: 500.00 expected and 495.00 counted gives 5.00.
    if (h.counted) {
        out << dash << u"Counted"_s;
        const qint64 expected[] = {f.ExpectedCash(), f.tenders[1], f.tenders[2], f.tenders[3]};
        for (int t = 0; t < 4; ++t) {
            out << row(u"  "_s + tenders[t], money(h.count[t]));
            if (h.count[t] != expected[t])
                out << row(u"    Difference"_s, money(expected[t] - h.count[t]));
        }
        for (const QString& line : h.cashCount)
            out << u"  "_s + line;
    }
    out << dash;
    return out;
}

// The caption is upper-cased, and the reason is left out when empty: for example "PAID OUT", the
// amount, the reason, the user and the time, joined by spaces.
QString MovementSlipLine(CashMoveKind kind, qint64 cents, const QString& reason,
                         const QString& user, const QString& when) {
    QStringList parts{Caption(kind).toUpper(), money(cents)};
    if (!reason.isEmpty()) parts << reason;
    parts << user << when;
    return parts.join(u' ');
}

CashDrawer::CashDrawer(TDataForm2& data, Prompts& prompts, DrawerWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

// Inserts one row with the date as DateToInt and the time as text, and returns the new row's key
// for LastStored.
qlonglong CashDrawer::store(CashMoveKind kind, qint64 cents, const QString& reason) {
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = false;
    const int branch =
        m_data.Settings->ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s).trimmed().toInt(&ok);
    Statement insert(m_data.Connection,
                     u"insert into cashmove_db (Kind, Amount, Reason, `User`, `Date`, `Time`, "
                     "BranchNo) values (?, ?, ?, ?, ?, ?, ?)"_s);
    insert.Bind(StoredText(kind))
        .Bind(double(cents) / 100.0)
        .Bind(reason.isEmpty() ? QVariant() : QVariant(reason))
        .Bind(m_data.LoggedInUser)
        .Bind(DateToInt(now.date()))
        .Bind(now.time().toString(u"HH:mm:ss"_s))
        .Bind(ok ? branch : 0)
        .Execute();
    return insert.LastInsertId().toLongLong();
}

bool CashDrawer::Record(CashMoveKind kind, const QString& amountText, const QString& reasonText) {
    // Cleared first, so any refusal below leaves LastStored at 0.
    m_lastStored = 0;
    if (m_data.LoggedInUser.isEmpty()) {
        m_prompts.Message(u"Log in first!"_s);
        return false;
    }
    const std::optional<qint64> cents = ParseCents(amountText);
    // Rejects text that does not parse, zero or negative amounts, and anything above kMostCents.
    if (!cents || *cents <= 0 || *cents > kMostCents) {
        m_prompts.Message(u"The "_s + Caption(kind).toLower() +
                          u" must be an amount more than 0.00 and at most 99 999.99, not '"_s +
                          amountText.trimmed() + u"'."_s);
        return false;
    }
    // Whitespace is collapsed before the 60-character limit is checked.
    const QString reason = reasonText.simplified();
    if (kind != CashMoveKind::Float && reason.isEmpty()) {
        m_prompts.Message(u"Give the reason for the "_s + Caption(kind).toLower() + u'.');
        return false;
    }
    if (reason.size() > 60) {
        m_prompts.Message(u"The reason can be at most 60 characters."_s);
        return false;
    }
    // Sums this user's uncounted floats; when any exist, the cashier must confirm before another
    // is stored.
    if (kind == CashMoveKind::Float) {
        // A second float in one shift is most likely the first typed again.
        const qint64 recorded =
            Cents(Statement(m_data.Connection, u"select sum(Amount) from cashmove_db where "
                                               "`User` = ? and CUSet is null and Kind = ?"_s)
                      .Bind(m_data.LoggedInUser)
                      .Bind(StoredText(kind))
                      .Value<double>(0.0));
        if (recorded != 0 && !m_prompts.YesNo(u"A float of "_s + money(recorded) +
                                              u" is already recorded for this shift. Record "_s +
                                              money(*cents) + u" more?"_s))
            return false;
    }
    // Stored before the drawer and printer act, so LastStored holds the row even if either of them
    // fails.
    m_lastStored = store(kind, *cents, reason);
    // Stored: only now the drawer opens and the slip prints.
    const QString when = QDateTime::currentDateTime().toString(ShortDateFormat() + u" HH:mm"_s);
    m_windows.OpenDrawer();
    PrintOnReceiptPrinter(*m_data.Settings, m_windows, Caption(kind),
                          {MovementSlipLine(kind, *cents, reason, m_data.LoggedInUser, when)});
    return true;
}

// No amount, no reason and no slip: the row only counts the opening.
void CashDrawer::NoSale() {
    if (m_data.LoggedInUser.isEmpty()) {
        m_prompts.Message(u"Log in first!"_s);
        return;
    }
    store(CashMoveKind::NoSale, 0, QString());
    m_windows.OpenDrawer();
}

void CashDrawer::XReport(const QString& user) {
    // A refused right ends here, before anything is read.
    if (Refused(m_prompts, Command::ShiftReports, m_data.Rights())) return;
    ShiftFigures figures;
    {
        // All four statements read the same moment; Commit ends a transaction that only read.
        Transaction snapshot(m_data.Connection); // one moment's figures
        figures = ReadShiftFigures(
            m_data.Connection, user,
            m_data.Settings->ReadString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s));
        snapshot.Commit();
    }
    ShiftReportHead head;
    head.title = u"X REPORT"_s;
    head.user = user;
    head.printedAt =
        QDateTime::currentDateTime().toString(ShortDateFormat() + u' ' + LongTimeFormat());
    // The same OtherDescr setting serves as the other tender's sale code above and as its caption
    // here.
    head.otherCaption = m_data.Settings->ReadString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s);
    head.client = TextFileLines(QDir(m_data.ProgramDir).filePath(u"client.txt"_s));
    // 14 when Settings has no Vat value.
    head.vatPercent = m_data.Settings->ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    PrintOnReceiptPrinter(*m_data.Settings, m_windows, u"X Report"_s,
                          ShiftReportLines(head, figures));
}

} // namespace zelko
