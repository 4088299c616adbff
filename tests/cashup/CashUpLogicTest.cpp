// Cash-ups on a real database: the totals per tender with split tenders and
// lay-buy payments, the cashier's blind view, and acceptance stamping
// exactly what was counted, all or nothing.
#include "cashup/CashUpLogic.h"
#include "cashup/CashUpSlip.h"
#include "core/Helpers.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "print/PageWriter.h"
#include "pos/OfflineJournal.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QDate>
#include <QThread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zelko;
using Tender = CashUpLogic::Tender;

namespace {

// The CashUpWindows hooks are recorded instead of acted on. OpenDrawer counts its calls.
// PrintPages keeps each title and renders into the one RecordingCanvas, whose marks add up across
// prints until a test clears page.marks.
struct CountingDrawer : CashUpWindows {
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

class CashUpTest : public test::DbTest {
protected:
    // Each test starts as boss with rights 5, with the other tender's caption set to Voucher
    // through OtherDescr.
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        data->Settings->WriteString(u"Settings"_s, u"OtherDescr"_s, u"Voucher"_s);
    }
    // The defaults insert a closed sale with no amount tendered and no premium.
    void sale(const QString& user, const QString& type, double total, double tendered = 0, double premium = 0,
              const QString& status = u"Close"_s) {
        Statement(data->Connection, u"insert into invoice_db (InvBy, InvoiceType, InvTotal, AmmTendered, Premium, "
                                    "InvClose) values (?, ?, ?, ?, ?, ?)"_s)
            .Bind(user).Bind(type).Bind(total).Bind(tendered).Bind(premium).Bind(status)
            .Execute();
    }
    // This inserts a 'Payment' row in trans_db of the given tender, always with LinkID 1.
    void payment(const QString& user, const QString& type, double amount) {
        Statement(data->Connection, u"insert into trans_db (Description, Ammount, LinkID, PaymentType, PaymentBy) "
                                    "values ('Payment', ?, 1, ?, ?)"_s)
            .Bind(amount).Bind(type).Bind(user)
            .Execute();
    }
    QString real() { return real(data->CashUpTable); }
    // The four system totals (cash, card, cheques, other) are each formatted with two decimals and
    // joined by spaces, e.g. "120.00 50.00 25.00 12.00".
    static QString real(const Dataset& c) {
        QStringList t;
        for (const char16_t* f : {u"RealCashTotal", u"RealCreditCardTotal", u"RealChequesTotal", u"RealOtherTotal"})
            t.append(QString::number(c.Number(QString::fromUtf16(f)), 'f', 2));
        return t.join(u' ');
    }
    // This chooses the user on the view, queues Yes for the confirmation, and returns whether
    // StartCashUp went through RunAction without an error.
    bool start(CashUpLogic& logic, const QString& user) {
        logic.view().user = user;
        prompts.ExpectYesNo(u"Are you sure you want to do cash up for user "_s + user, true);
        return RunAction(prompts, [&] { logic.StartCashUp(); });
    }
    // Rows that no cash-up has taken yet: CUSet stays null until an accept stamps it.
    int uncounted(const QString& table) {
        return Statement(data->Connection, u"select count(*) from "_s + table + u" where CUSet is null"_s).Value<int>(0);
    }
    CountingDrawer drawer;
};

TEST_F(CashUpTest, TheSystemTotalsPerTenderWithSplitTendersAndLayBuyPayments) {
    sale(u"anna"_s, u"Cash"_s, 50);
    sale(u"anna"_s, u"CreditCard"_s, 20);
    sale(u"anna"_s, u"Cheques"_s, 10);
    sale(u"anna"_s, u"Voucher"_s, 5);           // the other tender, as OtherDescr names it
    sale(u"anna"_s, u"Other"_s, 99);            // not the other tender's name: counted nowhere
    sale(u"anna"_s, u"DoubleCR"_s, 100, 80, 30); // 70 cash (80 less 10 change), 30 card
    sale(u"anna"_s, u"Cash"_s, 1000, 0, 0, u"LaybO"_s); // lay-buys count through their payments
    sale(u"anna"_s, u"Cash"_s, 1000, 0, 0, u"LaybC"_s);
    sale(u"anna"_s, u"Cash"_s, 40, 0, 0, u"Open"_s);
    sale(u"ben"_s, u"Cash"_s, 500);
    payment(u"anna"_s, u"Cheque"_s, 15);
    payment(u"anna"_s, u"Other"_s, 7); // "Other" whatever OtherDescr says
    payment(u"ben"_s, u"Cash"_s, 300);

    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    EXPECT_EQ(logic.view().otherCaption, u"Voucher"_s);
    EXPECT_TRUE(logic.view().users.contains(u"boss"_s)); // a manager sees every user
    ASSERT_TRUE(start(logic, u"anna"_s));
    // Cash is 50 plus the DoubleCR's 70, so 120. Card is 20 plus the DoubleCR's premium of 30, so
    // 50. Cheques are 10 plus the 15 cheque payment, so 25. Other is the 5 voucher plus the 7
    // Other payment, so 12. The 99 "Other" sale, the lay-buy and open invoices, and ben's rows add
    // nothing.
    EXPECT_EQ(real(), u"120.00 50.00 25.00 12.00"_s);
    // The six are anna's Close invoices: Cash, CreditCard, Cheques, Voucher, Other and DoubleCR.
    // The LaybO, LaybC and Open invoices are left out, and so is ben's.
    EXPECT_EQ(data->CashUpTable.Integer(u"TotalInvoices"_s), 6);
    EXPECT_EQ(data->CashUpTable.Text(u"User"_s), u"anna"_s);
    EXPECT_EQ(data->CashUpState, u"Insert"_s);
    // A started cash-up opens the drawer once.
    EXPECT_EQ(drawer.opened, 1);
}

TEST_F(CashUpTest, NothingToCashUpAndTheCashiersBlindView) {
    LoginAs(u"anna"_s, 3);
    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    // At rights 3 the cashier sees only herself, no system or counted totals, and no all-users end
    // of shift.
    EXPECT_EQ(logic.view().users, QStringList{u"anna"_s});
    EXPECT_FALSE(logic.view().realVisible);
    EXPECT_FALSE(logic.view().countVisible);
    EXPECT_FALSE(logic.view().endOfShiftAllUsersEnabled);
    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user anna"_s, true);
    prompts.ExpectMessage(u"There is nothing to cashup!"_s);
    // With nothing of anna's to count, the confirmation is followed by the message, and no cash-up
    // row is left in edit.
    RunAction(prompts, [&] { logic.StartCashUp(); });
    EXPECT_FALSE(data->CashUpTable.Editing());

    sale(u"anna"_s, u"Cash"_s, 50);
    ASSERT_TRUE(start(logic, u"anna"_s));
    EXPECT_TRUE(logic.view().countVisible); // typed blind:
    EXPECT_FALSE(logic.view().realVisible); // no system totals, no differences
}

TEST_F(CashUpTest, SalesMadeOfflineAreStoredFirstOrTheCashUpWaitsForThem) {
    // Two of anna's sales kept in this till's journal while the server was away.
    {
        OfflineJournal journal(OfflineJournalPath(*data), OfflineWorkstation(*data));
        for (const qint64 total : {3000, 1250}) {
            OfflineSale s;
            s.invBy = u"anna"_s;
            s.invDate = DateToInt(QDate::currentDate());
            s.invoiceType = u"Cash"_s;
            s.total = s.firstTender = total;
            OfflineLine line;
            line.price = total;
            s.lines.push_back(line);
            journal.Store(s);
        }
    }
    // This sale is already on the server, beside the two in the journal.
    sale(u"anna"_s, u"Cash"_s, 50);
    // The till reaches the server through a link the test cuts.
    const int pid = int(::getpid());
    // The relay's loopback address is built from the process id, (pid >> 8) & 0xff and 1 + pid %
    // 250, so parallel test processes differ. The relay forwards to the test server.
    test::Relay link(u"127.32.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), test::TestServer().host);
    // The "till" data form connects through the relay and copies the login, so it acts as boss.
    std::unique_ptr<TDataForm2> till = NewDataForm(u"till"_s);
    const test::ServerInfo server = test::TestServer();
    ASSERT_TRUE(till->Connection.Open(link.Host(), test::TestDatabaseName(), server.user, server.password));
    till->LoggedInUser = data->LoggedInUser;
    till->LoggedInUserNr = data->LoggedInUserNr;
    till->LoggedInRights = data->LoggedInRights;
    CashUpLogic logic(*till, prompts, drawer);
    logic.Open();
    logic.view().user = u"anna"_s;

    // CutAfter(0) cuts the link at once. StartCashUp then stops with the number of journal sales,
    // before it opens the drawer or begins an edit.
    link.CutAfter(0);
    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user anna"_s, true);
    prompts.ExpectMessage(u"This till has 2 sales not yet stored on the server; they will be counted when it returns."_s);
    RunAction(prompts, [&] { logic.StartCashUp(); });
    EXPECT_EQ(drawer.opened, 0);
    EXPECT_FALSE(till->CashUpTable.Editing());

    link.Restore();
    // The test sleeps 1.6 s so that the next action tries the link again.
    QThread::msleep(1600); // the next action: the link is tried again
    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user anna"_s, true);
    ASSERT_TRUE(RunAction(prompts, [&] { logic.StartCashUp(); }));
    // Journal totals are in cents: 3000 + 1250 = 4250, which is 42.50. Added to the server's 50
    // this gives 92.50, so the journal sales were stored before the totals were made.
    EXPECT_EQ(real(till->CashUpTable), u"92.50 0.00 0.00 0.00"_s);
    // Nothing is left waiting in the journal after that start.
    EXPECT_EQ(StoreWaitingOfflineSales(*till), 0);
}

TEST_F(CashUpTest, AcceptingStampsExactlyWhatWasCountedAndTheNextCountsTheRest) {
    sale(u"anna"_s, u"Cash"_s, 50);
    payment(u"anna"_s, u"Cash"_s, 10);
    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    ASSERT_TRUE(start(logic, u"anna"_s));
    // Closed at another till after the totals were made: not in them.
    sale(u"anna"_s, u"Cash"_s, 7);
    payment(u"anna"_s, u"Cash"_s, 3);

    // Counted totals are amounts of 0.00 or more.
    prompts.ExpectMessage(u"The counted Cash total must be an amount of 0.00 or more, not '-5'."_s);
    // A negative or non-numeric amount only brings a message and leaves the counted value as it
    // was. The Other tender is named by its OtherDescr caption, Voucher.
    logic.SetCounted(Tender::Cash, u"-5"_s);
    prompts.ExpectMessage(u"The counted Voucher total must be an amount of 0.00 or more, not 'ten'."_s);
    logic.SetCounted(Tender::Other, u"ten"_s);
    RunAction(prompts, [&] { logic.SetCounted(Tender::Cash, u"58.50"_s); });
    // 60 system cash (the 50 sale plus the 10 payment) less the 58.50 counted leaves 1.50.
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"CashDiff"_s), 1.50);
    ASSERT_TRUE(RunAction(prompts, [&] { logic.AcceptCashUp(); }));

    const qlonglong nr = data->CashUpTable.Value(u"Nr"_s).toLongLong();
    // invoice_db's CUSet takes the cash-up's Nr, while trans_db's takes today's date as an
    // integer.
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db where CUSet = ?"_s).Bind(nr).Value<int>(0), 1);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from trans_db where CUSet = ?"_s)
                  .Bind(DateToInt(QDate::currentDate()))
                  .Value<int>(0),
              1);
    // The late 7 sale and 3 payment stay uncounted, and the stored row has a non-empty TimeStamp.
    EXPECT_EQ(uncounted(u"invoice_db"_s), 1);
    EXPECT_EQ(uncounted(u"trans_db"_s), 1);
    EXPECT_EQ(Statement(data->Connection, u"select concat(RealCashTotal, ' ', CountCashTotal, ' ', TimeStamp <> '') "
                                          "from cashup_db"_s)
                  .Value<QString>({}),
              u"60.00 58.50 1"_s);

    // The next cash-up sees only the late rows: 7 + 3 = 10 cash from one invoice.
    ASSERT_TRUE(start(logic, u"anna"_s)); // only what came after
    EXPECT_EQ(real(), u"10.00 0.00 0.00 0.00"_s);
    EXPECT_EQ(data->CashUpTable.Integer(u"TotalInvoices"_s), 1);
}

TEST_F(CashUpTest, AnAcceptanceThatFailsHalfwayStoresNothingAndKeepsTheCounts) {
    sale(u"anna"_s, u"Cash"_s, 50);
    payment(u"anna"_s, u"Cash"_s, 10);
    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    ASSERT_TRUE(start(logic, u"anna"_s));
    RunAction(prompts, [&] { logic.SetCounted(Tender::Cash, u"58.50"_s); });
    // From here trans_db updates are refused, so the accept fails. The checks below show that
    // neither a cash-up row nor a stamp on either table remains.
    test::RefuseOnTestDb(u"trans_db"_s, u"update"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [&] { logic.AcceptCashUp(); }));
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from cashup_db"_s).Value<int>(0), 0);
    EXPECT_EQ(uncounted(u"invoice_db"_s), 1);
    EXPECT_EQ(uncounted(u"trans_db"_s), 1);
    // The counts stay on screen and Accept may be pressed again.
    ASSERT_TRUE(logic.Unaccepted());
    EXPECT_EQ(real(), u"60.00 0.00 0.00 0.00"_s);
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"CountCashTotal"_s), 58.50);
    test::AllowOnTestDb(u"trans_db"_s, u"update"_s);
    ASSERT_TRUE(RunAction(prompts, [&] { logic.AcceptCashUp(); }));
    EXPECT_EQ(Statement(data->Connection,
                        u"select concat(RealCashTotal, ' ', CountCashTotal) from cashup_db"_s)
                  .Value<QString>({}),
              u"60.00 58.50"_s);
    EXPECT_EQ(uncounted(u"invoice_db"_s) + uncounted(u"trans_db"_s), 0);
}

TEST_F(CashUpTest, TwoWorkstationsCashingUpOneUserCountEachSaleOnce) {
    sale(u"anna"_s, u"Cash"_s, 50);
    payment(u"anna"_s, u"Cash"_s, 10);
    // A second data form on the same database, logged in as boss with its own drawer, cashes up
    // the same user.
    auto other = NewDataForm(u"second"_s);
    other->LoggedInUserNr = data->LoggedInUserNr;
    other->LoggedInRights = 5;
    other->LoggedInUser = u"boss"_s;
    CountingDrawer otherDrawer;
    CashUpLogic first(*data, prompts, drawer), second(*other, prompts, otherDrawer);
    first.Open();
    second.Open();
    ASSERT_TRUE(start(first, u"anna"_s));
    // Both are started before anything is stamped, so both hold the same sale and payment.
    ASSERT_TRUE(start(second, u"anna"_s));
    ASSERT_TRUE(RunAction(prompts, [&] { second.AcceptCashUp(); }));
    prompts.ExpectMessage(
        u"Some of the sales or payments of this cash up were cashed up at another workstation "
        "meanwhile. Nothing was stored: start the cash up again."_s);
    // The first accept finds its rows already stamped by the second and stores nothing.
    RunAction(prompts, [&] { first.AcceptCashUp(); });
    prompts.VerifyAllAnswered();
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from cashup_db"_s).Value<int>(0), 1);
    EXPECT_EQ(Statement(data->Connection, u"select count(distinct CUSet) from invoice_db"_s)
                  .Value<int>(0),
              1);
    // The failed accept leaves it no longer unaccepted, so starting again reads afresh and finds
    // nothing left.
    EXPECT_FALSE(first.Unaccepted());
    // Started again, it finds nothing left to count.
    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user anna"_s, true);
    prompts.ExpectMessage(u"There is nothing to cashup!"_s);
    RunAction(prompts, [&] { first.StartCashUp(); });
}

TEST_F(CashUpTest, LeavingAnUnacceptedCashUpAsks) {
    sale(u"anna"_s, u"Cash"_s, 50);
    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    ASSERT_TRUE(start(logic, u"anna"_s));
    // No keeps the form open and Yes lets it close. Neither answer stores the cash-up or stamps
    // the sale.
    prompts.ExpectYesNo(u"Do you want to exit without saving?"_s, false);
    EXPECT_FALSE(logic.CloseQuery());
    prompts.ExpectYesNo(u"Do you want to exit without saving?"_s, true);
    EXPECT_TRUE(logic.CloseQuery());
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from cashup_db"_s).Value<int>(0), 0);
    EXPECT_EQ(uncounted(u"invoice_db"_s), 1);
}

TEST_F(CashUpTest, TheCashIsCountedByNotesAndCoins) {
    // The default denominations run from R200 down to 10c.
    EXPECT_EQ(Denominations(*data->Settings).front().label, u"R200"_s);
    EXPECT_EQ(Denominations(*data->Settings).back().label, u"10c"_s);
    // An entry that is not a number ("junk") is dropped, and an amount below 1 is labelled in
    // cents, so 0.25 becomes 25c.
    data->Settings->WriteString(u"CashUp"_s, u"Denominations"_s, u"100, 0.25, junk"_s);
    const auto mine = Denominations(*data->Settings);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1].label, u"25c"_s);
    data->Settings->WriteString(u"CashUp"_s, u"Denominations"_s, QString());

    sale(u"anna"_s, u"Cash"_s, 500);
    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    ASSERT_TRUE(start(logic, u"anna"_s));
    // R200 R100 R50 R20 R10 R5 R2 R1 50c 20c 10c
    logic.CountCash({u"2"_s, {}, u"1"_s, {}, {}, {}, {}, u"1"_s, u"1"_s, {}, u"3"_s});
    // 2 × 200 + 1 × 50 + 1 × 1 + 1 × 0.50 + 3 × 0.10 = 451.80, with the empty entries counting as
    // none.
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"CountCashTotal"_s), 451.80);
    prompts.ExpectMessage(u"The number of R20 must be a whole number of 0 or more, not '-1'."_s);
    // A negative count is refused with a message that names the denomination, and the earlier
    // total stays.
    logic.CountCash({u"1"_s, {}, {}, u"-1"_s});
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"CountCashTotal"_s), 451.80);
}

TEST_F(CashUpTest, TheSlipOfAnAcceptedCashUpAndACashiersWithoutTheSystemTotals) {
    struct Case {
        QString user;
        int rights;
        bool shows;
    };
    // A manager with rights 5 gets the system totals and the difference on the slip; a cashier
    // with rights 3 gets only what was counted.
    for (const Case& c : {Case{u"boss"_s, 5, true}, Case{u"anna"_s, 3, false}}) {
        SCOPED_TRACE(c.user.toStdString());
        LoginAs(c.user, c.rights);
        sale(c.user, u"Cash"_s, 80);
        CashUpLogic logic(*data, prompts, drawer);
        logic.Open();
        ASSERT_TRUE(start(logic, c.user));
        // Printing before the accept only gives the message, as the two titles checked after the
        // loop show.
        prompts.ExpectMessage(u"Accept the cash up first!"_s);
        logic.PrintSlip();
        logic.SetCounted(Tender::Cash, u"75"_s);
        ASSERT_TRUE(RunAction(prompts, [&] { logic.AcceptCashUp(); }));
        // The canvas keeps the marks of earlier prints, so they are cleared before the slip whose
        // text is checked.
        drawer.page.marks.clear();
        logic.PrintSlip();
        const QStringList texts = drawer.page.Texts();
        EXPECT_TRUE(texts.contains(u"User: "_s + c.user));
        EXPECT_TRUE(texts.contains(u"R 75.00"_s));
        EXPECT_EQ(texts.contains(u"Real"_s), c.shows);
        EXPECT_EQ(texts.contains(u"Difference"_s), c.shows);
        // 80 sold less 75 counted leaves 5.
        EXPECT_EQ(texts.contains(u"R 5.00"_s), c.shows); // 80 less 75
    }
    EXPECT_EQ(drawer.titles, (QStringList{u"Cash Up"_s, u"Cash Up"_s}));

    // A newer cash-up of the boss's: the cashier still sees and prints her own.
    test::ExecOnTestDb(u"insert into cashup_db (`Date`, `User`, `TimeStamp`, CountCashTotal) values "
                       "(20261212, 'boss', '2026/12/12 20:00', 999)"_s);
    // After the loop anna is still the one logged in, so her slip must ignore the newer cash-up
    // row of boss's.
    CashUpLogic cashier(*data, prompts, drawer);
    cashier.Open();
    drawer.page.marks.clear();
    cashier.PrintSlip();
    EXPECT_TRUE(drawer.page.Texts().contains(u"User: anna"_s));
    EXPECT_FALSE(drawer.page.Texts().contains(u"R 999.00"_s));
    // A manager prints the cash-up of the user chosen.
    LoginAs(u"chief"_s, 5);
    CashUpLogic manager(*data, prompts, drawer);
    manager.Open();
    // A manager's slip follows SelectUser, so the newest row of all is not the one used.
    manager.SelectUser(u"anna"_s);
    drawer.page.marks.clear();
    manager.PrintSlip();
    EXPECT_TRUE(drawer.page.Texts().contains(u"User: anna"_s));
    manager.SelectUser(u"boss"_s);
    drawer.page.marks.clear();
    manager.PrintSlip();
    EXPECT_TRUE(drawer.page.Texts().contains(u"R 999.00"_s));
}

TEST_F(CashUpTest, AUserWithAFullLengthNameIsCashedUp) {
    // A user name of 45 characters must be stored in cashup_db whole.
    const QString name(45, u'n');
    sale(name, u"Cash"_s, 20);
    CashUpLogic logic(*data, prompts, drawer);
    logic.Open();
    ASSERT_TRUE(start(logic, name));
    ASSERT_TRUE(RunAction(prompts, [&] { logic.AcceptCashUp(); }));
    EXPECT_EQ(Statement(data->Connection, u"select `User` from cashup_db"_s).Value<QString>({}),
              name);
    EXPECT_EQ(uncounted(u"invoice_db"_s), 0);
}

} // namespace
