/*
 * Reads the owner's overview figures through grouped SQL statements over invoice_db, trans_db,
 * cashup_db and cashmove_db, and folds each function's rows into the plain structs it returns.
 * Every amount read is turned into cents by Cents. ReadToday, ReadDays and ReadTills share the
 * kOwnSales condition, whose branch placeholder comes after the date placeholders, so the branch
 * is always bound last. ReadBranches instead counts the closed sales of every branch. No function
 * keeps state between calls.
 */
#include "overview/OverviewFigures.h"

#include "cashup/CashDrawer.h"
#include "core/Helpers.h"
#include "core/Statement.h"

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The sales counted: closed, of this installation's branch. The day comes
// first so the sales' day index serves every statement.
const QString kOwnSales = u"InvClose = 'Close' and ifnull(BranchNo, 0) = ?"_s;
// The number of earlier same weekdays averaged into usualByHour; both the placeholder list and the
// divisor follow it.
constexpr int kWeeks = 8;
} // namespace

qint64 TodayFigures::AverageSale() const {
    // Rounds to the nearest cent, e.g. 1000 cents over 3 sales is 333.33, giving 333; no sales
    // gives 0 instead of dividing by zero.
    return sales == 0 ? 0 : std::llround(double(takings) / double(sales));
}

TodayFigures ReadToday(DbConnection& connection, QDate day, int branch, const QString& otherCode) {
    TodayFigures f;
    for (const Row& r : Statement(connection, u"select hour(CloseTime), InvoiceType, count(*), sum(InvTotal), "
                                              "sum(Premium), sum(AmmTendered) from invoice_db where InvDate = ? "
                                              "and "_s + kOwnSales +
                                                  u" group by hour(CloseTime), InvoiceType"_s)
                            .Bind(DateToInt(day))
                            .Bind(branch)
                            .Rows()) {
        // A null hour or one outside 0 to 23 goes to unknownHour, so takings still equals the
        // byHour sum plus unknownHour.
        const qint64 total = Cents(r.Number(3));
        if (r.IsNull(0) || r.Int(0) < 0 || r.Int(0) > 23)
            f.unknownHour += total;
        else
            f.byHour[std::size_t(r.Int(0))] += total;
        f.sales += r.Int(2);
        f.takings += total;
        // The row's type, total, premium and tendered amount are passed to AddTenders along with
        // f.tenders; otherCode lets it recognise the other tender.
        AddTenders(r.Text(1), total, Cents(r.Number(4)), Cents(r.Number(5)), otherCode, f.tenders);
    }
    // One placeholder per week, eight with kWeeks at 8; the branch placeholder in kOwnSales comes
    // after them.
    Statement usual(connection, u"select hour(CloseTime), sum(InvTotal) from invoice_db where InvDate in ("_s +
                                    QStringList(kWeeks, u"?"_s).join(u", "_s) + u") and "_s + kOwnSales +
                                    u" and CloseTime is not null group by hour(CloseTime)"_s);
    // Binds the same weekday 7, 14 … 56 days back, in the order of the IN list.
    for (int w = 1; w <= kWeeks; ++w) usual.Bind(DateToInt(day.addDays(-7 * w)));
    for (const Row& r : usual.Bind(branch).Rows())
        if (r.Int(0) >= 0 && r.Int(0) <= 23)
            f.usualByHour[std::size_t(r.Int(0))] = std::llround(double(Cents(r.Number(1))) / kWeeks);
    return f;
}

std::vector<DayFigures> ReadDays(DbConnection& connection, QDate last, int count, int branch) {
    // A negative count is treated as 0, which returns an empty list.
    std::vector<DayFigures> days(std::size_t(std::max(count, 0)));
    if (days.empty()) return days;
    // E.g. last the 10th and count 7 gives first the 4th, so days[0] is the 4th.
    const QDate first = last.addDays(-(count - 1));
    for (std::size_t i = 0; i < days.size(); ++i) days[i].day = first.addDays(qint64(i));
    // The day shown of a stored day; none for a day outside or not a date.
    auto at = [&](int date) -> DayFigures* {
        const QDate d = IntToDate(date);
        if (!d.isValid()) return nullptr;
        // E.g. first the 4th and a stored date of the 6th gives index 2; dates before first or
        // past the last slot give null.
        const qint64 i = first.daysTo(d);
        return i >= 0 && i < qint64(days.size()) ? &days[std::size_t(i)] : nullptr;
    };
    // A week more than shown: each day's week-ago figure.
    for (const Row& r : Statement(connection, u"select InvDate, sum(InvTotal), sum(InvTotal - ifnull(CostTotal, 0)) "
                                              "from invoice_db where InvDate between ? and ? and "_s +
                                                  kOwnSales + u" group by InvDate"_s)
                            .Bind(DateToInt(first.addDays(-7)))
                            .Bind(DateToInt(last))
                            .Bind(branch)
                            .Rows()) {
        // The statement starts seven days before first, so rows from that extra week find no slot
        // here and feed only weekAgo below.
        if (DayFigures* d = at(r.Int(0))) {
            d->takings = Cents(r.Number(1));
            d->margin = Cents(r.Number(2));
        }
        // A row dated d fills weekAgo of d plus seven days, e.g. the 3rd feeds the 10th.
        if (const QDate date = IntToDate(r.Int(0)); date.isValid())
            if (DayFigures* d = at(DateToInt(date.addDays(7)))) d->weekAgo = Cents(r.Number(1));
    }
    for (const Row& r : Statement(connection, u"select `Date`, sum(Ammount) from trans_db where `Date` between ? and ? "
                                              "and ifnull(BranchNo, 0) = ? group by `Date`"_s)
                            .Bind(DateToInt(first))
                            .Bind(DateToInt(last))
                            .Bind(branch)
                            .Rows())
        if (DayFigures* d = at(r.Int(0))) d->layBuyMoney = Cents(r.Number(1));
    return days;
}

std::vector<TillFigures> ReadTills(DbConnection& connection, QDate from, QDate to, int branch) {
    // Users whose names give the same CodeKey merge into one entry, which keeps the first spelling
    // seen.
    std::map<QString, TillFigures> users; // by name, as the server compares names
    auto of = [&](const QString& user) -> TillFigures& {
        TillFigures& t = users[CodeKey(user)];
        if (t.user.isEmpty()) t.user = user;
        return t;
    };
    // The cash-ups counted here (head office's copies of branches' carry
    // their branch); short or over as the shorts-and-overs list has it.
    for (const Row& r : Statement(connection, u"select `User`, count(*), sum(ifnull(RealCashTotal, 0) + "
                                              "ifnull(RealCreditCardTotal, 0) + ifnull(RealChequesTotal, 0) + "
                                              "ifnull(RealOtherTotal, 0) + ifnull(FloatTotal, 0) + ifnull(PaidInTotal, "
                                              "0) - ifnull(PaidOutTotal, 0) - ifnull(CountCashTotal, 0) - "
                                              "ifnull(CountCreditCardTotal, 0) - ifnull(CountChequesTotal, 0) - "
                                              "ifnull(CountOtherTotal, 0)) from cashup_db where `Date` between ? and "
                                              "? and BranchNo is null group by `User`"_s)
                            .Bind(DateToInt(from))
                            .Bind(DateToInt(to))
                            .Rows()) {
        // Only cash-ups with a null BranchNo are read, and the branch argument is not bound here.
        // The sum is expected minus counted, e.g. cash 500 plus float 100 less a count of 580
        // gives 20, meaning short.
        TillFigures& t = of(r.Text(0));
        t.cashUps += r.Int(1);
        t.shortOver += Cents(r.Number(2));
    }
    for (const Row& r : Statement(connection, u"select InvBy, count(*), sum(RefundTotal) from invoice_db where InvDate "
                                              "between ? and ? and "_s +
                                                  kOwnSales + u" and RefundTotal < 0 group by InvBy"_s)
                            .Bind(DateToInt(from))
                            .Bind(DateToInt(to))
                            .Bind(branch)
                            .Rows()) {
        // Only sales with RefundTotal below 0 are read, so refunds sums to a negative amount.
        TillFigures& t = of(r.Text(0));
        t.refundSales += r.Int(1);
        t.refunds += Cents(r.Number(2));
    }
    for (const Row& r : Statement(connection, u"select `User`, count(*) from cashmove_db where Kind = 'NoSale' and "
                                              "`Date` between ? and ? and ifnull(BranchNo, 0) = ? group by `User`"_s)
                            .Bind(DateToInt(from))
                            .Bind(DateToInt(to))
                            .Bind(branch)
                            .Rows())
        of(r.Text(0)).noSales += r.Int(1);
    std::vector<TillFigures> list;
    // The list comes out in CodeKey order, because the map iterates by key.
    for (auto& [key, t] : users) list.push_back(std::move(t));
    return list;
}

std::vector<BranchDay> ReadBranches(DbConnection& connection, QDate from, QDate to) {
    std::vector<BranchDay> list;
    // Sales with a null BranchNo count as branch 0, and "order by 1, 2" sorts the rows by branch,
    // then date.
    for (const Row& r : Statement(connection, u"select ifnull(BranchNo, 0), InvDate, count(*), sum(InvTotal) from "
                                              "invoice_db where InvDate between ? and ? and InvClose = 'Close' group "
                                              "by ifnull(BranchNo, 0), InvDate order by 1, 2"_s)
                            .Bind(DateToInt(from))
                            .Bind(DateToInt(to))
                            .Rows())
        list.push_back({r.Int(0), IntToDate(r.Int(1)), r.Int(2), Cents(r.Number(3))});
    return list;
}

} // namespace zelko
