// The drawer's money that is no sale and the shift's reports on a real
// database: movements checked before they are stored and stored before the
// drawer opens, the cash-up counting them (and refusing when one was
// counted elsewhere meanwhile), the count by notes and coins kept, and the
// X and Z reports' figures on a real pseudo-terminal printer.
#include "cashup/CashDrawer.h"

#include "cashup/CashUpLogic.h"
#include "cashup/Lists.h"
#include "cashup/CashUpSlip.h"
#include "cashup/ListsLogic.h"
#include "core/Helpers.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "print/PageWriter.h"
#include "support/Pty.h"
#include "support/TestDb.h"

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Stands in for the drawer's windows. It counts each drawer opening and keeps every print's title.
// It draws each print onto `page`, so a test can read a slip back through page.Texts() instead of
// from a window.
struct Drawer : DrawerWindows {
    void OpenDrawer() override { ++opened; }
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override {
        titles.append(title);
        PageWriter writer(page);
        render(writer);
    }
    int opened = 0;
    QStringList titles;
    RecordingCanvas page;
};

// Does nothing for the preview and the grid export, which is all ListsLogic needs to run here
// without real windows.
struct ListWindowsStandIn : ListWindows {
    void Preview(const QString&, PagedReport&) override {}
    void ShowGridExport() override {}
};

class CashDrawerTest : public test::DbTest {
protected:
    // The printer is checked before its device name is written into the settings. The drawer is
    // built last, once the login and the port settings are in place.
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"anna"_s, 5);
        ASSERT_TRUE(printer.ok());
        // Maps the port name COM3 to the pseudo-terminal and picks COM3 as the comport. Slips
        // printed through the comport then land in `printer`, where read() returns them.
        data->Settings->WriteString(u"PortDevices"_s, u"COM3"_s, printer.device());
        data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"COM3"_s);
        drawer.emplace(*data, prompts, windows);
    }
    // Both helpers return the first column of the first row, falling back to 0 or an empty string
    // when there is none.
    int count(const QString& sql) { return Statement(data->Connection, sql).Value<int>(0); }
    QString text(const QString& sql) { return Statement(data->Connection, sql).Value<QString>({}); }
    // Stores a closed invoice and returns its id, so that line() can hang items on it through
    // LinkId.
    qlonglong sale(const QString& user, const QString& type, double total, double tendered = 0,
                   double premium = 0) {
        Statement insert(data->Connection,
                         u"insert into invoice_db (InvBy, InvoiceType, InvTotal, AmmTendered, "
                         "Premium, InvClose) values (?, ?, ?, ?, ?, 'Close')"_s);
        insert.Bind(user).Bind(type).Bind(total).Bind(tendered).Bind(premium).Execute();
        return insert.LastInsertId().toLongLong();
    }
    // A negative qty makes a refund line: price 9.75 with qty -2 counts as -19.50 in the X report.
    void line(qlonglong invoice, double price, double qty, double discount = 0) {
        Statement(
            data->Connection,
            u"insert into invoiceitem_db (LinkId, Price, Qty, Discount) values (?, ?, ?, ?)"_s)
            .Bind(invoice)
            .Bind(price)
            .Bind(qty)
            .Bind(discount)
            .Execute();
    }
    // Every row links to LinkID 1. The Description (Deposit, Payment or Refund) and the
    // PaymentType decide where the X report counts the amount.
    void layBuyMoney(const QString& user, const QString& description, const QString& type,
                     double amount) {
        Statement(data->Connection,
                  u"insert into trans_db (Description, Ammount, LinkID, PaymentType, PaymentBy) "
                  "values (?, ?, 1, ?, ?)"_s)
            .Bind(description)
            .Bind(amount)
            .Bind(type)
            .Bind(user)
            .Execute();
    }
    // RunAction is expected to succeed even for refused input, because a refusal is shown as a
    // message and is not a failed action. Record's own result says whether a row was stored.
    bool record(CashMoveKind kind, const QString& amount, const QString& reason = {}) {
        bool stored = false;
        EXPECT_TRUE(RunAction(prompts, [&] { stored = drawer->Record(kind, amount, reason); }));
        return stored;
    }
    // Order matters here: open, pick the user, confirm, then start. The cash-up must end up
    // unaccepted before a test counts or accepts it.
    void startCashUp(CashUpLogic& cashUp, const QString& user) {
        cashUp.Open();
        cashUp.SelectUser(user);
        prompts.ExpectYesNo(u"Are you sure you want to do cash up for user "_s + user, true);
        ASSERT_TRUE(RunAction(prompts, [&] { cashUp.StartCashUp(); }));
        ASSERT_TRUE(cashUp.Unaccepted());
    }

    test::Pty printer;
    Drawer windows;
    // Optional because the drawer can only be built in SetUp, after the login and settings exist.
    std::optional<CashDrawer> drawer;
};

// Each case fails one check: an amount at or below zero, one that is not a number, one above 99
// 999.99, a blank reason, or a reason of 61 characters.
TEST_F(CashDrawerTest, AMovementIsCheckedThenStoredThenTheDrawerOpensAndItsSlipPrints) {
    const struct {
        CashMoveKind kind;
        QString amount, reason, message;
    } refused[] = {
        {CashMoveKind::Float,
         u"0"_s,
         {},
         u"The float must be an amount more than 0.00 and at most 99 999.99, not '0'."_s},
        {CashMoveKind::PaidIn, u"-5"_s, u"till roll"_s,
         u"The paid in must be an amount more than 0.00 and at most 99 999.99, not '-5'."_s},
        {CashMoveKind::PaidOut, u"12,5x"_s, u"milk"_s,
         u"The paid out must be an amount more than 0.00 and at most 99 999.99, not '12,5x'."_s},
        {CashMoveKind::PaidOut, u"100000"_s, u"milk"_s,
         u"The paid out must be an amount more than 0.00 and at most 99 999.99, not '100000'."_s},
        {CashMoveKind::PaidOut, u"12.50"_s, u"   "_s, u"Give the reason for the paid out."_s},
        {CashMoveKind::PaidOut, u"12.50"_s, QString(61, u'x'),
         u"The reason can be at most 60 characters."_s},
    };
    // Every refusal must show exactly its message, and none may store a row or open the drawer.
    for (const auto& r : refused) {
        prompts.ExpectMessage(r.message);
        EXPECT_FALSE(record(r.kind, r.amount, r.reason)) << r.amount.toStdString();
    }
    EXPECT_EQ(count(u"select count(*) from cashmove_db"_s), 0);
    EXPECT_EQ(windows.opened, 0);

    // The amount's padding is trimmed and the reason's runs of spaces collapse to one, as the
    // stored "milk for the staff" shows.
    EXPECT_TRUE(record(CashMoveKind::PaidOut, u" 12.50 "_s, u"  milk for   the staff "_s));
    // `Date` > 20200101 yields 1 for a real date. CUSet is null yields 1 because no cash-up has
    // taken the movement yet.
    EXPECT_EQ(text(u"select concat_ws('|', Kind, Amount, Reason, `User`, `Date` > 20200101, CUSet "
                   u"is null) "
                   "from cashmove_db"_s),
              u"PaidOut|12.50|milk for the staff|anna|1|1"_s);
    EXPECT_EQ(windows.opened, 1);
    const QByteArray slip = printer.read();
    // Exactly four CRLF, all at the end: one slip line, then three empty lines of paper feed.
    EXPECT_TRUE(slip.startsWith("PAID OUT R 12.50 milk for the staff anna ")) << slip.constData();
    EXPECT_TRUE(slip.endsWith("\r\n\r\n\r\n\r\n")) << "one line and the paper feed";
    EXPECT_EQ(slip.count("\r\n"), 4);

    // A second float in one shift is asked about; No stores nothing.
    EXPECT_TRUE(record(CashMoveKind::Float, u"500"_s));
    // The first float of 500 makes the second one ask. Answering No leaves the count of floats at
    // one.
    prompts.ExpectYesNo(
        u"A float of R 500.00 is already recorded for this shift. Record R 50.00 more?"_s, false);
    EXPECT_FALSE(record(CashMoveKind::Float, u"50"_s));
    EXPECT_EQ(count(u"select count(*) from cashmove_db where Kind = 'Float'"_s), 1);

    // A printer that cannot be written: the movement stays stored and the
    // failure is told, once.
    data->Settings->WriteString(u"PortDevices"_s, u"COM3"_s, u"/dev/ttyNONE3"_s);
    // An empty prefix accepts whatever failure text the write gives.
    prompts.ExpectMessageStartingWith(u""_s);
    EXPECT_FALSE(
        RunAction(prompts, [&] { drawer->Record(CashMoveKind::PaidIn, u"5"_s, u"change"_s); }));
    // The movement is kept even though the slip failed: LastStored is set and the PaidIn row
    // exists.
    EXPECT_NE(drawer->LastStored(), 0);
    EXPECT_EQ(count(u"select count(*) from cashmove_db where Kind = 'PaidIn'"_s), 1);
}

TEST_F(CashDrawerTest, TheCashUpCountsTheFloatAndMovementsAndStampsThem) {
    sale(u"anna"_s, u"Cash"_s, 100);
    ASSERT_TRUE(record(CashMoveKind::Float, u"500"_s));
    ASSERT_TRUE(record(CashMoveKind::PaidIn, u"20"_s, u"change from bank"_s));
    ASSERT_TRUE(record(CashMoveKind::PaidOut, u"30"_s, u"window cleaner"_s));
    // The no-sale is stored as a movement too. The four rows stamped below are float, paid in,
    // paid out and this one.
    RunAction(prompts, [&] { drawer->NoSale(); });
    // Inserted directly as ben's, so anna's cash-up must leave it alone.
    Statement(data->Connection,
              u"insert into cashmove_db (Kind, Amount, `User`, `Date`, `Time`) values "
              "('Float', 999, 'ben', 20261213, '08:00:00')"_s)
        .Execute(); // another user's drawer
    // Drains the slips printed so far, so later reads see only new output.
    printer.read();

    CashUpLogic cashUp(*data, prompts, windows);
    startCashUp(cashUp, u"anna"_s);
    const Dataset& c = data->CashUpTable;
    // The takings stay the takings; the movements are kept beside them.
    EXPECT_EQ(Cents(c.Number(u"RealCashTotal"_s)), 100'00);
    EXPECT_EQ(Cents(c.Number(u"FloatTotal"_s)), 500'00);
    EXPECT_EQ(Cents(c.Number(u"PaidInTotal"_s)), 20'00);
    EXPECT_EQ(Cents(c.Number(u"PaidOutTotal"_s)), 30'00);
    EXPECT_EQ(c.Integer(u"TotalInvoices"_s), 1);
    // The drawer that holds float + cash sales + paid in - paid out is
    // exactly right.
    ASSERT_TRUE(
        RunAction(prompts, [&] { cashUp.SetCounted(CashUpLogic::Tender::Cash, u"590"_s); }));
    EXPECT_EQ(Cents(c.Number(u"CashDiff"_s)), 0);
    ASSERT_TRUE(RunAction(prompts, [&] { cashUp.AcceptCashUp(); }));
    const int nr = count(u"select max(Nr) from cashup_db"_s);
    EXPECT_EQ(count(u"select count(*) from cashmove_db where CUSet = "_s + QString::number(nr)), 4);
    // Only ben's float is still open once anna's four movements carry the new cash-up number.
    EXPECT_EQ(count(u"select count(*) from cashmove_db where CUSet is null"_s), 1); // ben's

    // The cashier's slip lists the movements beside the counted cash.
    cashUp.PrintSlip();
    const QString slip = windows.page.Texts().join(u'\n');
    EXPECT_TRUE(slip.contains(u"Float: R 500.00"_s) && slip.contains(u"Paid out: R 30.00"_s))
        << slip.toStdString();
    // Head office's shorts and overs: takings without the float, a till
    // that was right is neither short nor over.
    const QStringList report = ShortsAndOvers(data->Connection, QDate::currentDate().addDays(-1),
                                              QDate::currentDate().addDays(1), QDate::currentDate());
    EXPECT_TRUE(report.value(3).endsWith(u",100.00,590.00,0.00,0.00,0.00,590.00,0.00"_s))
        << report.join(u'\n').toStdString();

    // Counted: nothing of anna's is left for the next cash-up.
    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user anna"_s, true);
    prompts.ExpectMessage(u"There is nothing to cashup!"_s);
    RunAction(prompts, [&] { cashUp.StartCashUp(); });
}

TEST_F(CashDrawerTest, AMovementCashedUpElsewhereMeanwhileStopsTheAccept) {
    sale(u"anna"_s, u"Cash"_s, 100);
    ASSERT_TRUE(record(CashMoveKind::PaidOut, u"30"_s, u"window cleaner"_s));
    CashUpLogic cashUp(*data, prompts, windows);
    startCashUp(cashUp, u"anna"_s);
    // Another workstation's cash-up takes the paid-out first.
    test::ExecOnTestDb(u"update cashmove_db set CUSet = 999"_s);
    prompts.ExpectMessageStartingWith(
        u"Some of the sales or payments of this cash up were cashed up at another"_s);
    // The accept reports the clash as a message rather than failing. No cash-up row is written,
    // and the sale stays open.
    ASSERT_TRUE(RunAction(prompts, [&] { cashUp.AcceptCashUp(); }));
    EXPECT_EQ(count(u"select count(*) from cashup_db"_s), 0);
    EXPECT_EQ(count(u"select count(*) from invoice_db where CUSet is null"_s), 1);
}

TEST_F(CashDrawerTest, AnAcceptRefusedAtTheMovementsStoresNoCashUpAndCanBePressedAgain) {
    sale(u"anna"_s, u"Cash"_s, 100);
    ASSERT_TRUE(record(CashMoveKind::PaidOut, u"30"_s, u"window cleaner"_s));
    CashUpLogic cashUp(*data, prompts, windows);
    startCashUp(cashUp, u"anna"_s);
    // 100 cash sale - 30 paid out leaves 70 in the drawer.
    ASSERT_TRUE(RunAction(prompts, [&] { cashUp.SetCounted(CashUpLogic::Tender::Cash, u"70"_s); }));
    // Updates to cashmove_db are refused, so the accept fails partway.
    test::RefuseOnTestDb(u"cashmove_db"_s, u"update"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [&] { cashUp.AcceptCashUp(); }));
    test::AllowOnTestDb(u"cashmove_db"_s, u"update"_s);
    // Nothing of the refused accept remains: no cash-up row, and both the sale and the movement
    // are still open.
    EXPECT_EQ(count(u"select count(*) from cashup_db"_s), 0);
    EXPECT_EQ(count(u"select count(*) from invoice_db where CUSet is null"_s), 1);
    EXPECT_EQ(count(u"select count(*) from cashmove_db where CUSet is null"_s), 1);
    // Once updates are allowed again, the same cash-up accepts and keeps its Z report.
    ASSERT_TRUE(RunAction(prompts, [&] { cashUp.AcceptCashUp(); }));
    EXPECT_EQ(count(u"select count(*) from cashup_db where ZReport like '%Z REPORT%'"_s), 1);
    EXPECT_EQ(count(u"select count(*) from cashmove_db where CUSet is null"_s), 0);
}

TEST_F(CashDrawerTest, TheCountByNotesAndCoinsIsKeptAndPrintedUntilTheCashIsTypedOtherwise) {
    sale(u"anna"_s, u"Cash"_s, 450.70);
    CashUpLogic cashUp(*data, prompts, windows);
    startCashUp(cashUp, u"anna"_s);
    // R200 x2, R50 x1, 50c x1, 20c x1 (the Rand set: 200,100,50,20,10,5,2,1,0.5,0.2,0.1)
    cashUp.CountCash({u"2"_s, {}, u"1"_s, u"0"_s, {}, {}, {}, {}, u"1"_s, u"1"_s});
    const Dataset& c = data->CashUpTable;
    // Each denomination is stored in cents as value:count. The R20 line with a count of 0 is left
    // out.
    EXPECT_EQ(c.Text(u"CashCount"_s), u"20000:2,5000:1,50:1,20:1"_s);
    EXPECT_EQ(Cents(c.Number(u"CountCashTotal"_s)), 450'70);
    // The same total typed keeps it; another drops it.
    cashUp.SetCounted(CashUpLogic::Tender::Cash, u"450.70"_s);
    EXPECT_FALSE(c.Text(u"CashCount"_s).isEmpty());
    // 451 differs from the counted 450.70, so the breakdown no longer matches and is cleared.
    cashUp.SetCounted(CashUpLogic::Tender::Cash, u"451"_s);
    EXPECT_TRUE(c.Value(u"CashCount"_s).isNull());
    // Counted again so that the accepted cash-up stores the breakdown.
    cashUp.CountCash({u"2"_s, {}, u"1"_s, u"0"_s, {}, {}, {}, {}, u"1"_s, u"1"_s});
    ASSERT_TRUE(RunAction(prompts, [&] { cashUp.AcceptCashUp(); }));
    EXPECT_EQ(text(u"select CashCount from cashup_db"_s), u"20000:2,5000:1,50:1,20:1"_s);
    cashUp.PrintSlip();
    const QStringList slip = windows.page.Texts();
    for (const QString& l :
         {u"R200 x 2 = R 400.00"_s, u"R50 x 1 = R 50.00"_s, u"50c x 1 = R 0.50"_s})
        EXPECT_TRUE(slip.contains(l)) << l.toStdString() << "\n" << slip.join(u'\n').toStdString();
}

TEST_F(CashDrawerTest, TheXReportAddsUpTheShiftSoFarAndChangesNothing) {
    // The three lines below add up to the invoice total of 95.50.
    const qlonglong a = sale(u"anna"_s, u"Cash"_s, 95.50);
    line(a, 100, 1, 10);                                                 // 100 less 10.00 discount
    line(a, 9.75, -2);                                                   // a refund line: -19.50
    line(a, 25, 1);                                                      // 90 - 19.50 + 25 = 95.50
    // A total of 100 split between 70 cash and 30 card, per the figures below.
    const qlonglong split = sale(u"anna"_s, u"DoubleCR"_s, 100, 80, 30); // 70 cash, 30 card
    line(split, 100, 1);
    sale(u"anna"_s, u"Cheques"_s, 10);
    // Counted as anna's cash, since the server compares names and codes regardless of case.
    sale(u"ANNA"_s, u"cash"_s, 4.50); // as the server compares names and codes
    sale(u"ben"_s, u"Cash"_s, 500);   // another user
    // CUSet 5 means already cashed up, so it is outside the shift.
    Statement(data->Connection,
              u"insert into invoice_db (InvBy, InvoiceType, InvTotal, InvClose, CUSet) values "
              "('anna', 'Cash', 77, 'Close', 5)"_s)
        .Execute(); // counted before
    layBuyMoney(u"anna"_s, u"Deposit"_s, u"Cash"_s, 50);
    layBuyMoney(u"anna"_s, u"Payment"_s, u"CreditCard"_s, 25);
    layBuyMoney(u"anna"_s, u"Payment"_s, u"Cash"_s, 5);
    layBuyMoney(u"anna"_s, u"Refund"_s, u"Cash"_s, -20); // a cancelled lay-buy's
    ASSERT_TRUE(record(CashMoveKind::Float, u"300"_s));
    ASSERT_TRUE(record(CashMoveKind::PaidOut, u"40"_s, u"stamps"_s));
    RunAction(prompts, [&] { drawer->NoSale(); });
    RunAction(prompts, [&] { drawer->NoSale(); });
    printer.read();

    ShiftFigures f = ReadShiftFigures(data->Connection, u"anna"_s, u"Other"_s);
    // Four sales: 95.50 + 100 + 10 + 4.50 = 210.00. Ben's sale and the counted one are excluded.
    EXPECT_EQ(f.sales, 4);
    EXPECT_EQ(f.salesTotal, 210'00);
    EXPECT_EQ(f.Vat(14), 25'79); // 210 x 14 / 114
    EXPECT_EQ(f.Vat(15), 27'39); // 210 x 15 / 115
    // Cash: 95.50 + 70 + 4.50 from sales, plus 50 + 5 from lay-buy, minus 20 refunded = 205.00.
    EXPECT_EQ(f.tenders[0], 95'50 + 70'00 + 4'50 + 50'00 + 5'00 - 20'00);
    EXPECT_EQ(f.tenders[1], 30'00 + 25'00);
    EXPECT_EQ(f.tenders[2], 10'00);
    EXPECT_EQ(f.refundLines, 1);
    EXPECT_EQ(f.refunds, -19'50);
    EXPECT_EQ(f.discounts, 10'00);
    EXPECT_EQ(f.deposits, 1);
    EXPECT_EQ(f.depositTotal, 50'00);
    EXPECT_EQ(f.payments, 2);
    EXPECT_EQ(f.paymentTotal, 30'00);
    EXPECT_EQ(f.layBuyRefunds, 1);
    EXPECT_EQ(f.layBuyRefundTotal, -20'00);
    EXPECT_EQ(f.floatTotal, 300'00);
    EXPECT_EQ(f.paidOuts, 1);
    EXPECT_EQ(f.paidOut, 40'00);
    EXPECT_EQ(f.noSales, 2);
    // 205 cash + 300 float - 40 paid out = 465, the expected cash printed below.
    EXPECT_EQ(f.ExpectedCash(), 205'00 + 300'00 - 40'00);

    // A snapshot of open invoices, open movements and cash-ups, compared after printing to show
    // the X report changes nothing.
    const auto before =
        text(u"select concat((select count(*) from invoice_db where CUSet is null), '/', "
             "(select count(*) from cashmove_db where CUSet is null), '/', "
             "(select count(*) from cashup_db))"_s);
    // VAT at Setup's rate: 15 % of 210.00 is 27.39.
    data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, 15);
    RunAction(prompts, [&] { drawer->XReport(u"anna"_s); });
    const QString report = QString::fromLatin1(printer.read());
    for (const QString& l :
         {u"X REPORT"_s, u"User: anna"_s, u"Sales total               R 210.00"_s,
          u"VAT 15%                    R 27.39"_s,
          u"Refunds               R -19.50 (1)"_s, u"Expected cash             R 465.00"_s,
          u"Drawer opened, no sale           2"_s})
        EXPECT_TRUE(report.contains(l)) << l.toStdString() << "\n" << report.toStdString();
    EXPECT_EQ(text(u"select concat((select count(*) from invoice_db where CUSet is null), '/', "
                   "(select count(*) from cashmove_db where CUSet is null), '/', "
                   "(select count(*) from cashup_db))"_s),
              before);

    // A cashier prints none.
    LoginAs(u"till"_s, 3);
    prompts.ExpectMessage(kPermission);
    RunAction(prompts, [&] { drawer->XReport(u"anna"_s); });
    EXPECT_TRUE(printer.read(100).isEmpty());
}

TEST_F(CashDrawerTest, TheZReportIsKeptWithTheCashUpAndPrintedAgainFromTheList) {
    sale(u"anna"_s, u"Cash"_s, 100);
    ASSERT_TRUE(record(CashMoveKind::Float, u"200"_s));
    printer.read();
    CashUpLogic cashUp(*data, prompts, windows);
    startCashUp(cashUp, u"anna"_s);
    // A sale closed meanwhile is not in this cash-up, nor in its report.
    sale(u"anna"_s, u"Cash"_s, 1000);
    // Index 1 is R100: 3 x 100 = 300, which equals the 200 float plus the 100 sale.
    cashUp.CountCash({{}, u"3"_s});
    ASSERT_TRUE(RunAction(prompts, [&] { cashUp.AcceptCashUp(); }));
    const QString stored = text(u"select ZReport from cashup_db"_s);
    for (const QString& l : {u"Z REPORT"_s, u"Sales total               R 100.00"_s,
                             u"Expected cash             R 300.00"_s,
                             u"  Cash                    R 300.00"_s, u"  R100 x 3 = R 300.00"_s})
        EXPECT_TRUE(stored.contains(l)) << l.toStdString() << "\n" << stored.toStdString();
    // The count matched the expected cash, so no Difference line is written.
    EXPECT_FALSE(stored.contains(u"Difference"_s));

    RunAction(prompts, [&] { cashUp.PrintZReport(); });
    // The reprint is the stored report with each newline turned into CRLF, followed by the
    // four-CRLF paper feed.
    EXPECT_EQ(QString::fromLatin1(printer.read()),
              stored.split(u'\n').join(u"\r\n"_s) + u"\r\n\r\n\r\n\r\n"_s);

    // Again from the cash-up list, through the driver this time; a cash-up
    // from before the reports were kept has none.
    Statement(data->Connection,
              u"insert into cashup_db (`Date`, `User`, `TimeStamp`) values (?, 'anna', 'old')"_s)
        .Bind(DateToInt(QDate::currentDate()))
        .Execute();
    // Switches printing to the driver, so the list's print goes through listPrinter rather than
    // the pseudo-terminal.
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"Driver Receipt"_s);
    Drawer listPrinter;
    ListWindowsStandIn lists;
    ListsLogic logic(*data, prompts, lists, ListsLogic::Window::Cashups);
    logic.Open(QDate::currentDate());
    logic.view().user = u"anna"_s;
    prompts.ExpectMessage(
        u"This cash up has no Z report: it was made before the program kept them."_s);
    RunAction(prompts, [&] { logic.PrintZReports(listPrinter); });
    // Only one title is printed: the old cash-up gets the message instead of a report.
    EXPECT_EQ(listPrinter.titles, QStringList{u"Z Report"_s});
    EXPECT_TRUE(listPrinter.page.Texts().contains(u"Z REPORT"_s));
}

} // namespace
