#pragma once
// The figures of the owner's overview, each read by a few statements served
// by the sales' day index and the summary each sale keeps when it closes
// (CloseTime, CostTotal), never by reading the sales' lines. Every amount
// is in cents. The sales counted are the closed sales ("Close") of this
// installation's own branch (BranchSetup's BranchNo, 0 at head office);
// lay-buys count apart, by the money they took.

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

namespace zelko {

class DbConnection;

struct TodayFigures {
    std::array<qint64, 24> byHour{};      // the day's takings by the hour its sales closed
    std::array<qint64, 24> usualByHour{}; // the same weekday's, averaged over the eight weeks before
    qint64 unknownHour = 0;               // sales whose hour is not known (replayed, or older)
    int sales = 0;
    qint64 takings = 0;
    qint64 tenders[4] = {}; // cash, credit card, cheques, other
    // The average sale, to the cent; 0 without sales.
    qint64 AverageSale() const;
};

struct DayFigures {
    QDate day;
    qint64 takings = 0;
    qint64 margin = 0;      // takings less what the sold lines cost
    qint64 weekAgo = 0;     // the takings of the same weekday a week before
    qint64 layBuyMoney = 0; // deposits and payments taken that day, less refunds
};

struct TillFigures {
    QString user;
    int cashUps = 0;
    qint64 shortOver = 0; // what the drawers should have held less what was counted: above 0 short
    int refundSales = 0;
    qint64 refunds = 0; // what refund lines gave back, below 0
    int noSales = 0;
};

struct BranchDay {
    int branch = 0; // 0: head office's own
    QDate day;
    int sales = 0;
    qint64 takings = 0;
};

// `day`'s figures. otherCode: the other tender's sale code
// (Settings/OtherDescr).
TodayFigures ReadToday(DbConnection& connection, QDate day, int branch, const QString& otherCode);
// Each of the `count` days ending with `last`, oldest first.
std::vector<DayFigures> ReadDays(DbConnection& connection, QDate last, int count, int branch);
// Each cashier with a cash-up, a refund or a no-sale from `from` to `to`,
// by name.
std::vector<TillFigures> ReadTills(DbConnection& connection, QDate from, QDate to, int branch);
// Head office: the takings of every branch by day from the sales it sent,
// head office's own as branch 0; by branch, then day.
std::vector<BranchDay> ReadBranches(DbConnection& connection, QDate from, QDate to);

} // namespace zelko
