// The overview's figures over a fixed set of sales: split tenders, a refund,
// a sale replayed offline, lay-buys and another branch's copies, each
// figure worked out by hand.

#include "core/Helpers.h"
#include "overview/OverviewFigures.h"
#include "support/TestDb.h"

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class OverviewFiguresTest : public test::DbTest {
protected:
    // A fixed day keeps the weekday arithmetic stable: on(7), on(14), on(56) and on(63) fall on
    // its weekday, while on(1) and on(8) do not.
    const QDate day{2026, 12, 9};
    // Gives the stored integer form of the date daysBefore days back, ready to splice into the
    // SQL. on(0) is the day itself.
    QString on(int daysBefore) const { return QString::number(DateToInt(day.addDays(-daysBefore))); }
    void SetUp() override {
        test::DbTest::SetUp();
        // (InvClose, day, branch, tender, total, first tender, second tender, cost, time)
        const QString rows[] = {
            u"('Close', %1, 0, 'Cash', 100, 100, 0, 60, '10:15:00')"_s.arg(on(0)),
            u"('Close', %1, null, 'CreditCard', 50, 50, 0, 20, '10:40:00')"_s.arg(on(0)),
            u"('Close', %1, 0, 'DoubleCR', 80, 30, 50, 50, '14:05:00')"_s.arg(on(0)), // 30 cash, 50 card
            u"('Close', %1, 0, 'Cash', -20, -20, 0, -12, '14:30:00')"_s.arg(on(0)),    // a refund
            u"('Close', %1, 0, 'Cash', 10, 10, 0, 4, null)"_s.arg(on(0)),              // replayed: no hour
            u"('LaybC', %1, 0, 'LayBuy', 500, 500, 0, 300, '11:00:00')"_s.arg(on(0)),
            u"('LaybX', %1, 0, 'LayBuy', 300, 300, 0, 0, null)"_s.arg(on(0)),
            u"('Open', %1, 0, 'Cash', 40, 0, 0, null, null)"_s.arg(on(0)),
            u"('Close', %1, 2, 'Cash', 999, 999, 0, 1, '10:00:00')"_s.arg(on(0)), // another branch's
            u"('Close', %1, 0, 'Cash', 70, 70, 0, 30, '16:00:00')"_s.arg(on(1)),
            u"('Close', %1, 0, 'Cash', 160, 160, 0, 100, '10:20:00')"_s.arg(on(7)),
            u"('Close', %1, 0, 'Cash', 25, 25, 0, 10, '09:00:00')"_s.arg(on(8)),
            u"('Close', %1, 0, 'Cash', 80, 80, 0, 10, '10:50:00')"_s.arg(on(14)),
            u"('Close', %1, 0, 'Cash', 40, 40, 0, 10, '11:00:00')"_s.arg(on(56)),
            u"('Close', %1, 0, 'Cash', 1000, 1000, 0, 10, '10:00:00')"_s.arg(on(63)), // nine weeks back
        };
        // The rows go in as one multi-row insert. The figures checked below are in cents, so a
        // total of 100 here reads back as 10000.
        QStringList values;
        for (const QString& r : rows) values.append(r);
        test::ExecOnTestDb(u"insert into invoice_db (InvClose, InvDate, BranchNo, InvoiceType, InvTotal, "
                           "AmmTendered, Premium, CostTotal, CloseTime) values "_s +
                           values.join(u", "_s));
        // Lay-buy money comes from these rows. The null-branch deposit two days back counts for
        // branch 0, the day's payment less its refund gives 20.00, and branch 2's payment stays
        // out.
        test::ExecOnTestDb(u"insert into trans_db (Description, Ammount, `Date`, BranchNo) values "
                           "('Deposit', 100, %1, null), ('Payment', 50, %2, 0), ('Refund', -30, %2, 0), "
                           "('Payment', 999, %2, 2)"_s.arg(on(2), on(0)));
    }
};

TEST_F(OverviewFiguresTest, TheDayByHourAgainstTheUsualAndByTender) {
    // Branch 0 picks up the null-branch card sale too: 100 + 50 + 80 - 20 + 10 = 220.00 over five
    // closed sales. The lay-buys, the open sale and branch 2's row stay out.
    const TodayFigures f = ReadToday(data->Connection, day, 0, u"Other"_s);
    EXPECT_EQ(f.sales, 5);
    EXPECT_EQ(f.takings, 22000);
    EXPECT_EQ(f.AverageSale(), 4400);
    // The 10:15 cash sale of 100 plus the 10:40 card sale of 50.
    EXPECT_EQ(f.byHour[10], 15000);
    EXPECT_EQ(f.byHour[14], 6000); // the refund taken off
    EXPECT_EQ(f.unknownHour, 1000);
    // Every cent lands either in one hour or in unknownHour, so the two add back to the takings.
    qint64 hours = 0;
    for (qint64 h : f.byHour) hours += h;
    EXPECT_EQ(hours + f.unknownHour, f.takings);
    // Cash is 100 + 30 - 20 + 10 = 120 and card is 50 + 50 = 100. The split sale adds to both.
    EXPECT_EQ((std::vector<qint64>{f.tenders[0], f.tenders[1], f.tenders[2], f.tenders[3]}),
              (std::vector<qint64>{12000, 10000, 0, 0}));
    // The same weekday over the eight weeks before: (160 + 80) / 8 at ten, 40 / 8 at eleven.
    EXPECT_EQ(f.usualByHour[10], 3000);
    // The row nine weeks back, 1000 at ten, falls outside the eight weeks and leaves hour ten at
    // 30.00.
    EXPECT_EQ(f.usualByHour[11], 500);
    EXPECT_EQ(f.usualByHour[9], 0); // the day before a week ago is another weekday
    // Another branch's own figures: its copy only.
    EXPECT_EQ(ReadToday(data->Connection, day, 2, u"Other"_s).takings, 99900);
}

TEST_F(OverviewFiguresTest, DaysWithTheirMarginTheWeekBeforeAndLayBuyMoneyApart) {
    // Three days ending on the given day for branch 0, oldest first.
    const std::vector<DayFigures> days = ReadDays(data->Connection, day, 3, 0);
    ASSERT_EQ(days.size(), 3u);
    struct Expected {
        int daysBefore;
        qint64 takings, margin, weekAgo, layBuy;
    } expected[] = {
        {2, 0, 0, 0, 10000},
        {1, 7000, 4000, 2500, 0},
        {0, 22000, 9800, 16000, 2000}, // margins 40 + 30 + 30 - 8 + 6; a payment less a refund
    };
    // On day -1 the margin is 70 - 30 = 40.00, and its weekAgo is the 25.00 sale of on(8). Day 0's
    // weekAgo is on(7)'s 160.00. The lay-buy rows of 500 and 300 add to neither takings nor
    // lay-buy money.
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days[i].day, day.addDays(-expected[i].daysBefore));
        EXPECT_EQ(days[i].takings, expected[i].takings);
        EXPECT_EQ(days[i].margin, expected[i].margin);
        EXPECT_EQ(days[i].weekAgo, expected[i].weekAgo);
        EXPECT_EQ(days[i].layBuyMoney, expected[i].layBuy);
    }
}

TEST_F(OverviewFiguresTest, EachCashiersShortsRefundsAndNoSales) {
    test::ExecOnTestDb(u"insert into cashup_db (`User`, `Date`, RealCashTotal, RealCreditCardTotal, FloatTotal, "
                       "PaidOutTotal, CountCashTotal, CountCreditCardTotal, BranchNo) values "
                       "('anna', %1, 100, null, 50, null, 140, null, null), " // 10.00 short
                       "('anna', %2, 20, 30, null, null, 25, 30, null), "    // 5.00 over
                       "('Bob', %3, 10, null, null, 5, 10, null, null), "    // 5.00 over: paid out
                       "('anna', %4, 100, null, null, null, 0, null, null), " // before the period
                       "('anna', %2, 999, null, null, null, 0, null, 2)"_s    // a branch's, at head office
                           .arg(on(1), on(0), on(3), on(40)));
    // Only closed invoices of the branch count as refund sales: anna's -13.50 and bob's -4. bob's
    // sale of 8 has no refund, and the open and branch 2 rows are left out.
    test::ExecOnTestDb(u"insert into invoice_db (InvClose, InvDate, BranchNo, InvBy, InvTotal, RefundTotal) values "
                       "('Close', %1, 0, 'anna', 10, -13.50), ('Close', %2, 0, 'bob', -4, -4), "
                       "('Close', %2, 0, 'bob', 8, 0), ('Open', %1, 0, 'anna', -9, -9), "
                       "('Close', %1, 2, 'anna', -50, -50)"_s.arg(on(0), on(2)));
    test::ExecOnTestDb(u"insert into cashmove_db (Kind, `User`, `Date`, `Time`, BranchNo) values "
                       "('NoSale', 'anna', %1, '10:00:00', 0), ('NoSale', 'anna', %2, '11:00:00', null), "
                       "('PaidIn', 'anna', %2, '12:00:00', 0), ('NoSale', 'carl', %3, '09:00:00', 0)"_s
                           .arg(on(0), on(1), on(50)));
    // A 30-day period ending on the day, for branch 0. The cash-up of on(40) and carl's no-sale of
    // on(50) fall outside it, so carl gets no row.
    const std::vector<TillFigures> tills = ReadTills(data->Connection, day.addDays(-29), day, 0);
    QStringList seen;
    for (const TillFigures& t : tills)
        seen.append(u"%1 %2 %3 %4 %5 %6"_s.arg(t.user)
                        .arg(t.cashUps)
                        .arg(t.shortOver)
                        .arg(t.refundSales)
                        .arg(t.refunds)
                        .arg(t.noSales));
    // shortOver is the expected money less the counted. For anna, 100 + 50 - 140 = 10.00 short and
    // 50 - 55 = 5.00 over, net 500. For Bob, 10 - 5 - 10 = 5.00 over, giving -500. The 'bob'
    // invoice joins the 'Bob' row, and anna's PaidIn move is not a no-sale.
    EXPECT_EQ(seen, (QStringList{u"anna 2 500 1 -1350 2"_s, u"Bob 1 -500 1 -400 0"_s}));
}

TEST_F(OverviewFiguresTest, EachBranchsTakingsByDay) {
    // Rows come ordered by branch and then day, with the null-branch sale counted under branch 0.
    // Branch 2's copy appears here as a row of its own.
    QStringList seen;
    for (const BranchDay& b : ReadBranches(data->Connection, day.addDays(-1), day))
        seen.append(u"%1 %2 %3 %4"_s.arg(b.branch).arg(DateToInt(b.day)).arg(b.sales).arg(b.takings));
    EXPECT_EQ(seen, (QStringList{u"0 %1 1 7000"_s.arg(on(1)), u"0 %1 5 22000"_s.arg(on(0)),
                                 u"2 %1 1 99900"_s.arg(on(0))}));
}

} // namespace
