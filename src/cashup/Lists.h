#pragma once
// The printed lists of sales, lay-buys, purchase invoices and cash-ups, and
// the shorts-and-overs report of the cash-ups. Each list is read with one
// statement (the sums per invoice grouped by the server, not asked for one
// invoice at a time) and laid out as a banded list.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zelko {

class DbConnection;
class LinesReport;
class PageWriter;

enum class InvoiceListKind {
    DailySales,
    Sales,
    OpenLayBuys,
    ClosedLayBuys,
    Purchases,
    CancelledLayBuys
};

struct InvoiceListLine {
    QString number, date, by, name, reference; // "BranchNo/InvNo", the date as text
    double excluding = 0, vat = 0, including = 0;
    std::optional<double> paid, owed; // lay-buy lists only
};

struct InvoiceList {
    InvoiceListKind kind;
    QString title;
    std::vector<InvoiceListLine> lines;
    // The sums of the unrounded values of every line.
    double excluding = 0, vat = 0, including = 0;
    bool layBuys() const {
        return kind == InvoiceListKind::OpenLayBuys || kind == InvoiceListKind::ClosedLayBuys ||
               kind == InvoiceListKind::CancelledLayBuys;
    }
};

// The daily list takes `user` and `from` (the day); the others from–to.
InvoiceList ReadInvoiceList(DbConnection& connection, InvoiceListKind kind, const QString& user, const QDate& from,
                            const QDate& to);
// Portrait, the Part's columns ("Payed" and "Owed" only on lay-buy lists):
// a page at a time for the preview, or every page.
LinesReport InvoiceListReport(const InvoiceList& list);
void RenderInvoiceList(PageWriter& writer, const InvoiceList& list);

struct CashupListLine {
    QString number, date, timeStamp, user;
    double amounts[12] = {}; // real cash, card, cheques, other; counted the same; the four differences
};
struct CashupList {
    QString title;
    std::vector<CashupListLine> lines;
    double sums[12] = {};
};
// Daily: the user's cash-ups of the day `from`; monthly (user empty): every
// cash-up from–to.
CashupList ReadCashupList(DbConnection& connection, const std::optional<QString>& user, const QDate& from,
                          const QDate& to);
// Landscape, the Part's fifteen columns and the time of the cash-up.
LinesReport CashupListReport(const CashupList& list);
void RenderCashupList(PageWriter& writer, const CashupList& list);

// "Shorts and Overs": the cash-ups from–to per user, a line each and a
// total line per user, as the lines of a CSV file.
QStringList ShortsAndOvers(DbConnection& connection, const QDate& from, const QDate& to, const QDate& today);

} // namespace zelko
