#include "overview/OverviewFigures.h"

#include "cashup/CashDrawer.h"
#include "core/Helpers.h"
#include "core/Statement.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The sales counted: closed, of this installation's branch. The day comes
// first so the sales' day index serves every statement.
const QString kOwnSales = u"InvClose = 'Close' and ifnull(BranchNo, 0) = ?"_s;
constexpr int kWeeks = 8;
} // namespace

qint64 TodayFigures::AverageSale() const {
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
        const qint64 total = Cents(r.Number(3));
        if (r.IsNull(0) || r.Int(0) < 0 || r.Int(0) > 23)
            f.unknownHour += total;
        else
            f.byHour[std::size_t(r.Int(0))] += total;
        f.sales += r.Int(2);
        f.takings += total;
        AddTenders(r.Text(1), total, Cents(r.Number(4)), Cents(r.Number(5)), otherCode, f.tenders);
    }
    QStringList days;
    for (int w = 1; w <= kWeeks; ++w) days.append(QString::number(DateToInt(day.addDays(-7 * w))));
    // The days are numbers made here, not typed: written into the statement.
    for (const Row& r : Statement(connection, u"select hour(CloseTime), sum(InvTotal) from invoice_db where InvDate "
                                              "in ("_s + days.join(u", "_s) + u") and "_s + kOwnSales +
                                                  u" and CloseTime is not null group by hour(CloseTime)"_s)
                            .Bind(branch)
                            .Rows())
        if (r.Int(0) >= 0 && r.Int(0) <= 23)
            f.usualByHour[std::size_t(r.Int(0))] = std::llround(double(Cents(r.Number(1))) / kWeeks);
    return f;
}

std::vector<DayFigures> ReadDays(DbConnection& connection, QDate last, int count, int branch) {
    std::vector<DayFigures> days(std::size_t(std::max(count, 0)));
    if (days.empty()) return days;
    const QDate first = last.addDays(-(count - 1));
    for (std::size_t i = 0; i < days.size(); ++i) days[i].day = first.addDays(qint64(i));
    auto at = [&](int date) -> DayFigures* {
        const qint64 i = first.daysTo(IntToDate(date));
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
        const QDate date = IntToDate(r.Int(0));
        if (DayFigures* d = at(r.Int(0))) {
            d->takings = Cents(r.Number(1));
            d->margin = Cents(r.Number(2));
        }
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

} // namespace zelko
