/*
 * Reads the invoice and cash-up lists from the database, turns them into banded reports, and
 * builds the shorts-and-overs CSV lines. ReadInvoiceList and ReadCashupList each run one select
 * and return plain structs holding per-line amounts and list totals. InvoiceListReport and
 * CashupListReport turn those structs into LinesReport columns, cells and a total row, and the
 * Render functions print every page of that report. Cash-up amounts are added in whole cents and
 * turned back into doubles only for each line and total.
 */
#include "cashup/Lists.h"

#include "core/Helpers.h"
#include "core/Statement.h"
#include "print/BandedList.h"

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
QString shortDate(const QDate& date) {
    return date.toString(ShortDateFormat());
}
QString fixed2(double v) {
    return QString::number(v, 'f', 2);
}
// An amount in cents with two decimals and no separators.
QString centsText(qint64 cents) {
    return QString::number(double(cents) / 100.0, 'f', 2);
}
} // namespace

// Every kind selects the same eight columns, so the loop below reads them the same way each time.
// Only the date column, the price column, the paid subquery and the WHERE clause change. The daily
// list never uses `to`.
InvoiceList ReadInvoiceList(DbConnection& connection, InvoiceListKind kind, const QString& user, const QDate& from,
                            const QDate& to) {
    InvoiceList list{kind, {}, {}, 0, 0, 0};
    const bool purchases = kind == InvoiceListKind::Purchases;
    // One statement: each invoice with the sum of its lines (and for a
    // lay-buy what was paid), grouped by the server over the indexes.
    const QString price = purchases ? u"it.CostPrice"_s : u"it.Price"_s;
    // A cancelled lay-buy belongs to the day (and month) it was cancelled.
    const QString day = kind == InvoiceListKind::CancelledLayBuys ? u"i.CancelDate"_s : u"i.InvDate"_s;
    // Each item is its price times quantity rounded to cents, less its discount percent. Price
    // 12.50, quantity 3 and discount 10 give 37.50 - 3.75 = 33.75. Purchases use the cost price
    // instead.
    QString sql = u"SELECT i.BranchNo, i.InvNo, "_s + day + u", i.InvBy, i.ClientName, i.RefNo, "
                  "SUM(Round("_s + price + u" * it.Qty,2) - (Round("_s + price + u" * it.Qty,2) * (it.Discount / 100))), "_s;
    // Paid is the sum of the trans_db amounts linked to the invoice number. The <=> operator also
    // matches a NULL branch to a NULL branch. Other lists select NULL, so column 7 is there either
    // way.
    sql +=
        list.layBuys()
            ? u"(SELECT Sum(t.Ammount) FROM trans_db t where t.LinkID = i.InvNo and t.BranchNo <=> i.BranchNo) "_s
            : u"NULL "_s;
    // The LEFT JOIN keeps an invoice that has no items, and GROUP BY i.Nr gives one row per
    // invoice.
    sql += u"FROM invoice_db i LEFT JOIN invoiceitem_db it ON it.LinkId = i.Nr "_s;
    std::optional<Statement> select;
    switch (kind) {
    case InvoiceListKind::DailySales:
        list.title = u"Daily Invoices for: "_s + user + u" and for Date: "_s + shortDate(from);
        select.emplace(connection, sql + u"WHERE (i.InvBy = ?) and (i.InvDate = ?) and i.InvClose = 'Close' "
                                         "GROUP BY i.Nr Order by i.InvNo"_s);
        select->Bind(user).Bind(DateToInt(from));
        break;
    default: {
        const QString range = u" from: "_s + shortDate(from) + u" to: "_s + shortDate(to);
        QString code;
        switch (kind) {
        case InvoiceListKind::Sales:
            list.title = u"Monthly Invoices"_s + range;
            code = u"Close"_s;
            break;
        case InvoiceListKind::OpenLayBuys:
            list.title = u"Monthly Open Lay Buys"_s + range;
            code = u"LaybO"_s;
            break;
        case InvoiceListKind::ClosedLayBuys:
            list.title = u"Monthly Closed Lay Buys"_s + range;
            code = u"LaybC"_s;
            break;
        case InvoiceListKind::CancelledLayBuys: // paid: what the shop kept, the fee
            list.title = u"Monthly Cancelled Lay Buys"_s + range;
            code = u"LaybX"_s;
            break;
        default:
            list.title = u"Monthly Purchase Invoices"_s + range;
            code = u"PurcC"_s;
            break;
        }
        // Both bounds are inclusive on the chosen date column, so a range of one day still lists
        // that day.
        select.emplace(connection, sql + u"WHERE ("_s + day + u" >= ?) and ("_s + day +
                                       u" <= ?) and i.InvClose = ? GROUP BY i.Nr Order by i.BranchNo, i.InvNo"_s);
        select->Bind(DateToInt(from)).Bind(DateToInt(to)).Bind(code);
    }
    }
    for (const Row& r : select->Rows()) {
        InvoiceListLine line;
        line.number = r.Text(0) + u'/' + r.Text(1);
        line.date = IntToDateText(r.Int(2));
        line.by = r.Text(3);
        line.name = r.Text(4);
        line.reference = r.Text(5);
        const double total = r.Number(6);
        if (purchases) {
            // Cost without VAT; the VAT at the fixed 14 %.
            line.excluding = total;
            // The line's VAT goes through RoundBiased, but the list totals add the unrounded 14 %.
            // Printed lines can therefore sum to a cent away from the total. 100.00 gives 14.00
            // VAT and 114.00 including.
            line.vat = RoundBiased(-2, total * 14 / 100);
            line.including = total + line.vat;
            list.vat += total * 14 / 100;
            list.including += total + total * 14 / 100;
        } else {
            // Prices include the fixed 14 %, whatever the VAT setting.
            line.vat = total * 14 / 114;
            // For 114.00 this gives VAT 14.00 and 100.00 excluding; neither value is rounded here.
            line.excluding = total - line.vat;
            line.including = total;
            list.vat += line.vat;
            list.including += line.including;
        }
        list.excluding += line.excluding;
        // Owed is the invoice total less the summed trans_db amounts: 500.00 with 150.00 paid
        // leaves 350.00.
        if (list.layBuys()) {
            line.paid = r.Number(7);
            line.owed = total - *line.paid;
        }
        list.lines.push_back(std::move(line));
    }
    return list;
}

LinesReport InvoiceListReport(const InvoiceList& list) {
    const bool layBuys = list.layBuys();
    // 7.25 inches across: A4 portrait within its margins.
    const double money = layBuys ? 0.72 : 0.8;
    // Widths are in inches. Without lay-buys: 0.85 + 0.7 + 0.6 + 1.7 + 3 × 0.8 + 1.0 = 7.25. With
    // them: 0.85 + 0.7 + 0.6 + 0.9 + 5 × 0.72 + 0.6 = 7.25.
    std::vector<ListColumn> columns{{u"Brnch/Inv No"_s, 0.85},
                                    {u"Inv Date."_s, 0.7},
                                    {u"Inv By."_s, 0.6},
                                    {u"Inv Name."_s, layBuys ? 0.9 : 1.7},
                                    {u"Total Excl."_s, money, PageAlign::Right},
                                    {u"VAT."_s, money, PageAlign::Right},
                                    {u"Total Incl."_s, money, PageAlign::Right}};
    if (layBuys) {
        columns.push_back({u"Payed"_s, money, PageAlign::Right});
        columns.push_back({u"Owed"_s, money, PageAlign::Right});
    }
    columns.push_back({u" Ref No"_s, layBuys ? 0.6 : 1.0});
    std::vector<QStringList> lines;
    lines.reserve(list.lines.size());
    for (const InvoiceListLine& l : list.lines) {
        QStringList cells{l.number, l.date, l.by, l.name, FormatMoney(l.excluding), FormatMoney(l.vat),
                          FormatMoney(l.including)};
        // A missing paid or owed value prints as 0.
        if (layBuys) cells << FormatMoney(l.paid.value_or(0)) << FormatMoney(l.owed.value_or(0));
        cells << u' ' + l.reference;
        lines.push_back(std::move(cells));
    }
    // The total row stops after Total Incl., so the Paid, Owed and reference columns get no total.
    return LinesReport(list.title, std::move(columns), std::move(lines),
                       {u"Total:"_s, QString(), QString(), QString(), FormatMoney(list.excluding),
                        FormatMoney(list.vat), FormatMoney(list.including)});
}

void RenderInvoiceList(PageWriter& writer, const InvoiceList& list) {
    LinesReport report = InvoiceListReport(list);
    RenderAllPages(report, writer);
}

// With a user, only that user's cash-ups on `from` are read. Without one, every cash-up from
// `from` to `to` inclusive is read. Both come in Nr order.
CashupList ReadCashupList(DbConnection& connection, const std::optional<QString>& user, const QDate& from,
                          const QDate& to) {
    CashupList list;
    const QString columns = u"SELECT Nr, `Date`, `TimeStamp`, `User`, RealCashTotal, RealCreditCardTotal, "
                            "RealChequesTotal, RealOtherTotal, CountCashTotal, CountCreditCardTotal, "
                            "CountChequesTotal, CountOtherTotal, FloatTotal, PaidInTotal, PaidOutTotal "
                            "FROM cashup_db "_s;
    std::optional<Statement> select;
    if (user) {
        list.title = u"Daily Cash up for: "_s + *user + u" and for Date: "_s + shortDate(from);
        select.emplace(connection, columns + u"WHERE `User` = ? and `Date` = ? ORDER BY Nr"_s);
        select->Bind(*user).Bind(DateToInt(from));
    } else {
        list.title = u"Monthly Cash up from: "_s + shortDate(from) + u" to: "_s + shortDate(to);
        select.emplace(connection, columns + u"WHERE `Date` >= ? and `Date` <= ? ORDER BY Nr"_s);
        select->Bind(DateToInt(from)).Bind(DateToInt(to));
    }
    // These are running sums in cents over all rows. list.sums is rewritten from them after each
    // row, so it holds the full totals after the loop and stays zero when no row is found.
    qint64 sums[12] = {};
    for (const Row& r : select->Rows()) {
        CashupListLine line{r.Text(0), IntToDateText(r.Int(1)), r.Text(2), r.Text(3), {}};
        // Differences and sums in cents: exact, whatever the number of lines.
        qint64 cents[12];
        // Slots 0–3 hold the real cash, card, cheques and other totals, and slots 4–7 the counted
        // ones, in the order of the selected columns.
        for (int i = 0; i < 8; ++i)
            cents[i] = Cents(r.Number(4 + i));
        // Each difference is real minus counted: 500.00 real card against 480.00 counted gives
        // 20.00. The cash slot is replaced just below.
        for (int i = 0; i < 4; ++i)
            cents[8 + i] = cents[i] - cents[4 + i];
        // The cash against what the drawer should hold (the float, paid in
        // and paid out are no takings).
        cents[8] = ExpectedCashCents(cents[0], Cents(r.Number(12)), Cents(r.Number(13)),
                                     Cents(r.Number(14))) -
                   cents[4];
        for (int i = 0; i < 12; ++i) {
            line.amounts[i] = double(cents[i]) / 100.0;
            sums[i] += cents[i];
            list.sums[i] = double(sums[i]) / 100.0;
        }
        list.lines.push_back(std::move(line));
    }
    return list;
}

LinesReport CashupListReport(const CashupList& list) {
    // The uncaptioned third column holds the time stamp. With twelve money columns of 0.65 the
    // width is 0.45 + 0.7 + 1.1 + 0.6 + 7.8 = 10.65 inches.
    std::vector<ListColumn> columns{{u"CU No."_s, 0.45}, {u"CU Date."_s, 0.7}, {QString(), 1.1}, {u"CU By."_s, 0.6}};
    for (const char16_t* caption :
         {u"R Cash Tot", u"R Credit Card Tot", u"R Cheques Tot", u"R Other Tot", u"C Cash Tot", u"C Credit Card Tot",
          u"C Cheques Tot", u"C Other Tot", u"Cash Diff", u"Crdt Card Diff", u"Cheques Diff", u"Other Diff"})
        columns.push_back({QString::fromUtf16(caption), 0.65, PageAlign::Right});
    std::vector<QStringList> lines;
    lines.reserve(list.lines.size());
    for (const CashupListLine& l : list.lines) {
        QStringList cells{l.number, l.date, l.timeStamp, l.user};
        for (double a : l.amounts) cells << FormatMoney(a);
        lines.push_back(std::move(cells));
    }
    QStringList sums{u"Total:"_s, QString(), QString(), QString()};
    // Totals use fixed2, while the line cells go through FormatMoney.
    for (double s : list.sums) sums << fixed2(s);
    return LinesReport(list.title, std::move(columns), std::move(lines), sums, 6.5, true);
}

void RenderCashupList(PageWriter& writer, const CashupList& list) {
    LinesReport report = CashupListReport(list);
    RenderAllPages(report, writer);
}

// Returns three heading lines (the title with `today`, a blank line, the column names), then one
// line per cash-up and a total line per user. With no cash-up in the range, only the heading lines
// come back.
QStringList ShortsAndOvers(DbConnection& connection, const QDate& from, const QDate& to, const QDate& today) {
    QStringList lines{Quoted(u"Shorts and Overs"_s) + u",,,"_s + Quoted(shortDate(today)), QString(),
                      u"\"User\",\"Shift Date\",\"Total System Sales\",\"Cash Count\",\"Credit Card Count\","
                      "\"Cheques Count\",\"Other Count\",\"Total Counted\",\"Cash (Short) / Over\""_s};
    // Summed in cents, printed with two decimals.
    qint64 sums[7] = {};
    QString previous;
    bool first = true;
    auto total = [&] {
        QStringList t{Quoted(u"Total"_s), QString()};
        for (qint64 s : sums)
            t << centsText(s);
        lines << t.join(u',');
    };
    // The rows are ordered by user so that each user's rows arrive together; the grouping below
    // depends on this.
    for (const Row& r : Statement(connection, u"SELECT `User`, `Date`, RealCashTotal, RealChequesTotal, "
                                              "RealCreditCardTotal, RealOtherTotal, CountCashTotal, "
                                              "CountCreditCardTotal, CountChequesTotal, CountOtherTotal, "
                                              "FloatTotal, PaidInTotal, PaidOutTotal FROM "
                                              "cashup_db WHERE (`Date` >= ?) and (`Date` <= ?) Order by `User`, "
                                              "`Date`"_s)
                            .Bind(DateToInt(from))
                            .Bind(DateToInt(to))
                            .Rows()) {
        // A change of user closes the previous group with its total, a blank line and fresh sums.
        // `first` keeps a total from being written before any row. For users A, A, B the lines are
        // A, A, A's total, blank, B, and B's total comes after the loop.
        if (!first && r.Text(0) != previous) {
            total();
            lines << QString();
            std::fill(std::begin(sums), std::end(sums), 0);
        }
        first = false;
        previous = r.Text(0);
        // The select reads the real cheques before the real card, but the counted columns as cash,
        // card, cheques, other. So c[4] to c[7] follow the header's order.
        qint64 c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = Cents(r.Number(2 + i));
        const qint64 system = c[0] + c[1] + c[2] + c[3];
        const qint64 counted = c[4] + c[5] + c[6] + c[7];
        // The takings; the short or over against what the drawer should
        // hold, which has the float, paid in and paid out besides.
        const qint64 expected = ExpectedCashCents(system, Cents(r.Number(10)), Cents(r.Number(11)),
                                                  Cents(r.Number(12)));
        // The last value is what the drawer should hold less everything counted.
        const qint64 values[7] = {system, c[4], c[5], c[6], c[7], counted, expected - counted};
        QStringList line{Quoted(r.Text(0)), Quoted(IntToDateText(r.Int(1)))};
        for (int i = 0; i < 7; ++i) {
            line << centsText(values[i]);
            sums[i] += values[i];
        }
        lines << line.join(u',');
    }
    // This runs only when at least one row was read, because no later change of user closes the
    // last group.
    if (!first) total();
    return lines;
}

} // namespace zelko
