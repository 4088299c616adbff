// Tender, the "Close Inv" checks, numbering, closing and taking off stock.

#include "core/Helpers.h"
#include "core/Schema.h"
#include "pos/PosFixture.h"

#include <set>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Fixture for the tender and close tests. saleOf leaves a one-line sale with its line entry ended
// and focus on the cash field. stored reads one column of the current invoice back from invoice_db
// by its Nr, so a check sees what the close wrote to the server rather than what the dataset
// holds.
class InvoiceTenderTest : public test::PosFixture {
protected:
    // An open sale of one line at this price.
    void saleOf(double price, double cost = 0) {
        // The item gets barcode 1 and 50 on hand, so after one sale the checks expect 49; callers
        // that loop must empty stock_db first so that the scan and the unfiltered Qty queries meet
        // only this row.
        addStock({u"Item"_s, u"1"_s, price, cost, 50});
        openWithNewInvoice();
        scan(u"1"_s);
        // Ends line entry; the tests then expect focus on the cash field and start tendering from
        // there.
        logic->CloseInvoice();
    }
    // Builds the query from the open invoice's Nr, so it must be called while that invoice is
    // still current.
    QVariant stored(const QString& column) {
        return scalar(u"select "_s + column + u" from invoice_db where Nr = "_s +
                      QString::number(data->InvoiceTable.Integer(u"Nr"_s)));
    }
};

// Each markup percentage m maps to 1 + m/100: 5 gives 1.05, 100 gives 2.00, 199 gives 2.99.
TEST(MarkupFactor, WrittenOutAsOnePointOrTwoPoint) {
    const std::pair<int, double> cases[] = {{1, 1.01}, {5, 1.05}, {25, 1.25}, {99, 1.99},
                                            {100, 2.00}, {150, 2.50}, {199, 2.99}};
    // The streamed m names the failing case in the test output.
    for (auto [m, factor] : cases) EXPECT_DOUBLE_EQ(InvoiceLogic::MarkupFactor(m), factor) << m;
}

// Cash is refused only when short by a whole unit or more. At a price of 100.50, 99.50 is short by
// 1.00 and stays open, while 99.60 is short by 0.90 and closes with "Change R -0.90". A debtor
// sale closes with nothing paid.
TEST_F(InvoiceTenderTest, OneTenderClosesTheSaleUnlessCashIsShortByOneOrMore) {
    struct Case {
        const char* name;
        bool debtor;
        double price;
        Tender field;
        QString typed;   // empty: Enter on what the field offers
        QString offered; // what entering the field shows
        bool closes;
        QString change, type;
        double tendered;
    } cases[] = {
        {"cash short by 1.00", false, 100.50, Tender::Cash, u"99.50"_s, u"100.50"_s, false, {}, {}, 0},
        {"cash short by 0.90", false, 100.50, Tender::Cash, u"99.60"_s, u"100.50"_s, true,
         u"Change R -0.90"_s, u"Cash"_s, 99.60},
        {"cash as offered", false, 12.34, Tender::Cash, {}, u"12.34"_s, true, u"Change R 0.00"_s,
         u"Cash"_s, 12.34},
        {"debtor, nothing paid", true, 80, Tender::Cheques, u"0"_s, u"0.00"_s, true, {}, u"Cheques"_s, 0},
    };
    // Written once before the loop, so every case runs with the same setting; only the debtor case
    // then stores DEB7 in GLDebNo.
    data->Settings->WriteString(u"LMSetup"_s, u"LMCashDebNo"_s, u"CASH01"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, each saleOf would add another barcode 1, and the unfiltered Qty queries
        // would meet several rows.
        exec(u"delete from stock_db"_s);
        saleOf(c.price);
        logic->SearchStock(); // the cashier looked the item up: the stock view is open
        // The debtor number is saved before tendering, so the tender already sees a debtor sale.
        if (c.debtor) {
            data->InvoiceTable.Edit();
            data->InvoiceTable.SetValue(u"GLDebNo"_s, u"DEB7"_s);
            logic->Save();
        }
        EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Cash);
        // Entering the field fills it with the amount on offer, which is checked on the next line
        // before any typing.
        logic->TenderEntered(c.field);
        EXPECT_EQ(logic->view().tender[int(c.field)], c.offered); // a debtor is offered nothing
        // Overwrites the field as a cashier typing would; an empty typed value keeps the offer.
        if (!c.typed.isEmpty()) logic->view().tender[int(c.field)] = c.typed;
        // The expected prompt is registered before the action that raises it.
        if (!c.closes) prompts.ExpectMessage(u"Money is not enough!"_s);
        act([&] { logic->TenderReturn(c.field); });
        // A refused tender must leave the sale open with no number given (InvNo 0) and the stock
        // still at 50.
        if (!c.closes) {
            EXPECT_EQ(status(), u"Open"_s);
            EXPECT_EQ(stored(u"InvNo"_s).toInt(), 0);
            EXPECT_DOUBLE_EQ(scalar(u"select Qty from stock_db"_s).toDouble(), 50);
            continue;
        }
        EXPECT_EQ(stored(u"InvClose"_s).toString(), u"Close"_s);
        EXPECT_EQ(logic->view().change, c.change);
        EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::NewInv);
        EXPECT_DOUBLE_EQ(stored(u"InvTotal"_s).toDouble(), c.price);
        EXPECT_DOUBLE_EQ(stored(u"AmmTendered"_s).toDouble(), c.tendered);
        EXPECT_DOUBLE_EQ(stored(u"Premium"_s).toDouble(), 0);
        EXPECT_EQ(stored(u"InvoiceType"_s).toString(), c.type);
        // Both the stored row and the stock view opened by SearchStock show the one unit taken
        // off.
        EXPECT_DOUBLE_EQ(scalar(u"select Qty from stock_db"_s).toDouble(), 49);
        EXPECT_DOUBLE_EQ(data->StockTable.Number(u"Qty"_s), 49); // the view follows
        // "Close Inv" again on the closed sale changes nothing.
        const int number = stored(u"InvNo"_s).toInt();
        logic->CloseInv();
        EXPECT_EQ(stored(u"InvNo"_s).toInt(), number);
        EXPECT_DOUBLE_EQ(scalar(u"select Qty from stock_db"_s).toDouble(), 49);
    }
}

// The first two fields above zero, in the order cash, card, cheques, other, choose the code: 60
// cash and 40 card give DoubleCR. AmmTendered stores the first amount and Premium the second. With
// 60, 40, 30, 30 the cheques and other amounts are ignored.
TEST_F(InvoiceTenderTest, PageDownSplitsThePaymentOverTheFirstPairAboveZero) {
    struct Case {
        double cash, card, cheques, other;
        QString code; // empty: the split is refused as short
        double first, second;
    } cases[] = {
        {60, 40, 0, 0, u"DoubleCR"_s, 60, 40}, {50, 0, 50, 0, u"DoubleCH"_s, 50, 50},
        {20, 0, 0, 80, u"DoubleCO"_s, 20, 80}, {0, 50, 50, 0, u"DoubleRH"_s, 50, 50},
        {0, 50, 0, 50, u"DoubleRO"_s, 50, 50}, {0, 0, 30, 70, u"DoubleHO"_s, 30, 70},
        {60, 40, 30, 30, u"DoubleCR"_s, 60, 40}, // more than two: the first pair counts
        {0, 0, 5, 0, QString(), 0, 0},           // fewer than two: the split stays "Double"
    };
    // One item with 50 on hand serves all eight cases. Each case opens its own invoice, so at most
    // eight units are sold.
    addStock({u"Item"_s, u"1"_s, 100, 0, 50});
    logic->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        logic->NewInvoice();
        logic->BarcodeFocused();
        scan(u"1"_s);
        logic->CloseInvoice();
        // Page Down in the cash field, then the amounts, Enter in the last field.
        logic->TenderEntered(Tender::Cash);
        // Page Down in the cash field puts the tender into split mode before any amount is typed.
        logic->TenderKeyDown(true);
        logic->view().tender[int(Tender::Cash)] = QString::number(c.cash);
        logic->TenderLeft(Tender::Cash);
        const std::pair<Tender, double> others[] = {
            {Tender::CreditCard, c.card}, {Tender::Cheques, c.cheques}, {Tender::Other, c.other}};
        for (auto [field, amount] : others) {
            logic->TenderEntered(field);
            logic->view().tender[int(field)] = QString::number(amount);
            // Other is not left; the Enter on it below finishes the split.
            if (field != Tender::Other) logic->TenderLeft(field);
        }
        // Only cheques holds an amount here (5 against 100), so no pair forms and the split is
        // refused.
        if (c.code.isEmpty()) prompts.ExpectMessage(u"Money is not enough!"_s);
        logic->TenderReturn(Tender::Other);
        if (c.code.isEmpty()) {
            EXPECT_EQ(logic->TenderCode(), u"Double"_s);
            EXPECT_EQ(status(), u"Open"_s);
            continue;
        }
        EXPECT_EQ(status(), u"Close"_s);
        EXPECT_EQ(stored(u"InvoiceType"_s).toString(), c.code);
        EXPECT_DOUBLE_EQ(stored(u"AmmTendered"_s).toDouble(), c.first);
        EXPECT_DOUBLE_EQ(stored(u"Premium"_s).toDouble(), c.second);
    }
}

// "1O.00" has a letter O, not a zero, so it is rejected. No tender code or first amount is
// recorded, and the sale stays open.
TEST_F(InvoiceTenderTest, LettersInATenderFieldAreRefusedAndChangeNothing) {
    saleOf(10);
    logic->TenderEntered(Tender::Cash);
    logic->view().tender[int(Tender::Cash)] = u"1O.00"_s;
    prompts.ExpectMessage(u"'1O.00' is not a valid amount."_s);
    logic->TenderReturn(Tender::Cash);
    EXPECT_EQ(status(), u"Open"_s);
    EXPECT_TRUE(logic->TenderCode().isEmpty());
    EXPECT_DOUBLE_EQ(logic->FirstTender(), 0);
    // Without a tender taken, "Close Inv" sends the cashier to the cash field.
    prompts.ExpectMessage(u"No Ammount Added press \"ENTER\" on payment!"_s);
    logic->CloseInv();
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Cash);
    // Leaving a field that is not the chosen tender resets it.
    logic->TenderLeft(Tender::Cash);
    EXPECT_EQ(logic->view().tender[int(Tender::Cash)], u"0.00"_s);
}

// With a 25% minimum markup, a cost of 80 needs a unit price of at least 80 × 1.25 = 100. So 99 is
// refused and focus returns to the grid. A price of 100 passes even with a discount of 50, and 50
// then pays for it.
TEST_F(InvoiceTenderTest, MinimumMarkupComparesTheUnitPriceBeforeDiscount) {
    data->Settings->WriteInteger(u"Settings"_s, u"MinimumMarkup"_s, 25);
    saleOf(99, 80);
    prompts.ExpectMessage(u"One Item is below Minimum Sales Price Fix Item!"_s);
    pay(Tender::Cash, u"100"_s);
    EXPECT_EQ(status(), u"Open"_s);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Grid);

    Dataset& line = data->InvoiceItemTable;
    line.Edit();
    line.SetValue(u"Price"_s, 100);
    line.SetValue(u"Discount"_s, 50);
    // GridEnter commits the edited line before tendering.
    logic->GridEnter();
    pay(Tender::Cash, u"50"_s);
    EXPECT_EQ(status(), u"Close"_s);
}

// With NegQty on, the stock on hand is rounded half to even: 2.5 becomes 2, so selling 3 is
// refused, and 3.5 becomes 4, so selling 4 is allowed. The full quantity is still taken off, which
// leaves M at 3.5 − 4 = −0.5.
TEST_F(InvoiceTenderTest, NegQtyRoundsStockOnHandHalvesToEvenAndLetsManagersSellBeyond) {
    data->Settings->WriteBool(u"Settings"_s, u"NegQty"_s, true);
    addStock({u"Half"_s, u"H"_s, 10, 0, 2.5});
    addStock({u"More"_s, u"M"_s, 10, 0, 3.5});
    openWithNewInvoice();
    scan(u"H"_s);
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"Qty"_s, 3);
    logic->GridEnter();
    prompts.ExpectMessage(u"Trying to sell a zero Qty Stock Item!"_s);
    pay(Tender::Cash, u"30"_s);
    EXPECT_EQ(status(), u"Open"_s);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Grid);

    // The H line goes down to 2, within its rounded 2, before M is scanned.
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"Qty"_s, 2);
    scan(u"M"_s);
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"Qty"_s, 4);
    logic->GridEnter();
    pay(Tender::Cash, u"60"_s);
    EXPECT_EQ(status(), u"Close"_s);
    EXPECT_DOUBLE_EQ(scalar(u"select Qty from stock_db where Barcode = 'M'"_s).toDouble(), -0.5);

    // A level-5 user may sell beyond the stock on hand.
    exec(u"update user_db set Rights = 5"_s);
    logic->NewInvoice();
    logic->BarcodeFocused();
    scan(u"H"_s);
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"Qty"_s, 7);
    logic->GridEnter();
    pay(Tender::Cash, u"70"_s);
    EXPECT_EQ(status(), u"Close"_s);
}

// The seventh addStock value marks Delivery as non-stock. The chair is scanned twice and ends at 5
// − 1 = 4, so the second scan must be a line of its own, which is then pointed at a missing item.
// The total is 50 + 200 + 200 = 450.
TEST_F(InvoiceTenderTest, TakeOffStockLeavesNonStockItemsAndUnknownItemsAlone) {
    const int service = addStock({u"Delivery"_s, u"D"_s, 50, 0, 5, 0, true});
    const int item = addStock({u"Chair"_s, u"C"_s, 200, 0, 5});
    openWithNewInvoice();
    scan(u"D"_s);
    scan(u"C"_s);
    scan(u"C"_s);
    // Makes sure no stock row has the number the line is about to point at.
    exec(u"delete from stock_db where Nr = "_s + QString::number(item + 1000)); // nothing
    // A line whose item has gone.
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"StockNo"_s, item + 1000);
    logic->GridEnter();
    pay(Tender::Cash, u"450"_s);
    EXPECT_EQ(status(), u"Close"_s);
    EXPECT_DOUBLE_EQ(scalar(u"select Qty from stock_db where Nr = "_s + QString::number(service)).toDouble(), 5);
    EXPECT_DOUBLE_EQ(scalar(u"select Qty from stock_db where Nr = "_s + QString::number(item)).toDouble(), 4);
}

// The lamp's LastSold is set past any real sale date to show that a close does not overwrite it.
// The non-stock item's LastSold stays null.
TEST_F(InvoiceTenderTest, AClosedSaleKeepsItsTimeItsCostAndItsItemsLastDay) {
    const int chair = addStock({u"Chair"_s, u"C"_s, 20, 3.33, 10});
    const int lamp = addStock({u"Lamp"_s, u"L"_s, 15, 7.5, 10});
    const int service = addStock({u"Delivery"_s, u"D"_s, 5, 1, 0, 0, true});
    exec(u"update stock_db set LastSold = 20990101 where Nr = "_s + QString::number(lamp)); // later than today
    openWithNewInvoice();
    scan(u"C"_s);
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"Qty"_s, 3);
    logic->GridEnter();
    scan(u"L"_s);
    scan(u"D"_s);
    logic->CloseInvoice();
    EXPECT_TRUE(stored(u"CloseTime"_s).isNull()); // not closed yet
    // The close time is stored to whole seconds, so the window allows one second on each side.
    const QTime before = QTime::currentTime().addSecs(-1);
    pay(Tender::Cash, u"80"_s);
    const QTime after = QTime::currentTime().addSecs(1);
    ASSERT_EQ(status(), u"Close"_s);
    const QTime closed = QTime::fromString(stored(u"CloseTime"_s).toString(), u"HH:mm:ss"_s);
    EXPECT_TRUE(closed.isValid() && closed >= before && closed <= after) << closed.toString().toStdString();
    // Cost is quantity times cost price per line: 9.99 + 7.50 + 1.00 = 18.49.
    EXPECT_EQ(stored(u"CostTotal"_s).toString(), u"18.49"_s); // 3 x 3.33 + 7.50 + 1.00
    // Today is taken from the sale's own InvDate, so both sides are compared as the same integer
    // date.
    const QString today = QString::number(stored(u"InvDate"_s).toInt());
    EXPECT_EQ(scalar(u"select LastSold from stock_db where Nr = "_s + QString::number(chair)).toString(), today);
    EXPECT_EQ(scalar(u"select LastSold from stock_db where Nr = "_s + QString::number(lamp)).toInt(), 20990101);
    EXPECT_TRUE(scalar(u"select LastSold from stock_db where Nr = "_s + QString::number(service)).isNull());
}

// Invoices 701 to 704 are written directly with no summaries, as if closed before the upgrade
// steps numbered 17 and above. Those steps then run again.
TEST_F(InvoiceTenderTest, SalesClosedBeforeTheUpgradeAreGivenTheirCostAndTheirItemsTheirLastDay) {
    const int chair = addStock({u"Chair"_s, u"C"_s, 20, 3.33, 10});
    const int lamp = addStock({u"Lamp"_s, u"L"_s, 15, 7.5, 10});
    const QString c = QString::number(chair), l = QString::number(lamp);
    exec(u"insert into invoice_db (Nr, InvNo, InvClose, InvDate) values (701, 1, 'Close', 20261201), "
         "(702, 2, 'LaybC', 20261205), (703, 0, 'Open', 20261210), (704, 3, 'Close', 20261203)"_s);
    exec(u"insert into invoiceitem_db (LinkId, StockNo, Qty, Price, Discount, CostPrice) values "
         "(701, "_s + c + u", 3, 20, 0, 3.33), (701, "_s + l + u", -1, 15, 10, 7.5), (702, "_s + l +
         u", 2, 15, 0, 7.5), (703, "_s + c + u", 1, 20, 0, 3.33), (704, "_s + c + u", 1, 20, 0, 3.33)"_s);
    // Removing these version rows makes UpgradeSchema run those steps again on the data inserted
    // above.
    exec(u"delete from schema_version where Version >= 17"_s);
    UpgradeSchema(data->Connection);
    // A refund line takes its cost off and counts as a refund less its
    // discount; an open sale has neither yet.
    const QString summaries = u"select group_concat(concat_ws('/', Nr, ifnull(CostTotal, '-'), ifnull(RefundTotal, "
                              "'-')) order by Nr) from invoice_db where Nr between 701 and 704"_s;
    // For 701: 3 × 3.33 − 1 × 7.50 = 2.49, and the refund is −1 × 15 × (1 − 10/100) = −13.50. The
    // open sale 703 keeps nulls. LastSold takes the latest closed or lay-buy date: the chair 704's
    // 20261203 (open 703 ignored), the lamp 702's 20261205.
    const QString expected = u"701/2.49/-13.50,702/15.00/0.00,703/-/-,704/3.33/0.00"_s;
    EXPECT_EQ(scalar(summaries).toString(), expected);
    // A close stores the same as the upgrade gave.
    exec(u"update invoice_db set CostTotal = null, RefundTotal = null where Nr in (701, 702, 704)"_s);
    for (int nr : {701, 702, 704}) StoreSaleSummary(data->Connection, nr, QVariant());
    EXPECT_EQ(scalar(summaries).toString(), expected);
    EXPECT_EQ(scalar(u"select group_concat(LastSold order by Nr) from stock_db where Nr in ("_s + c + u", "_s + l +
                     u")"_s)
                  .toString(),
              u"20261203,20261205"_s);
}

// A new sale number is one past the greater of the global_db counter and the highest stored sale
// number. The lay-buy at 25 beats the counter at 10, so the sale gets 26. The PurcC row at 90 is
// left out, and a quote's own number is kept.
TEST_F(InvoiceTenderTest, NumbersCatchUpWithTheHighestStoredSaleAndQuotesKeepTheirs) {
    exec(u"update global_db set InvNo = 10"_s);
    exec(u"insert into invoice_db (InvClose, InvNo, BranchNo) values ('LaybC', 25, 3)"_s);
    exec(u"insert into invoice_db (InvClose, InvNo) values ('PurcC', 90)"_s); // another sequence
    saleOf(10);
    pay(Tender::Cash, u"10"_s);
    EXPECT_EQ(stored(u"InvNo"_s).toInt(), 26);
    EXPECT_EQ(scalar(u"select InvNo from global_db"_s).toInt(), 26);

    // A quote printed earlier as number 57 keeps it when closed.
    logic->NewInvoice();
    logic->BarcodeFocused();
    scan(u"1"_s);
    // The number is set on the server, and RefreshRecord lets the open dataset see it before the
    // close.
    exec(u"update invoice_db set InvNo = 57 where Nr = "_s +
         QString::number(data->InvoiceTable.Integer(u"Nr"_s)));
    data->InvoiceTable.RefreshRecord();
    pay(Tender::Cash, u"10"_s);
    EXPECT_EQ(stored(u"InvNo"_s).toInt(), 57);
    EXPECT_EQ(scalar(u"select InvNo from global_db"_s).toInt(), 26);
    // Exactly one row holds 57, so the close did not hand 57 to another sale as well.
    EXPECT_EQ(test::PosFixture::scalar(u"select count(*) from invoice_db where InvNo = 57"_s).toInt(), 1);

    // The next sale follows the highest of the two.
    logic->NewInvoice();
    logic->BarcodeFocused();
    scan(u"1"_s);
    pay(Tender::Cash, u"10"_s);
    // After the quote at 57, max(26, 57) + 1 = 58.
    EXPECT_EQ(stored(u"InvNo"_s).toInt(), 58);

    // An open lay-buy's number counts too.
    exec(u"insert into invoice_db (InvClose, InvNo, BranchNo) values ('LaybO', 70, 0)"_s);
    EXPECT_EQ(NextSalesNumber(*data), 71);
}

// Two threads, each with its own form and connection, take 60 numbers each. Each number is stored
// at once, so it becomes the highest stored one. A set of 120 running from 1 to 120 shows that no
// number was shared or skipped.
TEST_F(InvoiceTenderTest, TwoTillsClosingAtTheSameMomentNeverShareANumber) {
    constexpr int kPerTill = 60;
    std::vector<int> numbers[2];
    auto till = [this, &numbers](int t) {
        auto form = NewDataForm(u"till"_s + QString::number(t));
        for (int i = 0; i < kPerTill; ++i) {
            const int n = NextSalesNumber(*form);
            numbers[t].push_back(n);
            Dataset& q = form->Query1;
            q.Close();
            q.SqlClear();
            q.SqlAdd(u"insert into invoice_db (InvClose, InvNo) values ('Close', "_s +
                     QString::number(n) + u')');
            q.ExecSql();
        }
    };
    std::thread a(till, 0), b(till, 1);
    a.join();
    b.join();
    std::set<int> all(numbers[0].begin(), numbers[0].end());
    all.insert(numbers[1].begin(), numbers[1].end());
    EXPECT_EQ(int(all.size()), 2 * kPerTill);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2 * kPerTill);
    EXPECT_EQ(scalar(u"select count(distinct InvNo) from invoice_db"_s).toInt(), 2 * kPerTill);
}

// An empty sale cannot be closed, paid or turned into a lay-buy, and its print kind stays POS.
// Once it has a line, the confirmed lay-buy opens its window once. After payment, LayBuy reports
// that the invoice is already closed.
TEST_F(InvoiceTenderTest, CloseSaleRefusesASaleWithoutLinesAndTheLayBuyHandOverAsks) {
    openWithNewInvoice();
    prompts.ExpectMessage(u"No Items in invoice!"_s);
    logic->CloseInvoice();
    prompts.ExpectMessage(u"Add Products First!"_s);
    pay(Tender::Cash, u"0"_s);
    EXPECT_EQ(logic->PrintKind(), u"POS"_s);

    prompts.ExpectYesNo(u"Are you sure you want to convert to a lay buy account"_s, true);
    prompts.ExpectMessage(u"Add Products First!"_s);
    logic->LayBuy();
    addStock({u"Item"_s, u"1"_s});
    // The stock table was loaded before this item existed; without the refresh the scan would not
    // find it.
    data->StockTable.Refresh();
    scan(u"1"_s);
    prompts.ExpectYesNo(u"Are you sure you want to convert to a lay buy account"_s, true);
    logic->LayBuy();
    EXPECT_EQ(windows.layBuy, 1);
    pay(Tender::Cash, u"10"_s);
    prompts.ExpectMessage(u"Invoice already closed!"_s);
    logic->LayBuy();
}

} // namespace
