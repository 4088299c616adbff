/*
 * Turns a stored cash-up record into a printable slip, and handles counting the cash by notes and
 * coins. SlipOf copies the current cashup_db record into a CashUpSlip: the per-tender real and
 * counted totals, the drawer moves and the stored count, with money held in cents. PrintCashUpSlip
 * then lays that slip out on a PageWriter. A cash count starts as typed numbers per denomination
 * and is stored by StoredCashCount as "cents:number" pairs. CashCountLines and CashCountTotal read
 * it back through one shared parser, and Denominations supplies the notes and coins that the typed
 * counts line up with by index.
 */
#include "cashup/CashUpSlip.h"

#include "cashup/CashUpLogic.h"
#include "core/Dataset.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "print/PageWriter.h"

using namespace Qt::StringLiterals;

namespace zelko {

CashUpSlip SlipOf(const Dataset& cashUp, const QString& otherCaption, bool blind) {
    CashUpSlip slip;
    slip.user = cashUp.Text(u"User"_s);
    slip.timeStamp = cashUp.Text(u"TimeStamp"_s);
    slip.date = cashUp.Integer(u"Date"_s);
    slip.sales = cashUp.Integer(u"TotalInvoices"_s);
    slip.otherCaption = otherCaption;
    slip.blind = blind;
    // The four tenders, in Tender's order. ColumnPart builds the column names, so index t here is
    // the same tender as index t of real and counted.
    for (int t = 0; t < 4; ++t) {
        const QString part = CashUpLogic::ColumnPart(CashUpLogic::Tender(t));
        slip.real[t] = Cents(cashUp.Number(u"Real"_s + part + u"Total"_s));
        slip.counted[t] = Cents(cashUp.Number(u"Count"_s + part + u"Total"_s));
    }
    slip.floatTotal = Cents(cashUp.Number(u"FloatTotal"_s));
    slip.paidIn = Cents(cashUp.Number(u"PaidInTotal"_s));
    slip.paidOut = Cents(cashUp.Number(u"PaidOutTotal"_s));
    slip.cashCount = CashCountLines(cashUp.Text(u"CashCount"_s));
    return slip;
}

void PrintCashUpSlip(const CashUpSlip& s, PageWriter& page) {
    // Amounts stay in whole cents and are turned back into money only for printing.
    auto money = [](qint64 cents) { return FormatMoney(double(cents) / 100.0); };
    page.SetMargins(0.5, 0.5);
    page.SetFont(u"Arial"_s, 14, true);
    page.Print(u"Cash Up"_s);
    page.NewLine();
    page.SetFont(u"Arial"_s, 10);
    page.PrintLeft(u"User: "_s + s.user, 0.5);
    page.NewLine();
    page.PrintLeft(u"Date: "_s + IntToDateText(s.date), 0.5);
    page.NewLine();
    if (!s.timeStamp.isEmpty()) {
        page.PrintLeft(u"Accepted: "_s + s.timeStamp, 0.5);
        page.NewLine();
    }
    page.PrintLeft(u"Sales: "_s + QString::number(s.sales), 0.5);
    page.NewLine();
    page.NewLine();
    page.ClearTabs();
    // A blind slip has two columns: Tender at 0.5 and Counted at 2.1. Otherwise Tender, Real,
    // Counted and Difference sit at 0.5, 2.1, 3.5 and 4.9.
    page.SetTab(0.5, 1.6, PageAlign::Left, true);
    if (!s.blind) page.SetTab(2.1, 1.4, PageAlign::Right, true);
    page.SetTab(s.blind ? 2.1 : 3.5, 1.4, PageAlign::Right, true);
    if (!s.blind) page.SetTab(4.9, 1.4, PageAlign::Right, true);
    page.PrintTab(u"Tender"_s, true);
    if (!s.blind) page.PrintTab(u"Real"_s, true);
    page.PrintTab(u"Counted"_s, true);
    if (!s.blind) page.PrintTab(u"Difference"_s, true);
    page.NewLine();
    const QString tenders[] = {u"Cash"_s, u"Credit Card"_s, u"Cheques"_s, s.otherCaption};
    // Takings by tender; the differences against what the drawer should
    // hold, the cash with the float, paid in and paid out.
    qint64 real = 0, counted = 0, difference = 0;
    for (int t = 0; t < 4; ++t) {
        // Only cash is measured against the drawer's expected cash from ExpectedCashCents; every
        // other tender is measured against its own system total.
        const qint64 expected =
            t == 0 ? ExpectedCashCents(s.real[0], s.floatTotal, s.paidIn, s.paidOut) : s.real[t];
        page.PrintTab(tenders[t]);
        if (!s.blind) page.PrintTab(money(s.real[t]));
        page.PrintTab(money(s.counted[t]));
        if (!s.blind) page.PrintTab(money(expected - s.counted[t]));
        page.NewLine();
        // The Total row adds up the Real and Counted columns as printed, but its difference adds
        // up the per-row differences. For cash, that difference therefore carries the float and
        // the paid in and out, which the Real column leaves out.
        real += s.real[t];
        counted += s.counted[t];
        difference += expected - s.counted[t];
    }
    page.PrintTab(u"Total"_s, true);
    if (!s.blind) page.PrintTab(money(real), true);
    page.PrintTab(money(counted), true);
    if (!s.blind) page.PrintTab(money(difference), true);
    page.NewLine();
    // The drawer's money that is no sale, and the cash it should hold.
    if (s.floatTotal != 0 || s.paidIn != 0 || s.paidOut != 0) {
        page.NewLine();
        const std::pair<QString, qint64> moves[] = {
            {u"Float"_s, s.floatTotal}, {u"Paid in"_s, s.paidIn}, {u"Paid out"_s, s.paidOut}};
        for (const auto& [caption, cents] : moves) {
            page.PrintLeft(caption + u": "_s + money(cents), 0.5);
            page.NewLine();
        }
        if (!s.blind) {
            page.PrintLeft(u"Expected cash: "_s +
                               money(ExpectedCashCents(s.real[0], s.floatTotal, s.paidIn, s.paidOut)),
                           0.5);
            page.NewLine();
        }
    }
    // A cash-up with no stored count prints no count section.
    if (!s.cashCount.isEmpty()) {
        page.NewLine();
        page.PrintLeft(u"Cash counted"_s, 0.5);
        page.NewLine();
        for (const QString& line : s.cashCount) {
            page.PrintLeft(line, 0.7);
            page.NewLine();
        }
    }
}

namespace {
// The default denominations in rand, largest first. Used when the setting is unset or yields no
// usable amount.
const QString kRand = u"200,100,50,20,10,5,2,1,0.5,0.2,0.1"_s;

std::vector<Denomination> parseDenominations(const QString& text) {
    std::vector<Denomination> out;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const std::optional<qint64> cents = ParseCents(item);
        // An item ParseCents can't read, or one that is zero or negative, is dropped on its own
        // instead of spoiling the whole list.
        if (!cents || *cents <= 0) continue;
        out.push_back({*cents, DenominationLabel(*cents)});
    }
    return out;
}
} // namespace

QString DenominationLabel(qint64 cents) {
    // Whole rands of a rand or more print as R plus the rand (20000 gives "R200"). Amounts under a
    // rand print as cents (50 gives "50c"). Anything else prints as money (250 goes through
    // FormatMoney as 2.5).
    return cents >= 100 && cents % 100 == 0 ? u"R"_s + QString::number(cents / 100)
           : cents < 100                    ? QString::number(cents) + u'c'
                                            : FormatMoney(double(cents) / 100.0);
}

QString StoredCashCount(const std::vector<Denomination>& denominations, const QStringList& counts) {
    QStringList parts;
    for (std::size_t i = 0; i < denominations.size(); ++i)
        if (const qint64 n = counts.value(qsizetype(i)).trimmed().toLongLong(); n > 0)
            parts.append(QString::number(denominations[i].cents) + u':' + QString::number(n));
    return parts.join(u',');
}

namespace {
// Calls f with the cents and the number from each comma-separated "cents:number" part. A part
// where either side is not a whole number, such as one with no colon, is skipped silently.
template <typename F> void eachCounted(const QString& stored, F f) {
    for (const QString& part : stored.split(u',', Qt::SkipEmptyParts)) {
        bool okCents = false, okCount = false;
        const qint64 cents = part.section(u':', 0, 0).toLongLong(&okCents);
        const qint64 n = part.section(u':', 1, 1).toLongLong(&okCount);
        if (okCents && okCount) f(cents, n);
    }
}
} // namespace

QStringList CashCountLines(const QString& stored) {
    QStringList lines;
    eachCounted(stored, [&](qint64 cents, qint64 n) {
        lines.append(DenominationLabel(cents) + u" x "_s + QString::number(n) + u" = "_s +
                     FormatMoney(double(cents * n) / 100.0));
    });
    return lines;
}

qint64 CashCountTotal(const QString& stored) {
    qint64 total = 0;
    // For example, "20000:3,50:4" totals 60000 + 200 = 60200 cents.
    eachCounted(stored, [&](qint64 cents, qint64 n) { total += cents * n; });
    return total;
}

std::vector<Denomination> Denominations(const SettingsFile& settings) {
    std::vector<Denomination> out = parseDenominations(settings.ReadString(u"CashUp"_s, u"Denominations"_s, kRand));
    // A setting that yields no usable denomination falls back to the default set, so the list
    // returned is never empty.
    return out.empty() ? parseDenominations(kRand) : out;
}

std::optional<qint64> CountTotal(const std::vector<Denomination>& denominations, const QStringList& counts,
                                 QString* error) {
    qint64 total = 0;
    for (std::size_t i = 0; i < denominations.size(); ++i) {
        const QString typed = counts.value(qsizetype(i)).trimmed();
        if (typed.isEmpty()) continue;
        bool ok = false;
        const qint64 n = typed.toLongLong(&ok);
        // The first bad entry stops the whole count. It names its denomination in *error (when
        // error is given), and no total is returned. Each typed number is also capped at a
        // million. For example, R200, R100 and R50 with "2", "" and "5" give 40000 + 25000 = 65000
        // cents.
        if (!ok || n < 0 || n > 1000000) {
            if (error)
                *error = u"The number of "_s + denominations[i].label + u" must be a whole number of 0 or more, not '"_s +
                         typed + u"'."_s;
            return std::nullopt;
        }
        total += n * denominations[i].cents;
    }
    return total;
}

} // namespace zelko
