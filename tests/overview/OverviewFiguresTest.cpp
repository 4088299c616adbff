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
    const QDate day{2026, 12, 9};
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
        QStringList values;
        for (const QString& r : rows) values.append(r);
        test::ExecOnTestDb(u"insert into invoice_db (InvClose, InvDate, BranchNo, InvoiceType, InvTotal, "
                           "AmmTendered, Premium, CostTotal, CloseTime) values "_s +
                           values.join(u", "_s));
        test::ExecOnTestDb(u"insert into trans_db (Description, Ammount, `Date`, BranchNo) values "
                           "('Deposit', 100, %1, null), ('Payment', 50, %2, 0), ('Refund', -30, %2, 0), "
                           "('Payment', 999, %2, 2)"_s.arg(on(2), on(0)));
    }
};

TEST_F(OverviewFiguresTest, TheDayByHourAgainstTheUsualAndByTender) {
    const TodayFigures f = ReadToday(data->Connection, day, 0, u"Other"_s);
    EXPECT_EQ(f.sales, 5);
    EXPECT_EQ(f.takings, 22000);
    EXPECT_EQ(f.AverageSale(), 4400);
    EXPECT_EQ(f.byHour[10], 15000);
    EXPECT_EQ(f.byHour[14], 6000); // the refund taken off
    EXPECT_EQ(f.unknownHour, 1000);
    qint64 hours = 0;
    for (qint64 h : f.byHour) hours += h;
    EXPECT_EQ(hours + f.unknownHour, f.takings);
    EXPECT_EQ((std::vector<qint64>{f.tenders[0], f.tenders[1], f.tenders[2], f.tenders[3]}),
              (std::vector<qint64>{12000, 10000, 0, 0}));
    // The same weekday over the eight weeks before: (160 + 80) / 8 at ten, 40 / 8 at eleven.
    EXPECT_EQ(f.usualByHour[10], 3000);
    EXPECT_EQ(f.usualByHour[11], 500);
    EXPECT_EQ(f.usualByHour[9], 0); // the day before a week ago is another weekday
    // Another branch's own figures: its copy only.
    EXPECT_EQ(ReadToday(data->Connection, day, 2, u"Other"_s).takings, 99900);
}

TEST_F(OverviewFiguresTest, DaysWithTheirMarginTheWeekBeforeAndLayBuyMoneyApart) {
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
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days[i].day, day.addDays(-expected[i].daysBefore));
        EXPECT_EQ(days[i].takings, expected[i].takings);
        EXPECT_EQ(days[i].margin, expected[i].margin);
        EXPECT_EQ(days[i].weekAgo, expected[i].weekAgo);
        EXPECT_EQ(days[i].layBuyMoney, expected[i].layBuy);
    }
}

} // namespace
