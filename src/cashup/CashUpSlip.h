#pragma once
// The cash-up slip, printed for an accepted cash-up, and the count of the
// cash by notes and coins.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zelko {

class Dataset;
class PageWriter;
class SettingsFile;

struct CashUpSlip {
    QString user, timeStamp, otherCaption;
    int date = 0;   // yyyymmdd
    int sales = 0;
    qint64 real[4] = {}, counted[4] = {}; // cents: cash, credit card, cheques, other
    qint64 floatTotal = 0, paidIn = 0, paidOut = 0; // in the real cash
    QStringList cashCount;                          // the counted cash by notes and coins
    bool blind = false; // a cashier's slip: without the system totals and differences
};

// The slip of the cash-up on the current record of cashup_db.
CashUpSlip SlipOf(const Dataset& cashUp, const QString& otherCaption, bool blind);
void PrintCashUpSlip(const CashUpSlip& slip, PageWriter& page);

// A note or coin the cash is counted in.
struct Denomination {
    qint64 cents;
    QString label; // "R200", "50c"
};
// "R200", "50c", "2.50".
QString DenominationLabel(qint64 cents);
// The count as stored with the cash-up (CashCount: "<cents>:<number>" of
// each note and coin counted, comma separated) and as printed
// ("R200 x 3 = 600.00"); its total in cents.
QString StoredCashCount(const std::vector<Denomination>& denominations, const QStringList& counts);
QStringList CashCountLines(const QString& stored);
qint64 CashCountTotal(const QString& stored);
// From settings [CashUp] Denominations (amounts in rand, comma separated,
// largest first); the Rand set R200 … 10c when unset or unreadable.
std::vector<Denomination> Denominations(const SettingsFile& settings);
// The cash the typed numbers of each denomination make, in cents; an empty
// text counts none. Nothing (and *error set) when a number is no whole
// number of 0 or more.
std::optional<qint64> CountTotal(const std::vector<Denomination>& denominations, const QStringList& counts,
                                 QString* error);

} // namespace zelko
