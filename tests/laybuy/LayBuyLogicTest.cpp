// Lay-buys on a real till: a sale converted with its deposit, paid off in
// instalments down to the last cent, and the failures that must write nothing.
#include "laybuy/LayBuyLogic.h"

#include "core/Helpers.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "core/UserAction.h"
#include "pos/PosFixture.h"
#include "pos/Receipts.h"
#include "print/PageWriter.h"

#include <QThread>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Stands in for the lay-buy windows and records every side effect. Drawer openings are counted,
// each printed kind or title is listed in order, and every page is rendered into the single shared
// canvas so a test can read the receipt's text afterwards.
struct RecordingLayBuyWindows : LayBuyWindows {
    void OpenDrawer() override { ++drawer; }
    void PrintSale(const QString& kind) override { printed.append(kind); }
    // The title is recorded before rendering, and render runs at once inside the call, so the
    // page's texts can be read as soon as the print call returns.
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override {
        printed.append(title);
        PageWriter writer(page);
        render(writer);
    }
    int drawer = 0;
    QStringList printed;
    RecordingCanvas page;
};

// Each test starts with lay-buys enabled, a three-month term, a 10 % deposit, and one stocked item
// that the sales below scan twice.
class LayBuyTest : public test::PosFixture {
protected:
    void SetUp() override {
        PosFixture::SetUp();
        data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
        data->Settings->WriteInteger(u"LayBuySetup"_s, u"Term"_s, 3);
        data->Settings->WriteFloat(u"LayBuySetup"_s, u"Deposit"_s, 10);
        // The tests show these numbers are the selling price 500 (two scans total 1000), the cost
        // 300 (two give a CostTotal of 600.00) and 5 on hand.
        bed = addStock({u"Bed"_s, u"111"_s, 500, 300, 5});
        // The lay-buy logic is built last, after the settings and stock exist, on the fixture's
        // data form, prompts and recording windows.
        layBuy = std::make_unique<LayBuyLogic>(*data, prompts, layBuyWindows);
    }
    void TearDown() override {
        // The lay-buy logic is built on the fixture's data form, so it is destroyed before the
        // fixture tears that form down.
        layBuy.reset();
        PosFixture::TearDown();
    }
    // A sale of two beds (1000.00) handed to the lay-buy window.
    void saleOf1000() {
        openWithNewInvoice();
        scan(u"111"_s);
        scan(u"111"_s);
        // An ASSERT inside a helper ends only the helper, not the calling test, so a wrong total
        // still lets the caller run on and fail its own checks.
        ASSERT_DOUBLE_EQ(logic->InvoiceTotal(), 1000);
        act([this] { layBuy->OpenPos(logic->InvoiceTotal()); });
    }
    // An empty payment type skips choosing one, which lets a test reach the "choose payment type
    // first" refusal. The result is act's, which the tests expect to be true when the conversion
    // is stored and false when the database refuses it.
    bool accept(const QString& term, const QString& deposit, const QString& type = u"Cash"_s) {
        layBuy->view().term = term;
        layBuy->view().deposit = deposit;
        if (!type.isEmpty()) layBuy->ChoosePaymentType(type);
        return act([this] { layBuy->Accept(); });
    }
    bool pay(const QString& amount, const QString& type = u"Cash"_s) {
        // Refresh runs first so the window reflects the stored lay-buy. The amount is typed after
        // it, so DoPayment sees this amount rather than any the window filled in (OpenMain
        // proposes 300.00, for example).
        act([this] { layBuy->Refresh(); });
        layBuy->view().amountToPay = amount;
        if (!type.isEmpty()) layBuy->ChoosePaymentType(type);
        return act([this] { layBuy->DoPayment(); });
    }
    qlonglong invNo() { return data->InvoiceTable.Value(u"InvNo"_s).toLongLong(); }
    int transRows() { return scalar(u"select count(*) from trans_db"_s).toInt(); }
    // This reads the stock row of the item created in SetUp straight from the database, not
    // through any dataset.
    double bedsOnHand() { return scalar(u"select Qty from stock_db where Nr = "_s + QString::number(bed)).toDouble(); }

    RecordingLayBuyWindows layBuyWindows;
    std::unique_ptr<LayBuyLogic> layBuy;
    int bed = 0;
};

// The premium is the owing spread over the typed term: (1000 − 100) / 3 = 300.00 and 900 / 6 =
// 150.00. A sale that already carries a number keeps it, while an unnumbered one takes the next
// one from the counter.
TEST_F(LayBuyTest, ASaleBecomesALayBuyWithItsDepositAndNumber) {
    struct Case {
        QString term;
        double premium;
        qlonglong storedNumber; // 0: the sale has no number yet
    };
    const Case cases[] = {{u"3"_s, 300.00, 0}, {u"6"_s, 150.00, 0}, {u"3"_s, 300.00, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.toStdString() + " " + std::to_string(c.storedNumber));
        saleOf1000();
        // The deposit the window proposes comes from the 10 % setting: 10 % of 1000.00 is 100.00.
        EXPECT_EQ(layBuy->view().deposit, u"100.00"_s); // 10 % of the total
        if (c.storedNumber) {
            // This numbers the sale behind the dataset's back, then refreshes the record so the
            // window works on what is stored.
            exec(u"update invoice_db set InvNo = 77 where Nr = "_s + data->InvoiceTable.Text(u"Nr"_s));
            data->InvoiceTable.RefreshRecord();
        }
        // The counter is read before Accept, so an unnumbered sale is expected to receive counter
        // + 1.
        const qlonglong counter = scalar(u"select InvNo from global_db"_s).toLongLong();
        layBuy->view().term = c.term;
        layBuy->view().deposit = u"100"_s;
        act([this] { layBuy->CalculatePremium(); });
        EXPECT_EQ(layBuy->view().setupPremium, FormatMoney(c.premium));
        // The yes/no answer is queued before Accept, because Accept asks this question before it
        // stores anything.
        prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
        ASSERT_TRUE(accept(c.term, u"100"_s));

        const Dataset& inv = data->InvoiceTable;
        EXPECT_EQ(inv.Text(u"InvClose"_s), u"LaybO"_s);
        EXPECT_DOUBLE_EQ(inv.Number(u"Premium"_s), c.premium);
        EXPECT_EQ(inv.Integer(u"TermMonths"_s), 3); // the setting, not the typed term
        EXPECT_DOUBLE_EQ(inv.Number(u"InvTotal"_s), 1000);
        EXPECT_EQ(inv.Text(u"InvoiceType"_s), u"LayBuy"_s);
        if (c.storedNumber) {
            EXPECT_EQ(invNo(), 77);
        } else {
            EXPECT_EQ(invNo(), counter + 1);
            // Taking a number also moves the shared counter up to it, so the next sale cannot get
            // the same number.
            EXPECT_EQ(scalar(u"select InvNo from global_db"_s).toLongLong(), invNo());
        }
        // The expression "Date = InvDate" yields 1 when the deposit row carries the invoice's
        // date. The row must also show the payment type chosen and the logged-in user as the
        // payer.
        EXPECT_EQ(scalar(u"select concat(Description, ' ', Ammount, ' ', Date = "_s + inv.Text(u"InvDate"_s) +
                         u", ' ', PaymentType, ' ', PaymentBy) from trans_db where LinkID = "_s +
                         QString::number(invNo()))
                      .toString(),
                  u"Deposit 100.00 1 Cash anna"_s);
        EXPECT_TRUE(layBuy->view().closeWindow);
        act([this] { layBuy->Refresh(); });
        EXPECT_EQ(layBuy->view().owing, u"900.00"_s);
        EXPECT_DOUBLE_EQ(bedsOnHand(), 5); // the goods stay until paid up
        // The flag is cleared so that the next iteration's check shows that iteration's own Accept
        // set it.
        layBuy->view().closeWindow = false;
    }
    // Three successful conversions give three drawer openings and three sale prints, one of each
    // per case.
    EXPECT_EQ(layBuyWindows.drawer, 3);
    EXPECT_EQ(layBuyWindows.printed, (QStringList{u"Other"_s, u"Other"_s, u"Other"_s}));
}

// Every case must end with its message shown, the sale still open and no transaction row written.
TEST_F(LayBuyTest, InputThatGivesNoPremiumIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        QString term, deposit, type, message;
    };
    // The cases cover: no payment type; a term outside 1..120 or not a number; a deposit with a
    // letter in it or SQL text in it, both refused as non-numbers; and a deposit outside
    // 0.00..total, where 1000.01 fails by a single cent and -1 is below zero.
    const Case cases[] = {
        {u"3"_s, u"100"_s, {}, u"Choose Payment Type first!"_s},
        {u"0"_s, u"100"_s, u"Cash"_s, u"The term must be a whole number of months from 1 to 120."_s},
        {u"three"_s, u"100"_s, u"Cash"_s, u"The term must be a whole number of months from 1 to 120."_s},
        {u"3"_s, u"1O0"_s, u"Cash"_s, u"'1O0' is not a valid deposit."_s},
        {u"3"_s, u"100); drop table trans_db; --"_s, u"Cash"_s,
         u"'100); drop table trans_db; --' is not a valid deposit."_s},
        {u"3"_s, u"1000.01"_s, u"Cash"_s, u"The deposit must be from 0.00 to the lay-buy's total, 1000.00."_s},
        {u"3"_s, u"-1"_s, u"Cash"_s, u"The deposit must be from 0.00 to the lay-buy's total, 1000.00."_s},
    };
    saleOf1000();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // A fresh logic is built for each case so that a payment type chosen in an earlier case
        // cannot carry over into the first case, which relies on none being chosen.
        layBuy = std::make_unique<LayBuyLogic>(*data, prompts, layBuyWindows);
        act([this] { layBuy->OpenPos(logic->InvoiceTotal()); });
        prompts.ExpectMessage(c.message);
        accept(c.term, c.deposit, c.type);
        // Only the one message is scripted, so this check shows that it was shown and that nothing
        // else was consumed.
        prompts.VerifyAllAnswered();
        EXPECT_EQ(status(), u"Open"_s);
        EXPECT_EQ(transRows(), 0);
    }
    EXPECT_EQ(layBuyWindows.drawer, 0);
}

// The deposit's insert is refused, and the conversion must leave nothing behind: no lay-buy state,
// no number, no counter step and no side effects.
TEST_F(LayBuyTest, AnAcceptWhoseDepositIsRefusedLeavesTheSaleAsStored) {
    saleOf1000();
    const qlonglong counter = scalar(u"select InvNo from global_db"_s).toLongLong();
    // Refused inserts into trans_db surface as the "refused by test" message that is scripted
    // below.
    test::RefuseOnTestDb(u"trans_db"_s, u"insert"_s);
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(accept(u"3"_s, u"100"_s));
    // Neither the lay-buy nor its number: the sale is open, unnumbered, and
    // the counter where it was; no drawer, no receipt.
    EXPECT_EQ(status(), u"Open"_s);
    // Both the dataset's stored value and the database row are checked, so neither the shown
    // record nor the table keeps a half-made lay-buy.
    EXPECT_EQ(data->InvoiceTable.StoredValue(u"InvClose"_s).toString(), u"Open"_s);
    // This query has no where clause because this test holds only the one invoice.
    EXPECT_EQ(scalar(u"select concat(InvClose, ' ', InvNo) from invoice_db"_s).toString(), u"Open 0"_s);
    EXPECT_EQ(scalar(u"select InvNo from global_db"_s).toLongLong(), counter);
    EXPECT_EQ(transRows(), 0);
    EXPECT_EQ(layBuyWindows.drawer, 0);
    EXPECT_TRUE(layBuyWindows.printed.isEmpty());
    EXPECT_FALSE(layBuy->view().closeWindow);
}

// With 900.00 owing after the deposit, payments are taken down to exactly 0.00. Only that last
// payment closes the lay-buy, stamps its cost and removes the goods from stock.
TEST_F(LayBuyTest, PayingOffToTheLastCentClosesItAndTakesTheGoodsOffStock) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"100"_s));
    act([this] { layBuy->OpenMain(); });
    ASSERT_TRUE(data->InvoiceTable.Locate(u"InvClose"_s, u"LaybO"_s));
    // The proposed instalment equals the premium set at Accept: 900.00 over 3 months is 300.00.
    EXPECT_EQ(layBuy->view().amountToPay, u"300.00"_s);

    prompts.ExpectMessage(u"Choose Payment type first!"_s);
    // With no type chosen, the payment is refused with a message; note the lowercase "type" here,
    // unlike Accept's message.
    pay(u"300"_s, {});
    ASSERT_TRUE(pay(u"300"_s, u"CreditCard"_s));
    EXPECT_EQ(layBuy->view().owing, u"600.00"_s);
    prompts.ExpectMessage(u"You paying of too much for this Lay Buy account!"_s);
    // 600.01 exceeds the 600.00 still owing by one cent, so the payment is refused.
    pay(u"600.01"_s);
    prompts.ExpectMessage(u"'6oo' is not a valid amount."_s);
    pay(u"6oo"_s);
    // The two rows are the deposit and the card payment; none of the refused attempts wrote
    // anything.
    EXPECT_EQ(transRows(), 2);
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybO"_s);
    // concat_ws skips NULLs, so an unclosed lay-buy with no CostTotal yields just "0" (CloseTime
    // is null). After closing it yields "1 600.00".
    const QString closing = u"select concat_ws(' ', CloseTime is not null, CostTotal) from invoice_db where InvNo = "_s +
                            QString::number(invNo());
    EXPECT_EQ(scalar(closing).toString(), u"0"_s); // the overview does not count it yet

    // Exactly the 600.00 owing closes the lay-buy (LaybC), dates it today, and takes both beds off
    // stock: 5 − 2 = 3.
    ASSERT_TRUE(pay(u"600.00"_s));
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybC"_s);
    EXPECT_EQ(scalar(closing).toString(), u"1 600.00"_s); // two beds at 300
    EXPECT_EQ(data->InvoiceTable.Integer(u"InvDate"_s), DateToInt(QDate::currentDate()));
    EXPECT_EQ(layBuy->view().owing, u"0.00"_s);
    EXPECT_DOUBLE_EQ(bedsOnHand(), 3);
    EXPECT_EQ(layBuyWindows.drawer, 3); // the deposit and two payments
    // The rows are listed in insertion order: the deposit in cash, the card instalment, then the
    // final cash payment.
    EXPECT_EQ(scalar(u"select group_concat(PaymentType order by Nr) from trans_db"_s).toString(),
              u"Cash,CreditCard,Cash"_s);
}

TEST_F(LayBuyTest, APaymentReducesTheOldestBucketAndAFailedOneWritesNothing) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"100"_s));
    // This sets the ageing buckets directly, so the payment's effect on them can be read back.
    exec(u"update invoice_db set Days90 = 50, Days30 = 200"_s);
    act([this] { layBuy->OpenMain(); });
    // The 80.00 comes entirely off Days90 and drives it below zero, 50 − 80 = −30.00, while Days30
    // keeps its 200.00.
    ASSERT_TRUE(pay(u"80"_s));
    EXPECT_EQ(scalar(u"select concat(Days90, ' ', Days30) from invoice_db where InvClose = 'LaybO'"_s).toString(),
              u"-30.00 200.00"_s);

    // The last payment cannot take the goods off stock: nothing of it stays.
    test::RefuseOnTestDb(u"stock_db"_s, u"update"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(pay(u"820"_s));
    // The payment row, the bucket change and the close are all absent afterwards, and the stock is
    // untouched.
    EXPECT_EQ(transRows(), 2);
    EXPECT_EQ(scalar(u"select concat(InvClose, ' ', Days30) from invoice_db where Nr = "_s +
                     data->InvoiceTable.Text(u"Nr"_s))
                  .toString(),
              u"LaybO 200.00"_s);
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybO"_s);
    EXPECT_DOUBLE_EQ(bedsOnHand(), 5);
    test::AllowOnTestDb(u"stock_db"_s, u"update"_s);
    // With updates allowed again, the identical payment goes through and closes the lay-buy.
    ASSERT_TRUE(pay(u"820"_s));
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybC"_s);
}

// Rows 5 and 7 are open lay-buys and 6 is a paid one; 8 is an ordinary closed sale that the
// lay-buy list does not show.
TEST_F(LayBuyTest, TheListSortsByATitleAndSearchesFromTheStartOfAValue) {
    for (const char16_t* row : {u"(5, 'LaybO', 300, 'Mary Smith', 'R-9')", u"(6, 'LaybC', 100, 'john Doe', 'R-1')",
                                u"(7, 'LaybO', 200, 'Peter Pan', 'X-2')", u"(8, 'Close', 50, 'Not one', 'R-3')"})
        exec(u"insert into invoice_db (InvNo, InvClose, InvTotal, ClientName, ClientVatNo) values "_s +
             QString::fromUtf16(row));
    act([this] { layBuy->OpenMain(); });
    // QString::number prints the doubles without decimals, so the totals read 300 100 200 and not
    // 300.00 and so on.
    auto totals = [this] {
        QStringList t;
        for (int row = 0; row < data->InvoiceTable.RecordCount(); ++row)
            t.append(QString::number(data->InvoiceTable.ValueAt(row, u"InvTotal"_s).toDouble()));
        return t.join(u' ');
    };
    EXPECT_EQ(totals(), u"300 100 200"_s); // by number
    const QStringList expected[] = {{u"100 200 300"_s}, {u"300 200 100"_s}, {u"100 200 300"_s}};
    for (const QStringList& want : expected) {
        // Repeated clicks on the same column alternate the order: ascending, then descending, then
        // ascending again.
        act([this] { layBuy->SortByColumn(5); }); // Inv Total
        EXPECT_EQ(totals(), want.front());
    }
    // "JOHN" finds "john Doe", so letter case does not matter to the name search.
    act([this] { layBuy->SearchFor(LayBuyLogic::Search::Name, u"JOHN"_s); });
    EXPECT_EQ(invNo(), 6);
    // The reference search matches ClientVatNo: "x-" finds "X-2" and none of the "R-" rows.
    act([this] { layBuy->SearchFor(LayBuyLogic::Search::Ref, u"x-"_s); });
    EXPECT_EQ(invNo(), 7);
    act([this] { layBuy->SearchFor(LayBuyLogic::Search::InvNo, u"5"_s); });
    EXPECT_EQ(invNo(), 5);
}

TEST_F(LayBuyTest, AcceptConvertsOnlyTheOpenSaleHandedOverAsStoredUnderLock) {
    // What another workstation made of the handed sale before "Accept":
    // only an open sale becomes a lay-buy; a lay-buy already is one.
    struct Case {
        // storedState is written behind the window's back. An empty message means Accept must
        // refuse silently, as it does for a sale already stored as LaybO.
        QString storedState, message;
    };
    const Case cases[] = {
        {u"Close"_s,
         u"Only an open sale can become a lay-buy: this sale is stored as \"Close\"."_s},
        {u"LaybC"_s,
         u"Only an open sale can become a lay-buy: this sale is stored as \"LaybC\"."_s},
        {u"LaybO"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedState.toStdString());
        saleOf1000();
        const QString nr = data->InvoiceTable.Text(u"Nr"_s);
        exec(u"update invoice_db set InvClose = '"_s + c.storedState +
             u"', InvNo = 500 where Nr = "_s + nr);
        // This is taken before Accept, so the check below shows that the refused Accept added no
        // transaction rows.
        const int rows = transRows();
        prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
        // The message is queued only for the states that produce one; the LaybO case expects none.
        if (!c.message.isEmpty()) prompts.ExpectMessage(c.message);
        accept(u"3"_s, u"100"_s);
        prompts.VerifyAllAnswered();
        EXPECT_EQ(scalar(u"select InvClose from invoice_db where Nr = "_s + nr).toString(),
                  c.storedState);
        EXPECT_EQ(transRows(), rows);
        EXPECT_EQ(layBuyWindows.drawer, 0);
        // A refused conversion must leave the window open, with no drawer opened.
        EXPECT_FALSE(layBuy->view().closeWindow);
    }

    // The list in the till shows every sale: a closed one made current
    // after the window opened is left alone, the handed sale converted.
    saleOf1000();
    const QString handed = data->InvoiceTable.Text(u"Nr"_s);
    // A closed sale is added and made the current row after the window was opened with the handed
    // sale's total.
    exec(
        u"insert into invoice_db (InvNo, InvClose, InvTotal, InvBy, InvDate) values (900, 'Close', 40, 'anna', "_s +
        QString::number(DateToInt(QDate::currentDate())) + u")"_s);
    act([this] { data->InvoiceTable.Refresh(); });
    ASSERT_TRUE(data->InvoiceTable.Locate(u"InvNo"_s, 900));
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    // Accept works on the handed sale by its own record, not on whichever row is current, and it
    // ends with that sale current again.
    ASSERT_TRUE(accept(u"3"_s, u"100"_s));
    EXPECT_EQ(scalar(u"select InvClose from invoice_db where InvNo = 900"_s).toString(),
              u"Close"_s);
    EXPECT_EQ(scalar(u"select InvClose from invoice_db where Nr = "_s + handed).toString(),
              u"LaybO"_s);
    EXPECT_EQ(data->InvoiceTable.Text(u"Nr"_s), handed);
    EXPECT_EQ(scalar(u"select count(*) from trans_db where LinkID = 900"_s).toInt(), 0);
}

TEST_F(LayBuyTest, ADepositOfTheWholeTotalPaysTheLayBuyUpAtOnce) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"1000"_s));
    EXPECT_EQ(scalar(u"select concat(InvClose, ' ', InvDate = "_s +
                     QString::number(DateToInt(QDate::currentDate())) +
                     u") from invoice_db where InvNo = "_s + QString::number(invNo()))
                  .toString(),
              u"LaybC 1"_s);
    EXPECT_EQ(scalar(u"select concat_ws(' ', CloseTime is not null, CostTotal) from invoice_db where InvNo = "_s +
                     QString::number(invNo()))
                  .toString(),
              u"1 600.00"_s);
    EXPECT_DOUBLE_EQ(bedsOnHand(), 3);
    act([this] { layBuy->Refresh(); });
    EXPECT_EQ(layBuy->view().owing, u"0.00"_s);
    EXPECT_EQ(layBuyWindows.drawer, 1);
}

TEST_F(LayBuyTest, AWholeDepositWhoseStockCannotBeTakenOffLeavesTheSaleOpen) {
    saleOf1000();
    test::RefuseOnTestDb(u"stock_db"_s, u"update"_s);
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(accept(u"3"_s, u"1000"_s));
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"Open"_s); // shown as stored
    EXPECT_EQ(scalar(u"select concat(InvClose, ' ', InvNo) from invoice_db"_s).toString(),
              u"Open 0"_s);
    EXPECT_EQ(transRows(), 0);
    EXPECT_DOUBLE_EQ(bedsOnHand(), 5);
    EXPECT_EQ(layBuyWindows.drawer, 0);
}

TEST_F(LayBuyTest, PaymentsAreTakenOnlyOnALayBuyStillOpenAsStored) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"100"_s));
    act([this] { layBuy->OpenMain(); });
    ASSERT_TRUE(data->InvoiceTable.Locate(u"InvClose"_s, u"LaybO"_s));
    const QString nr = data->InvoiceTable.Text(u"Nr"_s);
    // Another workstation changed the lay-buy after it was shown here.
    for (const QString& state : {u"Close"_s, u"Open"_s, u"LaybC"_s}) {
        SCOPED_TRACE(state.toStdString());
        exec(u"update invoice_db set InvClose = 'LaybO' where Nr = "_s + nr);
        act([this] { data->InvoiceTable.RefreshRecord(); });
        act([this] { layBuy->Refresh(); });
        exec(u"update invoice_db set InvClose = '"_s + state + u"' where Nr = "_s + nr);
        prompts.ExpectMessage(u"Payments are taken only on an open lay-buy (\"LaybO\")."_s);
        pay(u"300"_s);
        prompts.VerifyAllAnswered();
        EXPECT_EQ(transRows(), 1);
        EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), state); // shown as stored
        // Refused at once now that the window shows what is stored.
        prompts.ExpectMessage(u"Payments are taken only on an open lay-buy (\"LaybO\")."_s);
        pay(u"300"_s);
        EXPECT_EQ(transRows(), 1);
    }
    EXPECT_DOUBLE_EQ(bedsOnHand(), 5);
}

// The foreign rows share this lay-buy's LinkID or the closed sale's number but carry BranchNo 7,
// so they must not count as this lay-buy's payments.
TEST_F(LayBuyTest, ALayBuysPaymentsAreThoseOfItsNumberAndBranch) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"100"_s));
    const QString no = QString::number(invNo());
    // Branch 7's lay-buy of the same number, and its payment; a closed sale
    // whose number another branch's lay-buy also carries.
    exec(
        u"insert into trans_db (Description, Ammount, LinkID, BranchNo) values ('Payment', 250, "_s +
        no + u", 7), ('Deposit', 10, 901, 7)"_s);
    exec(
        u"insert into invoice_db (InvNo, InvClose, InvTotal, BranchNo, InvDate) values (901, 'Close', 40, 0, "_s +
        QString::number(DateToInt(QDate::currentDate())) + u")"_s);
    act([this] { layBuy->OpenMain(); });
    ASSERT_TRUE(data->InvoiceTable.Locate(u"InvNo"_s, invNo()));
    // Only this branch's 100.00 deposit is counted as paid, and only one transaction row is
    // listed.
    EXPECT_EQ(layBuy->view().paid, u"100.00"_s);
    EXPECT_EQ(data->TransQuery.RecordCount(), 1);
    // 900.00 is exactly what is owing from this branch's own rows; if branch 7's 250 were counted,
    // the payment would be refused as too much.
    ASSERT_TRUE(pay(u"900"_s)); // the whole owing here; branch 7's 250 does not count
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybC"_s);

    // Deleting takes the invoice's own payments and no other branch's.
    layBuy.reset();
    // Deleting invoices needs the higher rights of this login.
    LoginAs(u"boss"_s, 5);
    act([this] { logic->Open(); });
    for (const QString& number : {no, u"901"_s}) {
        ASSERT_TRUE(data->InvoiceTable.Locate(u"InvNo"_s, number.toInt()));
        prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Invoice!"_s, true);
        ASSERT_TRUE(act([this] { logic->DeleteInvoice(); }));
    }
    // Only the branch-7 rows survive, so each deletion removed its own invoice's rows alone.
    EXPECT_EQ(
        scalar(u"select group_concat(concat(LinkID, '/', BranchNo) order by Nr) from trans_db"_s)
            .toString(),
        no + u"/7,901/7"_s);
}

// Each till reads 900.00 owing before any payment is stored, so only the stored total read under
// the lay-buy's lock can stop a third payment of 400.
TEST_F(LayBuyTest, ThreeTillsPayingOneLayBuyAtOnceNeverPayMoreThanItsTotal) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"100"_s)); // 900 owing
    const qlonglong no = invNo();
    // Each till has looked at the lay-buy (900 owing) before any pays 400.
    struct TillPrompts : Prompts {
        void Message(const QString& text) override { shown.append(text); }
        bool YesNo(const QString&) override { return true; }
        bool OkCancel(const QString&) override { return true; }
        QString SaveFileName(const FileDialogOptions&) override { return {}; }
        QString OpenFileName(const FileDialogOptions&) override { return {}; }
        void Beep() override {}
        QStringList shown;
    };
    constexpr int kTills = 3;
    // Each thread writes only its own slot, and the slots are read only after every thread has
    // joined.
    QStringList said[kTills];
    auto till = [&](int t) {
        // Each till has its own data form with its own connection, so the row lock separates them
        // as it would separate workstations.
        auto form = NewDataForm(u"till"_s + QString::number(t));
        form->LoggedInUser = u"anna"_s;
        form->LoggedInRights = 3;
        TillPrompts answers;
        RecordingLayBuyWindows windows;
        LayBuyLogic logic(*form, answers, windows);
        RunAction(answers, [&] {
            logic.OpenMain();
            form->InvoiceTable.Locate(u"InvNo"_s, no);
            logic.Refresh();
            logic.view().amountToPay = u"400"_s;
            logic.ChoosePaymentType(u"Cash"_s);
            logic.DoPayment();
        });
        said[t] = answers.shown;
    };
    // Another workstation holds the lay-buy's row meanwhile: every till
    // has read 900 owing and waits at the lock.
    std::vector<std::thread> tills;
    {
        Transaction hold(data->Connection);
        // This holds the row lock from the test's own connection, so every till that reaches its
        // payment waits here.
        Statement(data->Connection, u"select InvClose from invoice_db where InvNo = ? for update"_s)
            .Bind(no)
            .Rows();
        for (int t = 0; t < kTills; ++t)
            tills.emplace_back(till, t);
        // The sleep gives the threads time to read and block. It must stay shorter than a
        // payment's wait for the lock; otherwise tills would report the busy message and the
        // single-message check would fail.
        QThread::msleep(1500);
        hold.Commit();
    }
    for (std::thread& t : tills)
        t.join();
    // Two payments of 400 fit; the third is refused under the lay-buy's lock.
    EXPECT_EQ(scalar(u"select sum(Ammount) from trans_db where LinkID = "_s + QString::number(no))
                  .toDouble(),
              900);
    EXPECT_EQ((said[0] + said[1] + said[2]),
              QStringList{u"You paying of too much for this Lay Buy account!"_s});
}

// Another connection holds the open lay-buy's row for update, so the payment waits, gives up with
// a message and stores nothing.
TEST_F(LayBuyTest, APaymentWaitsAFewSecondsForAnotherTillThenSaysSo) {
    saleOf1000();
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    ASSERT_TRUE(accept(u"3"_s, u"100"_s));
    act([this] { layBuy->OpenMain(); });
    ASSERT_TRUE(data->InvoiceTable.Locate(u"InvClose"_s, u"LaybO"_s));
    auto other = NewDataForm(u"other"_s);
    Transaction busy(other->Connection);
    Statement(other->Connection, u"select InvClose from invoice_db where InvClose = 'LaybO' for update"_s).Rows();
    prompts.ExpectMessage(
        u"Another workstation is changing this lay-buy right now. Nothing was stored: try again in a moment."_s);
    EXPECT_FALSE(pay(u"300"_s));
    // Rolling back releases the lock, so the same payment then succeeds.
    busy.Rollback();
    EXPECT_EQ(transRows(), 1); // the deposit only
    ASSERT_TRUE(pay(u"300"_s)); // free again
}

} // namespace

namespace {

// Runs a step (another workstation's) when the next question is asked.
struct PromptsWithHook : test::ScriptedPrompts {
    // The hook is cleared by std::exchange before it runs, so it fires only at the first question,
    // before the scripted answer is given.
    bool YesNo(const QString& text) override {
        if (onQuestion) std::exchange(onQuestion, nullptr)();
        return ScriptedPrompts::YesNo(text);
    }
    std::function<void()> onQuestion;
};

class LayBuyCancelTest : public LayBuyTest {
protected:
    // A lay-buy of 1000.00 with 100.00 deposit (cash) and 200.00 paid by card,
    // shown in the main window to a manager.
    void paidLayBuy() {
        // Afterwards the lay-buy holds 100.00 cash and 200.00 card, 300.00 paid in all, and is
        // current and refreshed for a user with rights 4.
        saleOf1000();
        prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
        ASSERT_TRUE(accept(u"3"_s, u"100"_s));
        ASSERT_TRUE(pay(u"200"_s, u"CreditCard"_s));
        LoginAs(u"boss"_s, 4);
        act([this] { layBuy->OpenMain(); });
        ASSERT_TRUE(data->InvoiceTable.Locate(u"InvClose"_s, u"LaybO"_s));
        act([this] { layBuy->Refresh(); });
    }
    // The wording fixes paid 300.00 and a fee of 50.00, matching the CancelFee each test writes
    // before paidLayBuy.
    QString question(const QString& refund) {
        return u"Cancel lay-buy 0 / "_s + QString::number(invNo()) +
               u" of Cash? Paid 300.00, cancellation fee "
               "50.00, refund "_s +
               refund + u". The goods stay in stock."_s;
    }
};

TEST_F(LayBuyCancelTest, WhatWasPaidLessTheFeeIsRefundedAndTheLayBuyKeepsItsHistory) {
    data->Settings->WriteString(u"LayBuySetup"_s, u"CancelFee"_s, u"50"_s);
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"Driver Receipt"_s);
    paidLayBuy();
    layBuyWindows.printed.clear();
    const qlonglong number = invNo();

    // The rights-3 user is refused with the permission message, then the rights-4 user without a
    // payment type is refused; neither reaches the question.
    LoginAs(u"till"_s, 3);
    prompts.ExpectMessage(kPermission);
    act([this] { layBuy->CancelLayBuy(); });
    LoginAs(u"boss"_s, 4);
    prompts.ExpectMessage(u"Choose Payment type first!"_s);
    act([this] { layBuy->CancelLayBuy(); });
    layBuy->ChoosePaymentType(u"Cash"_s);
    prompts.ExpectYesNo(question(u"250.00 in Cash"_s), false);
    act([this] { layBuy->CancelLayBuy(); });
    // Declining the question writes nothing: only the deposit and the card payment remain.
    EXPECT_EQ(transRows(), 2);
    const int drawer = layBuyWindows.drawer;

    prompts.ExpectYesNo(question(u"250.00 in Cash"_s), true);
    ASSERT_TRUE(act([this] { layBuy->CancelLayBuy(); }));
    // The refund is 300.00 paid less the 50.00 fee, stored negative in the chosen type by the
    // cancelling user. "BranchNo <=> 0" is MySQL's null-safe equality and gives 1.
    EXPECT_EQ(scalar(u"select concat_ws('|', Description, Ammount, PaymentType, PaymentBy, "
                     u"BranchNo <=> 0) from "
                     "trans_db order by Nr desc limit 1"_s)
                  .toString(),
              u"Refund|-250.00|Cash|boss|1"_s);
    // The lay-buy is marked LaybX with SyncHQ cleared, and its row stays in the table.
    EXPECT_EQ(
        scalar(u"select concat(InvClose, '|', SyncHQ is null) from invoice_db where InvNo = "_s +
               QString::number(number))
            .toString(),
        u"LaybX|1"_s);
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybX"_s);
    // Paid, refunded and the fee kept; nothing owed.
    EXPECT_EQ(layBuy->view().paid, u"300.00"_s);
    EXPECT_EQ(layBuy->view().owing, u"0.00"_s);
    EXPECT_EQ(layBuy->view().cancelled,
              u"Cancelled "_s + IntToDateText(DateToInt(QDate::currentDate())) +
                  u": refunded R 250.00, fee kept R 50.00"_s);
    // The statement says the same, and owes nothing.
    {
        // The A4 statement is rendered into a canvas of its own, so its texts stay apart from the
        // recorded receipt.
        const SaleDoc sale = ReadSale(*data);
        RecordingCanvas page;
        PageWriter writer(page);
        PrintA4Invoice(sale, A4Layout(), writer);
        const QStringList texts = page.Texts();
        for (const QString& t : {u"Payed: R 300.00"_s, u"Cancelled, refunded: R 250.00"_s,
                                 u"Cancellation fee: R 50.00"_s})
            EXPECT_TRUE(texts.contains(t)) << t.toStdString() << '\n' << texts.join(u'\n').toStdString();
        EXPECT_FALSE(texts.join(u'\n').contains(u"Owing"_s));
    }
    EXPECT_DOUBLE_EQ(bedsOnHand(), 5);          // the goods never left
    EXPECT_EQ(layBuyWindows.drawer, drawer + 1);
    // The list was cleared after paidLayBuy, so the cancel receipt is the only print expected.
    EXPECT_EQ(layBuyWindows.printed, QStringList{u"Lay Buy Cancelled"_s});
    const QStringList receipt = layBuyWindows.page.Texts();
    EXPECT_TRUE(receipt.contains(u"LAY-BUY CANCELLED"_s));
    // The receipt lines are padded to a fixed width, so the whole line is compared, spaces
    // included.
    EXPECT_TRUE(receipt.contains(u"Refunded (Cash)           R 250.00"_s))
        << receipt.join(u'\n').toStdString();

    // Cancelled is final: no second cancel, no payment, still listed, and
    // its number is never given again.
    prompts.ExpectMessage(u"Only an open lay-buy (\"LaybO\") can be cancelled."_s);
    act([this] { layBuy->CancelLayBuy(); });
    prompts.ExpectMessage(u"Payments are taken only on an open lay-buy (\"LaybO\")."_s);
    pay(u"10"_s);
    act([this] { layBuy->OpenMain(); });
    EXPECT_TRUE(data->InvoiceTable.Locate(u"InvNo"_s, number));
    // With the counter reset to 0, the next number still lies above the cancelled lay-buy's, so a
    // cancelled number is not handed out again.
    exec(u"update global_db set InvNo = 0"_s);
    EXPECT_GT(NextSalesNumber(*data), number);
}

TEST_F(LayBuyCancelTest, APaymentTakenAtAnotherWorkstationMeanwhileStopsTheCancel) {
    data->Settings->WriteString(u"LayBuySetup"_s, u"CancelFee"_s, u"50"_s);
    paidLayBuy();
    PromptsWithHook hooked;
    LayBuyLogic manager(*data, hooked, layBuyWindows);
    act([&] { manager.OpenMain(); });
    ASSERT_TRUE(data->InvoiceTable.Locate(u"InvClose"_s, u"LaybO"_s));
    act([&] { manager.Refresh(); });
    manager.ChoosePaymentType(u"Cash"_s);
    // Between the confirmation and the storing, the hook writes a 100.00 payment from outside this
    // logic, the way another workstation would.
    hooked.onQuestion = [&] {
        test::ExecOnTestDb(
            u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, "
            "BranchNo) values ('Payment', 100, 20261213, "_s +
            QString::number(invNo()) + u", 'Cash', 'till2', 0)"_s);
    };
    // The question still quotes 300.00 paid, because it is worded before the hook's payment
    // exists.
    hooked.ExpectYesNo(question(u"250.00 in Cash"_s), true);
    hooked.ExpectMessage(
        u"A payment on this lay-buy was taken at another workstation meanwhile. Nothing was "
        "cancelled: look at it again."_s);
    // The action completes (true) even though the cancel is refused, because the refusal arrives
    // as a message rather than a failure.
    ASSERT_TRUE(RunAction(hooked, [&] { manager.CancelLayBuy(); }));
    EXPECT_EQ(scalar(u"select count(*) from trans_db where Description = 'Refund'"_s).toInt(), 0);
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"LaybO"_s);
    // After the refusal, the window shows 300 + 100 = 400.00 paid.
    EXPECT_EQ(manager.view().paid, u"400.00"_s); // shown as it now stands
}

TEST_F(LayBuyCancelTest, ACancelTheServerRefusesHalfwayStoresNothingAndOpensNoDrawer) {
    data->Settings->WriteString(u"LayBuySetup"_s, u"CancelFee"_s, u"50"_s);
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"Driver Receipt"_s);
    paidLayBuy();
    layBuyWindows.printed.clear();
    const int drawer = layBuyWindows.drawer;
    layBuy->ChoosePaymentType(u"Cash"_s);
    // The refund row is written, then the lay-buy's own row is refused.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectYesNo(question(u"250.00 in Cash"_s), true);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(act([this] { layBuy->CancelLayBuy(); }));
    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);
    // No refund row remains, the lay-buy is still stored and shown as LaybO, and no drawer opens
    // or receipt prints.
    EXPECT_EQ(scalar(u"select count(*) from trans_db where Description = 'Refund'"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select InvClose from invoice_db where InvNo = "_s + QString::number(invNo()))
                  .toString(),
              u"LaybO"_s);
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s),
              u"LaybO"_s); // the window shows what is stored
    EXPECT_EQ(layBuyWindows.drawer, drawer);
    EXPECT_TRUE(layBuyWindows.printed.isEmpty());
}

TEST_F(LayBuyCancelTest, EachPaymentPrintsWhatWasPaidAndWhatIsOwed) {
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"Driver Receipt"_s);
    paidLayBuy();
    // The payment made in paidLayBuy is the last print, and its receipt is the text the canvas
    // holds.
    EXPECT_EQ(layBuyWindows.printed.last(), u"Lay Buy Payment"_s);
    const QStringList receipt = layBuyWindows.page.Texts();
    // Owing is 1000.00 less the 300.00 paid to date, which leaves 700.00.
    for (const QString& line :
         {u"LAY-BUY PAYMENT"_s, u"Paid now (CreditCard)     R 200.00"_s,
          u"Paid to date              R 300.00"_s, u"Owing                     R 700.00"_s})
        EXPECT_TRUE(receipt.contains(line)) << line.toStdString() << "\n"
                                            << receipt.join(u'\n').toStdString();
}

} // namespace
