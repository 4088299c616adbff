// The printed lists on a real database: the figures of each kind of list
// (the fixed 14 %, paid and owed of lay-buys), the grouped statement
// against the one-invoice-at-a-time sums, the pages of a long list, the
// cash-up lists and the shorts-and-overs report line by line.
#include "cashup/Lists.h"

#include "cashup/ListsLogic.h"
#include "core/Csv.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Statement.h"
#include "print/BandedList.h"
#include "print/PageWriter.h"
#include "support/TestDb.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Fixture on the test database. It adds a helper that stores an invoice together with its item
// lines, and a fixed day that every title and date window below is measured from.
class ListsTest : public test::DbTest {
protected:
    // Stores one invoice_db row at branch 1, with its InvNo, creator, status (in InvClose) and
    // date as DateToInt gives it. The client name holds a comma and quotes. Each tuple then
    // becomes one invoiceitem_db row, in the order price, quantity, discount percent and cost. The
    // row's key is returned.
    qlonglong invoice(int invNo, const QString& status, const QDate& date,
                      const QList<std::tuple<double, double, double, double>>& lines, const QString& by = u"anna"_s) {
        Statement insert(data->Connection, u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, InvDate, "
                                           "ClientName, RefNo) values (?, 1, ?, ?, ?, 'Jo, \"the\" buyer', 'R1')"_s);
        insert.Bind(invNo).Bind(by).Bind(status).Bind(DateToInt(date)).Execute();
        // The item rows link by LinkId to this generated key, not to InvNo, so they can only be
        // written after the invoice row.
        const qlonglong nr = insert.LastInsertId().toLongLong();
        for (const auto& [price, qty, discount, cost] : lines)
            Statement(data->Connection, u"insert into invoiceitem_db (Price, Qty, Discount, CostPrice, LinkId) values "
                                        "(?, ?, ?, ?, ?)"_s)
                .Bind(price).Bind(qty).Bind(discount).Bind(cost).Bind(nr)
                .Execute();
        return nr;
    }
    // Fixed two decimals, so that 877.1929… compares as "877.19".
    static QString money(double v) { return QString::number(v, 'f', 2); }
    // All expected titles, such as "2026/12/12", and the from/to windows follow from this day.
    const QDate day{2026, 12, 12};
};

TEST_F(ListsTest, TheFiguresOfEachKindOfList) {
    data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, 15); // the lists keep the fixed 14 %
    invoice(1, u"Close"_s, day, {{114, 1, 0, 0}});
    // A purchase is listed at cost price: 2 × 50 gives 100.00 including VAT, though its price is
    // 0.
    invoice(2, u"PurcC"_s, day, {{0, 2, 0, 50}});
    invoice(3, u"LaybO"_s, day, {{500, 2, 0, 0}});
    // Cancelled lay-buys are listed by the day they were cancelled: 4
    // started a month before (50 paid, 30 refunded); 5 started that day but
    // was cancelled the next month.
    invoice(4, u"LaybX"_s, day.addMonths(-1), {{200, 1, 0, 0}});
    // Dated the same day as the list, but cancelled a month later (see below), so the cancelled
    // list does not show it.
    invoice(5, u"LaybX"_s, day, {{90, 1, 0, 0}});
    test::ExecOnTestDb(u"update invoice_db set CancelDate = "_s + QString::number(DateToInt(day)) +
                       u" where InvNo = 4"_s);
    test::ExecOnTestDb(u"update invoice_db set CancelDate = "_s +
                       QString::number(DateToInt(day.addMonths(1))) + u" where InvNo = 5"_s);
    // Lay-buy 4 nets 50 − 30 = 20 paid, so 200 − 20 = 180 is owed.
    test::ExecOnTestDb(
        u"insert into trans_db (Ammount, LinkID, BranchNo) values (50, 4, 1), (-30, 4, 1)"_s);
    // What was paid on lay-buy 3 of branch 1; branch 2's lay-buy 3 is another.
    test::ExecOnTestDb(
        u"insert into trans_db (Ammount, LinkID, BranchNo) values (300, 3, 1), (100, 3, 1), (50, 3, 2)"_s);
    // An empty figures string means the list has no lines at all.
    struct Case {
        InvoiceListKind kind;
        QString figures;
    };
    // VAT is the included 14/114 of the total. For open lay-buy 3, 1000 × 14 / 114 = 122.81,
    // leaving 877.19. It has 300 + 100 = 400 paid and 600 owed, and branch 2's 50 is not counted.
    const Case cases[] = {
        {InvoiceListKind::DailySales, u"1/1 100.00 14.00 114.00 - -"_s},
        {InvoiceListKind::Sales, u"1/1 100.00 14.00 114.00 - -"_s},
        {InvoiceListKind::Purchases, u"1/2 100.00 14.00 114.00 - -"_s},
        {InvoiceListKind::OpenLayBuys, u"1/3 877.19 122.81 1000.00 400.00 600.00"_s},
        {InvoiceListKind::ClosedLayBuys, QString()},
        {InvoiceListKind::CancelledLayBuys, u"1/4 175.44 24.56 200.00 20.00 180.00"_s},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the kind's number, since the loop repeats one set of checks.
        SCOPED_TRACE(int(c.kind));
        // Every invoice here was made by anna, and the window is the single day.
        const InvoiceList list = ReadInvoiceList(data->Connection, c.kind, u"anna"_s, day, day);
        QStringList figures;
        // Paid and owed are shown as "-" when the line carries no value, as on the sale and
        // purchase lists.
        for (const InvoiceListLine& l : list.lines)
            figures << l.number + u' ' + money(l.excluding) + u' ' + money(l.vat) + u' ' + money(l.including) + u' ' +
                           (l.paid ? money(*l.paid) : u"-"_s) + u' ' + (l.owed ? money(*l.owed) : u"-"_s);
        EXPECT_EQ(figures.join(u" | "_s), c.figures);

        RecordingCanvas page;
        PageWriter writer(page);
        RenderInvoiceList(writer, list);
        // The "Payed" caption is drawn exactly when the list is one of lay-buys.
        EXPECT_EQ(page.Find(u"Payed"_s) != nullptr, list.layBuys());
        // Sizes are in inches. 8.27 is the A4 width and 0.5 the margin, with 1e-9 allowed for
        // rounding. Page numbers and marks 5 or more wide are skipped.
        for (const RecordingCanvas::Mark& m : page.marks) // within the right margin of A4 portrait
            if (!m.text.startsWith(u"Page"_s) && m.box.width() < 5) EXPECT_LE(m.box.right(), 8.27 - 0.5 + 1e-9);
        ASSERT_NE(page.Find(u"Total:"_s), nullptr);
        EXPECT_TRUE(page.Find(u"Total:"_s)->font.bold);
    }
    // With no user given, the title is the monthly one.
    EXPECT_EQ(ReadInvoiceList(data->Connection, InvoiceListKind::Sales, {}, day, day).title,
              u"Monthly Invoices from: 2026/12/12 to: 2026/12/12"_s);
}

// Checks that the list's totals equal a per-invoice SQL sum, then checks how the list is split
// into pages.
TEST_F(ListsTest, OneGroupedStatementGivesTheSumsOfTheOneInvoiceStatements) {
    // Discounts, quantities and rounding of every line, a sale without lines.
    int invNo = 0;
    // Twelve sales spread over five days, each with three lines. The i-th varies price, quantity
    // (1 to 3) and discount (0, 2.5, 5, 7.5 %), and each has a half-quantity line.
    for (int i = 0; i < 12; ++i)
        invoice(++invNo, u"Close"_s, day.addDays(-(i % 5)),
                {{9.99 + i, 1 + i % 3, double(i % 4) * 2.5, 0}, {0.33 * i, 3, 12.5, 0}, {17.10, 0.5, 0, 0}});
    // A sale with no lines must still be listed, which makes 13.
    invoice(++invNo, u"Close"_s, day, {});
    const InvoiceList list = ReadInvoiceList(data->Connection, InvoiceListKind::Sales, {}, day.addDays(-30), day);
    ASSERT_EQ(list.lines.size(), 13u);
    double sum = 0;
    for (const InvoiceListLine& line : list.lines) {
        // The number reads "branch/InvNo", so the part after the slash is the invoice number.
        const int no = line.number.section(u'/', 1).toInt();
        const qlonglong nr =
            Statement(data->Connection, u"select Nr from invoice_db where InvNo = ?"_s).Bind(no).Value<qlonglong>(0);
        // The reference total rounds each line's price × quantity to cents before taking off the
        // discount percent. For i = 1: 10.99 × 2 = 21.98, less 2.5 % is 21.4305.
        const double one = Statement(data->Connection, u"SELECT SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * "
                                                       "(Discount / 100))) as Total FROM invoiceitem_db where LinkId = ?"_s)
                               .Bind(nr)
                               .Value<double>(0);
        EXPECT_DOUBLE_EQ(line.including, one) << line.number.toStdString();
        // The VAT of each line is the same 14/114 share of its total.
        EXPECT_DOUBLE_EQ(line.vat, one * 14 / 114);
        sum += one;
    }
    EXPECT_DOUBLE_EQ(list.including, sum);

    // A long list: the captions on every page, the summary once, at the end.
    for (int i = 0; i < 150; ++i) invoice(++invNo, u"Close"_s, day, {{1, 1, 0, 0}});
    RecordingCanvas page;
    PageWriter writer(page);
    RenderInvoiceList(writer, ReadInvoiceList(data->Connection, InvoiceListKind::Sales, {}, day.addDays(-30), day));
    ASSERT_GE(page.Pages(), 2);
    for (int p = 1; p <= page.Pages(); ++p) {
        // The column captions and "Page N" must be repeated on every page, not only the first.
        EXPECT_TRUE(page.Texts(p).contains(u"Brnch/Inv No"_s)) << p;
        EXPECT_TRUE(page.Texts(p).contains(u"Page "_s + QString::number(p))) << p;
        for (const RecordingCanvas::Mark& m : page.marks)
            if (m.page == p) EXPECT_LE(m.box.bottom(), 11.69 - 0.49) << m.text.toStdString();
    }
    // The summary is drawn once, and only on the last page.
    EXPECT_EQ(page.Texts().count(u"Total:"_s), 1);
    EXPECT_TRUE(page.Texts(page.Pages()).contains(u"Total:"_s));
    // The preview lays out a page on its own, as the whole list has it.
    LinesReport report = InvoiceListReport(
        ReadInvoiceList(data->Connection, InvoiceListKind::Sales, {}, day.addDays(-30), day));
    RecordingCanvas last;
    PageWriter lastWriter(last);
    EXPECT_EQ(report.PageCount(lastWriter), page.Pages());
    report.RenderPage(page.Pages() - 1, lastWriter);
    EXPECT_EQ(last.Texts(), page.Texts(page.Pages()));
}

// The report lists users by name. Each user's shifts are followed by a "Total" row and a blank
// line. The last column is system sales less counted: ben's first is 150 − 140 = 10 and his second
// 80 − 90 = −10. Anna's November cash-up falls outside the window.
TEST_F(ListsTest, CashupListsAndTheShortsAndOversReport) {
    // Two users with two cash-ups each; ben counts 10 short, then 10 over.
    test::ExecOnTestDb(u"insert into cashup_db (`Date`, `User`, `TimeStamp`, RealCashTotal, "
                       u"RealChequesTotal, RealCreditCardTotal, "
                       "RealOtherTotal, CountCashTotal, CountChequesTotal, CountCreditCardTotal, "
                       "CountOtherTotal) values "
                       "(20261201, 'ben', '2026/12/01 18:00', 100, 0, 50, 0, 90, 0, 50, 0), "
                       "(20261202, 'anna', '2026/12/02 18:00', 200.5, 10, 0, 5, 200.5, 10, 0, 5), "
                       "(20261203, 'ben', '2026/12/03 18:00', 80, 0, 0, 0, 90, 0, 0, 0), "
                       "(20261204, 'anna', '2026/12/04 18:00', 0, 0, 0, 0, 0, 0, 0, 0), "
                       "(20261105, 'anna', '2026/11/05 18:00', 1, 0, 0, 0, 0, 0, 0, 0), "
                       "(20261205, 'cara', '2026/12/05 18:00', 10.10, 20.20, 0, 0, 30, 0, 0, 0)"_s);
    EXPECT_EQ(
        ShortsAndOvers(data->Connection, {2026, 12, 1}, {2026, 12, 31}, day),
        (QStringList{
            u"\"Shorts and Overs\",,,\"2026/12/12\""_s, QString(),
            u"\"User\",\"Shift Date\",\"Total System Sales\",\"Cash Count\",\"Credit Card Count\","
            "\"Cheques Count\",\"Other Count\",\"Total Counted\",\"Cash (Short) / Over\""_s,
            u"\"anna\",\"2026/12/02\",215.50,200.50,0.00,10.00,5.00,215.50,0.00"_s,
            u"\"anna\",\"2026/12/04\",0.00,0.00,0.00,0.00,0.00,0.00,0.00"_s,
            u"\"Total\",,215.50,200.50,0.00,10.00,5.00,215.50,0.00"_s, QString(),
            u"\"ben\",\"2026/12/01\",150.00,90.00,50.00,0.00,0.00,140.00,10.00"_s,
            u"\"ben\",\"2026/12/03\",80.00,90.00,0.00,0.00,0.00,90.00,-10.00"_s,
            u"\"Total\",,230.00,180.00,50.00,0.00,0.00,230.00,0.00"_s, QString(),
            // 10.10 + 20.20 less 30: exactly 0.30 short, in cents
            u"\"cara\",\"2026/12/05\",30.30,30.00,0.00,0.00,0.00,30.00,0.30"_s,
            u"\"Total\",,30.30,30.00,0.00,0.00,0.00,30.00,0.30"_s}));

    // The monthly list: the differences and the sums; the daily list of a
    // day without a cash-up: titles and a summary of zeros.
    const CashupList month = ReadCashupList(data->Connection, std::nullopt, {2026, 12, 1}, {2026, 12, 31});
    ASSERT_EQ(month.lines.size(), 5u);
    EXPECT_DOUBLE_EQ(month.lines[0].amounts[8], 10);  // cash diff of ben's first
    EXPECT_DOUBLE_EQ(month.lines[2].amounts[8], -10); // and of his second
    // Compared in whole cents to avoid float noise. The real cash sums to 100 + 200.5 + 80 + 0 +
    // 10.10 = 390.60.
    EXPECT_EQ(Cents(month.sums[0]), 39060);
    EXPECT_EQ(Cents(month.sums[8]), -1990); // 10 and -10, then 10.10 less 30
    RecordingCanvas landscape;
    // The cash-up list is printed landscape, so the right edge is checked against the 11.69 width.
    landscape.SetLandscape(true);
    PageWriter writer(landscape);
    RenderCashupList(writer, month);
    for (const RecordingCanvas::Mark& m : landscape.marks)
        if (!m.text.startsWith(u"Page"_s) && m.box.width() < 5) EXPECT_LE(m.box.right(), 11.69 - 0.5 + 1e-9);
    // Every caption fits its column ("R Cash Tot" beside "R Credit Card Tot").
    for (const QString& caption :
         {u"R Credit Card Tot"_s, u"C Credit Card Tot"_s, u"Crdt Card Diff"_s, u"CU Date."_s}) {
        const RecordingCanvas::Mark* m = landscape.Find(caption);
        ASSERT_NE(m, nullptr) << caption.toStdString();
        // The caption's measured width in its own font must not exceed the box of its column.
        EXPECT_LE(TextWidth(caption, m->font), m->box.width()) << caption.toStdString();
    }
    for (const QString& text : {u"Monthly Cash up from: 2026/12/01 to: 2026/12/31"_s,
                                u"Crdt Card Diff"_s, u"2026/12/03 18:00"_s, u"390.60"_s})
        EXPECT_NE(landscape.Find(text), nullptr) << text.toStdString();

    // Anna has no cash-up on 2026/12/03, since that day's is ben's. The list is empty, yet it must
    // still print its title and a single page whose summary is all zeros.
    const CashupList none = ReadCashupList(data->Connection, u"anna"_s, {2026, 12, 3}, {2026, 12, 3});
    RecordingCanvas empty;
    PageWriter emptyWriter(empty);
    RenderCashupList(emptyWriter, none);
    EXPECT_EQ(none.title, u"Daily Cash up for: anna and for Date: 2026/12/03"_s);
    EXPECT_EQ(empty.Texts().count(u"0.00"_s), 12);
    EXPECT_EQ(empty.Pages(), 1);
}

// Records what the list windows ask for. Grid exports are counted. Each preview's title is kept,
// with " (landscape)" added when needed, and every page is rendered to a canvas so that the page
// count can be summed.
struct RecordingPrinter : ListWindows {
    void ShowGridExport() override { ++exports; }
    int exports = 0;
    void Preview(const QString& title, PagedReport& report) override {
        titles << title + (report.Landscape() ? u" (landscape)"_s : QString());
        RecordingCanvas canvas;
        canvas.SetLandscape(report.Landscape());
        PageWriter writer(canvas);
        RenderAllPages(report, writer);
        pages += canvas.Pages();
    }
    QStringList titles;
    int pages = 0;
};

// Invoice windows open on the whole month of the given day and cash-up windows on the day itself.
// Daily lists are for the logged-in user.
TEST_F(ListsTest, TheListWindowsPrintTheirListsAndSaveTheReport) {
    LoginAs(u"boss"_s, 4);
    RecordingPrinter printer;
    ListsLogic invoices(*data, prompts, printer, ListsLogic::Window::Invoices);
    invoices.Open(day);
    EXPECT_EQ(invoices.view().user, u"boss"_s);
    EXPECT_EQ(invoices.view().from, QDate(2026, 12, 1));
    EXPECT_EQ(invoices.view().to, QDate(2026, 12, 31));
    invoices.PrintDaily();
    invoices.PrintMonthly(InvoiceListKind::Purchases);
    invoices.view().from = QDate(2027, 1, 1);
    // With from after to, the warning is shown and no preview follows, so only two titles are
    // recorded.
    prompts.ExpectMessage(u"The From Date is after the To Date."_s);
    invoices.PrintMonthly(InvoiceListKind::Sales);
    EXPECT_EQ(printer.titles, (QStringList{u"Daily Invoices for: boss and for Date: 2026/12/12"_s,
                                           u"Monthly Purchase Invoices from: 2026/12/01 to: 2026/12/31"_s}));

    ListsLogic cashups(*data, prompts, printer, ListsLogic::Window::Cashups);
    cashups.Open(day);
    EXPECT_EQ(cashups.view().from, day);
    cashups.PrintDaily();
    EXPECT_EQ(printer.titles.last(), u"Daily Cash up for: boss and for Date: 2026/12/12 (landscape)"_s);
    const QString path = tmp.filePath(u"report.csv"_s);
    prompts.ExpectSaveFile(u"Csv Extraction"_s, path);
    prompts.ExpectMessage(u"Finished with Cashup Report!"_s);
    // The report is saved through a save dialog that suggests "Cashup User Report". Lines end in
    // CRLF, and the first one is the report's header.
    cashups.CashupReport(day);
    EXPECT_EQ(prompts.lastDialog.initialName, u"Cashup User Report"_s);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).split(u"\r\n"_s).first(), u"\"Shorts and Overs\",,,\"2026/12/12\""_s);
}

// A progress sink that remembers only its caption and its last position.
struct NoProgress : Progress {
    void SetCaption(const QString& c) override { caption = c; }
    void SetMaximum(int) override {}
    void SetPosition(int p) override { position = p; }
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
    QString caption;
    int position = 0;
};

// Invoice 40 is open and invoice 50 falls in November, so neither is exported. Invoice 20's
// creator is set with a bound parameter, as its text holds a comma, quotes and a newline.
TEST_F(ListsTest, TheExportIsSortedAndItsCsvReadsBackUnchanged) {
    const QString awkward = u"Jo, \"the\"\nboss"_s;
    test::ExecOnTestDb(u"insert into invoice_db (InvNo, InvClose, InvDate, CUSet, InvoiceType, InvTotal, InvBy) "
                       "values (30, 'Close', 20261210, 2, 'Cash', 10, 'anna'), (10, 'Close', 20261211, 1, 'Other', "
                       "20.5, 'anna'), (20, 'Close', 20261212, 1, 'Cash', 30, 'anna'), (40, 'Open', 20261212, NULL, "
                       "'Cash', 1, 'anna'), (50, 'Close', 20261101, NULL, 'Cash', 1, 'anna')"_s);
    Statement(data->Connection, u"update invoice_db set InvBy = ? where InvNo = 20"_s).Bind(awkward).Execute();
    RecordingPrinter windows;
    ListsLogic lists(*data, prompts, windows, ListsLogic::Window::Invoices);
    lists.Open(day);
    // Reads InvNo from each row of the export query, in row order.
    auto numbers = [this] {
        QStringList n;
        const Dataset& q = data->InvoiceExportQuery;
        for (int r = 0; r < q.RecordCount(); ++r) n << q.ValueAt(r, u"InvNo"_s).toString();
        return n.join(u',');
    };
    lists.Export(ExportOrder::InvNo);
    EXPECT_EQ(windows.exports, 1);
    EXPECT_EQ(numbers(), u"10,20,30"_s);
    // Ordered by cash-up set and then tender. Set 1 holds 20 (Cash) before 10 (Other), and set 2
    // holds 30.
    lists.Export(ExportOrder::CashupTender);
    EXPECT_EQ(numbers(), u"20,10,30"_s);

    const QString path = tmp.filePath(u"export.csv"_s);
    prompts.ExpectSaveFile(u"Export Grid"_s, path);
    NoProgress progress;
    ASSERT_TRUE(ExportGrid(*data, prompts, progress));
    EXPECT_EQ(prompts.lastDialog.filter, u"CSV Files|*.csv|Excel Workbook|*.xlsx"_s);
    EXPECT_EQ(progress.caption, u"Exporting to CSV/Text..."_s);
    // The last position is 3, once per exported row.
    EXPECT_EQ(progress.position, 3);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The CSV must parse back to the same texts: a header and three rows in the last sort order.
    // Totals have two decimals, dates read yyyy/MM/dd and the NULL ShiftSet is empty.
    const QList<QStringList> rows = ParseCsv(QString::fromUtf8(saved.readAll()));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{u"InvNo"_s, u"CUSet"_s, u"InvDate"_s, u"InvClose"_s, u"InvTotal"_s,
                                    u"InvoiceType"_s, u"InvBy"_s, u"ShiftSet"_s}));
    EXPECT_EQ(rows[1], (QStringList{u"20"_s, u"1"_s, u"2026/12/12"_s, u"Close"_s, u"30.00"_s, u"Cash"_s, awkward,
                                    QString()}));
    // Invoice 10's 20.5 is written as "20.50".
    EXPECT_EQ(rows[2][4], u"20.50"_s);

    // The workbook: numbers as numbers, the date as a date, texts shared.
    const QString book = tmp.filePath(u"export.xlsx"_s);
    // The same call with a path ending in .xlsx writes a workbook rather than CSV.
    prompts.ExpectSaveFile(u"Export Grid"_s, book);
    ASSERT_TRUE(ExportGrid(*data, prompts, progress));
    QProcess unzip;
    // "unzip -p" prints both XML parts to standard output, so they can be searched as one text.
    unzip.start(u"unzip"_s, {u"-p"_s, book, u"xl/worksheets/sheet1.xml"_s, u"xl/sharedStrings.xml"_s});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    // 46368 is 2026-12-12 as a spreadsheet's day number, style 2 its date
    // format; style 3 is money.
    for (const QString& cell : {u"<c r=\"A2\"><v>20</v></c>"_s, u"<c r=\"C2\" s=\"2\"><v>46368</v></c>"_s,
                                u"<c r=\"E3\" s=\"3\"><v>20.5</v></c>"_s, u"Jo, \"the\""_s})
        EXPECT_TRUE(xml.contains(cell)) << cell.toStdString() << "\n" << xml.left(3000).toStdString();
    // No ".part" file may be left beside the finished workbook.
    EXPECT_FALSE(QFile::exists(book + u".part"_s));
}

} // namespace
