/*
 * Lays out the stock list, the out-of-stock list and the average-sales report one page at a time,
 * and runs the window logic that picks which report to preview. PageCount counts each report's
 * rows once and keeps the count. RenderPage then reads only that page's rows with limit and
 * offset, in a fixed order, so the pages join without gaps. StockReportsLogic::Open fills the
 * branch choices and a month-long date range. Each command checks rights before it builds a report
 * and hands it to Windows::Preview.
 */
#include "stock/StockReports.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "print/BandedList.h"
#include "print/PageWriter.h"

#include <QDir>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// 15 significant digits with 'g' drop trailing zeros: 2.5 prints as "2.5" and 3.0 as "3".
QString shortest(double v) {
    return QString::number(v, 'g', 15);
}
// The rows' first-column numbers joined by commas, for an SQL "in (...)" list. Each value goes
// through QString::number, so only digits and a sign reach the statement text. The caller uses it
// only when rows is not empty.
QString keyList(const std::vector<Row>& rows) {
    QStringList keys;
    for (const Row& r : rows) keys.append(QString::number(r.Long(0)));
    return keys.join(u',');
}
} // namespace

// ------------------------------------------------------------ stock lists

StockListReport::StockListReport(DbConnection& connection, Kind kind, std::optional<int> branch, bool excludeZero,
                                 const QDate& today)
    : m_connection(connection), m_kind(kind), m_branch(branch), m_excludeZero(excludeZero), m_today(today) {}

QString StockListReport::Title() const {
    return (m_kind == Kind::Stock ? u"Stock List for "_s : u"Out of stock List for "_s) +
           m_today.toString(ShortDateFormat());
}

// Both the count and the page select use this clause, so the page count matches the rows the pages
// read. Its branch placeholder comes before limit and offset.
QString StockListReport::where() const {
    // The branch is a number from the branch list, bound below.
    QString w = m_kind == Kind::OutOfStock ? u" where Qty < AlertQty and NonStockItem = 'False' and "_s : u" where "_s;
    // No branch means this location's own stock. branch() passes -1 when no branch is chosen.
    w += m_branch ? u"BranchNo = ?"_s : u"BranchNo is null"_s;
    if (m_excludeZero) w += u" and Qty <> 0"_s;
    return w;
}

int StockListReport::PageCount(const PageWriter& writer) {
    // The count is read once per report. Later PageCount calls reuse it, even if the stock changes
    // meanwhile.
    if (!m_rows) {
        Statement count(m_connection, u"select count(*) from stock_db"_s + where());
        if (m_branch) count.Bind(*m_branch);
        m_rows = count.Value<int>(0);
    }
    // The first page holds fewer lines than the rest, because it carries the title.
    const int first = BandedList::LinesPerPage(writer, true), next = BandedList::LinesPerPage(writer, false);
    if (*m_rows <= first) return 1;
    // Ceiling over the lines after the first page. With first 50, next 60 and 200 rows: 1 + (150 +
    // 59) / 60 = 4 pages. No rows still gives one page.
    return 1 + (*m_rows - first + next - 1) / next;
}

void StockListReport::RenderPage(int page, PageWriter& writer) {
    const int first = BandedList::LinesPerPage(writer, true), next = BandedList::LinesPerPage(writer, false);
    // Page 2 with first 50 and next 60 starts at 50 + 60 = 110.
    const int offset = page == 0 ? 0 : first + (page - 1) * next;
    // The stock list in LM stock number order, the out-of-stock list in the
    // file's; Nr makes every page's place in the order exact.
    Statement select(m_connection, u"select Nr, Description, Qty, BranchNo, LMStockNo, Barcode from stock_db"_s +
                                       where() +
                                       (m_kind == Kind::Stock ? u" Order by LMStockNo, Nr"_s : u" Order by Nr"_s) +
                                       u" limit ? offset ?"_s);
    if (m_branch) select.Bind(*m_branch);
    // The binds follow the placeholders' order: the branch if there is one, then limit, then
    // offset.
    const std::vector<Row> rows = select.Bind(page == 0 ? first : next).Bind(offset).Rows();

    // "HQ Qty Left" on this location's stock list: what its closed
    // transfers sent away, for the page's items in one statement.
    const bool hq = m_kind == Kind::Stock && !m_branch;
    QHash<qlonglong, double> sent;
    if (hq && !rows.empty())
        for (const Row& r : Statement(m_connection, u"SELECT stocktrnsferitem_db.StockNo, Sum(stocktrnsferitem_db.Qty) "
                                                    "FROM stocktrnsferitem_db, stocktrnsfer_db where "
                                                    "stocktrnsferitem_db.LinkID = stocktrnsfer_db.Nr and "
                                                    "stocktrnsfer_db.Closed = 'True' and StockNo in ("_s +
                                                        keyList(rows) + u") group by StockNo"_s)
                                .Rows())
            sent.insert(r.Long(0), r.Number(1));

    // Only the first page carries the title. The last column has no heading off the own stock
    // list.
    BandedList list(writer, page == 0 ? Title() : QString(),
                    {{u"Stock No"_s, 0.8},
                     {u"LM Stock No"_s, 1.1},
                     {u"Stock Description"_s, 2.6},
                     {u"Barcode"_s, 1.35},
                     {u"Qty"_s, 0.7, PageAlign::Right},
                     {hq ? u"HQ Qty Left"_s : QString(), 0.75, PageAlign::Right}},
                    8, page + 1);
    for (const Row& r : rows) {
        QString left;
        // Only rows whose BranchNo reads as 0 get a value. An item with no closed transfer
        // subtracts nothing. std::round takes halves away from zero: 10 - 3.5 prints as 7.
        if (hq && r.Int(3) == 0) left = QString::number(std::round(r.Number(2) - sent.value(r.Long(0))), 'f', 0);
        list.Line({r.Text(0), r.Text(4), r.Text(1), r.Text(5), shortest(r.Number(2)), left});
    }
    list.EndPage();
}

// ------------------------------------------------------------ average sales

AverageSalesReport::AverageSalesReport(DbConnection& connection, const QDate& from, const QDate& to,
                                       QStringList clientLines)
    : m_connection(connection), m_from(from), m_to(to), m_client(std::move(clientLines)),
      m_months(MonthsBetweenDates(from.startOfDay(), to.startOfDay())) {}

void AverageSalesReport::readSold() {
    // What every item sold in the range, in one statement; the server
    // compares stock numbers without case, and so does the lookup.
    m_sold.emplace();
    // Keys are lowercased, so stock numbers that differ only in case add up into one total. m_sold
    // is emplaced before the loop, so an empty range still counts as read and is not queried
    // again.
    for (const Row& r : Statement(m_connection, u"SELECT invoiceitem_db.LMStockNo, SUM(invoiceitem_db.qty) from "
                                                "invoice_db, invoiceitem_db where invoice_db.Nr = invoiceitem_db.LinkID "
                                                "and ((invoice_db.InvClose = 'Close') or (invoice_db.InvClose = "
                                                "'LaybC')) and invoice_db.InvDate >= ? and invoice_db.InvDate <= ? "
                                                "group by invoiceitem_db.LMStockNo"_s)
                            .Bind(DateToInt(m_from))
                            .Bind(DateToInt(m_to))
                            .Rows())
        (*m_sold)[r.Text(0).toLower()] += r.Number(1);
}

double AverageSalesReport::Average(const QString& lmStockNo) {
    if (!m_sold) readSold();
    const double total = m_sold->value(lmStockNo.toLower());
    // A range under one month shows the plain total, not a per-month figure.
    return m_months < 1 ? total : total / m_months;
}

int AverageSalesReport::PageCount(const PageWriter&) {
    if (!m_items)
        m_items = Statement(m_connection, u"select count(*) from stock_db Where BranchNo is null"_s).Value<int>(0);
    // Ceiling division with at least one page: 125 items give (125 + 61) / 62 = 3 pages.
    return std::max(1, (*m_items + kItemsPerPage - 1) / kItemsPerPage);
}

void AverageSalesReport::RenderPage(int page, PageWriter& w) {
    // Ordering by LMStockNo and then Nr keeps each item on exactly one page.
    const std::vector<Row> items =
        Statement(m_connection, u"select Nr, Description, Qty, LMStockNo, CostPrice from stock_db Where BranchNo is "
                                "null Order by LMStockNo, Nr limit ? offset ?"_s)
            .Bind(kItemsPerPage)
            .Bind(page * kItemsPerPage)
            .Rows();
    w.SetMargins(0.25, 0.25);
    w.GotoXY(0.25, 0.25);
    w.ClearTabs();
    double x = 0.3;
    // Tab stops are placed one after another from 0.3: 0.3, 1.1, 2.1, 4.5, 6.0 and 6.8.
    for (double width : {0.8, 1.0, 2.4, 1.5, 0.8, 0.8}) {
        w.SetTab(x, width, PageAlign::Left, false);
        x += width;
    }
    // Only the first page prints the client lines, the heading and the column titles.
    if (page == 0) {
        w.SetFont(u"Arial"_s, 9, true);
        for (const QString& line : m_client) {
            w.PrintLeft(line, 0.25);
            w.NewLine();
        }
        w.NewLine();
        w.NewLine();
        w.PrintLeft(u"Print average sales per month"_s, 0.25);
        w.NewLine();
        w.NewLine();
        w.SetBold(false);
        for (const char16_t* heading : {u"Stock No", u"LM Stock No", u"Description", u"Average Sales per Mnth",
                                        u"Stock Level", u"Latest Cost"})
            w.PrintTab(QString::fromUtf16(heading));
        w.NewLine();
    } else {
        w.SetFont(u"Arial"_s, 9);
    }
    for (const Row& item : items) {
        // The line break comes before each item, so the first item starts below the titles.
        w.NewLine();
        w.PrintTab(item.Text(0));
        w.PrintTab(item.Text(3));
        w.PrintTab(item.Text(1));
        w.PrintTab(shortest(Average(item.Text(3))));
        w.PrintTab(shortest(item.Number(2)));
        // In cents, halves up: 1.25 + 14 % is 1.43.
        w.PrintTab(QString::number(RoundMoney(item.Number(4) * 1.14), 'f', 2));
    }
}

// ------------------------------------------------------------ the window

StockReportsLogic::StockReportsLogic(TDataForm2& data, Prompts& prompts, Windows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

void StockReportsLogic::Open(const QDate& today) {
    m_view.branches.clear();
    m_view.branchNrs.clear();
    for (const Row& r : Statement(m_data.Connection, u"select Nr, Name from branch_db order by Name"_s).Rows()) {
        m_view.branchNrs.push_back(r.Int(0));
        m_view.branches.append(r.Text(1));
    }
    // With no branches the index is -1, and branch() then gives -1.
    m_view.branch = m_view.branches.isEmpty() ? -1 : 0;
    // The current calendar month: the 15th of a 30-day month gives the 1st to the 30th.
    m_view.from = QDate(today.year(), today.month(), 1);
    m_view.to = QDate(today.year(), today.month(), today.daysInMonth());
}

std::optional<int> StockReportsLogic::branch() {
    if (m_view.local) return std::nullopt;
    if (m_view.branch < 0 || m_view.branch >= int(m_view.branchNrs.size())) return -1; // no branch: nothing listed
    return m_view.branchNrs[std::size_t(m_view.branch)];
}

void StockReportsLogic::StockList(const QDate& today) {
    // Nothing is built when Refused turns the command down.
    if (Refused(m_prompts, Command::StockList, m_data.Rights())) return;
    StockListReport report(m_data.Connection, StockListReport::Kind::Stock, branch(), m_view.excludeZero, today);
    // The report lives on the stack, so Preview must finish with it before this returns.
    m_windows.Preview(report.Title(), report);
}

void StockReportsLogic::OutOfStockList(const QDate& today) {
    if (Refused(m_prompts, Command::OutOfStockList, m_data.Rights())) return;
    StockListReport report(m_data.Connection, StockListReport::Kind::OutOfStock, branch(), m_view.excludeZero, today);
    m_windows.Preview(report.Title(), report);
}

void StockReportsLogic::AverageSales() {
    if (Refused(m_prompts, Command::AverageSalesPerMonth, m_data.Rights())) return;
    AverageSalesReport report(m_data.Connection, m_view.from, m_view.to,
                              TextFileLines(QDir(m_data.ProgramDir).filePath(u"client.txt"_s)));
    m_windows.Preview(u"Print average sales per month"_s, report);
}

} // namespace zelko
