// What the till shows when something fails: a close that cannot be stored,
// amounts and names the invoice cannot hold, lines the database refuses,
// and tills closing the same items at the same moment.

#include "core/UserAction.h"
#include "pos/PosFixture.h"

#include <set>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

const QString kReceipt = u"Do you want to print the Receipt?"_s;

class InvoiceFailureTest : public test::PosFixture {
protected:
    QVariant stored(const QString& column) {
        return scalar(u"select "_s + column + u" from invoice_db where Nr = "_s +
                      QString::number(data->InvoiceTable.Integer(u"Nr"_s)));
    }
};

TEST_F(InvoiceFailureTest, AFailedCloseShowsOneMessageAndLeavesTheSaleAsStored) {
    struct Case {
        const char* name;
        Tender tender;
        QString amount;
        QString otherCaption;
        QString refusedTable; // the server refuses updates of this table
        QString message;      // shown once; a prefix
        QString refusedWhen = {}; // only the updates that meet this, the last of the close
    };
    const Case cases[] = {
        {"amount too large for the column", Tender::Cash, u"123456789"_s, {}, {},
         u"'123456789' is too large an amount."_s},
        {"other tender's name too long", Tender::Other, u"10"_s, u"Gift Certificate"_s, {},
         u"The other tender's name \"Gift Certificate\" is longer than 15 characters"_s},
        {"invoice store refused", Tender::Cash, u"10"_s, {}, u"invoice_db"_s, u"refused by test"_s},
        {"stock take-off refused", Tender::Cash, u"10"_s, {}, u"stock_db"_s, u"refused by test"_s},
        {"the sale's summary refused", Tender::Cash, u"10"_s, {}, u"invoice_db"_s, u"refused by test"_s,
         u"NEW.CostTotal is not null"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"delete from stock_db"_s);
        const int item = addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
        if (!c.otherCaption.isEmpty())
            data->Settings->WriteString(u"Settings"_s, u"OtherDescr"_s, c.otherCaption);
        openWithNewInvoice();
        scan(u"11"_s);
        if (!c.refusedWhen.isEmpty())
            test::ExecOnTestDb(u"create trigger refuse_update_"_s + c.refusedTable + u" before update on "_s +
                               c.refusedTable + u" for each row begin if "_s + c.refusedWhen +
                               u" then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"_s);
        else if (!c.refusedTable.isEmpty())
            test::RefuseOnTestDb(c.refusedTable, u"update"_s);
        logic->CloseInvoice();
        prompts.shown.clear();
        prompts.ExpectMessageStartingWith(c.message);
        pay(c.tender, c.amount);
        prompts.VerifyAllAnswered();
        EXPECT_EQ(prompts.shown.size(), 1) << prompts.shown.join(u" | "_s).toStdString();
        EXPECT_FALSE(prompts.shown.contains(kReceipt)); // no receipt, no drawer

        EXPECT_EQ(stored(u"InvClose"_s).toString(), u"Open"_s);
        EXPECT_EQ(stored(u"InvNo"_s).toInt(), 0);
        EXPECT_EQ(scalar(u"select Qty from stock_db where Nr = "_s + QString::number(item)).toDouble(), 7);
        EXPECT_FALSE(data->InvoiceTable.Editing());
        EXPECT_EQ(status(), u"Open"_s);
        EXPECT_EQ(logic->view().status, u"Open"_s);
        EXPECT_TRUE(logic->view().invoiceNo.endsWith(u"/0"_s));

        // The next invoice leaves the failed one open: no closed sale that never left stock.
        if (!c.refusedTable.isEmpty()) test::AllowOnTestDb(c.refusedTable, u"update"_s);
        logic->NewInvoice();
        EXPECT_EQ(scalar(u"select count(*) from invoice_db where InvClose = 'Close'"_s).toInt(), 0);
        data->Settings->WriteString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s);
        logic->Close();
    }
}

TEST_F(InvoiceFailureTest, ALineTheDatabaseRefusesIsReportedOnceAndCanBeUndone) {
    addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
    openWithNewInvoice();
    scan(u"11"_s);
    Dataset& lines = data->InvoiceItemTable;

    // Texts that are no quantity are refused in the cell itself.
    for (const QString& text : {u"nan"_s, u"inf"_s, u"-inf"_s, u""_s}) {
        lines.Edit();
        EXPECT_THROW(lines.SetValue(u"Qty"_s, text), DatabaseError) << text.toStdString();
        lines.Cancel();
    }
    EXPECT_THROW((lines.Edit(), lines.SetValue(u"Price"_s, u"  "_s)), DatabaseError);
    lines.Cancel();

    // A barcode scanned into the quantity: the server refuses it, once.
    logic->GridEntered();
    lines.Edit();
    lines.SetValue(u"Qty"_s, u"6001234567890"_s);
    prompts.ExpectMessageStartingWith(u"Out of range value for column 'Qty'"_s);
    act([this] { logic->GridLeft(); });
    prompts.VerifyAllAnswered();
    // The focus coming back to the lines stores nothing and says nothing again.
    logic->GridEntered();
    EXPECT_TRUE(lines.Editing());
    logic->Undo();
    EXPECT_EQ(lines.Number(u"Qty"_s), 1);
    EXPECT_EQ(scalar(u"select Qty from invoiceitem_db"_s).toDouble(), 1);
}

TEST_F(InvoiceFailureTest, AScanWhoseLineIsRefusedLeavesNoLineAndSaysSoOnce) {
    addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
    openWithNewInvoice();
    test::RefuseOnTestDb(u"invoiceitem_db"_s, u"insert"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    scan(u"11"_s);
    prompts.VerifyAllAnswered();
    // The line stays on screen in insert to be tried again or undone.
    EXPECT_EQ(data->InvoiceItemTable.State(), DataState::Insert);
    logic->Undo();
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 0);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 0);
}

TEST_F(InvoiceFailureTest, ALineEditTheMasterCannotTakeAlongIsReportedNotDropped) {
    addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
    openWithNewInvoice();
    scan(u"11"_s);
    Dataset& lines = data->InvoiceItemTable;
    lines.Edit();
    lines.SetValue(u"Qty"_s, 3);
    test::RefuseOnTestDb(u"invoiceitem_db"_s, u"update"_s);
    prompts.ExpectMessage(u"The line being edited was not stored: refused by test"_s);
    act([this] { logic->NewInvoice(); }); // the invoice moves on; the line cannot follow
    EXPECT_EQ(scalar(u"select Qty from invoiceitem_db"_s).toDouble(), 1);
}

TEST_F(InvoiceFailureTest, ASaleClosedMeanwhileIsNeverNumberedOrTakenOffStockTwice) {
    // What the till holds may be out of date: a close whose answer was lost
    // on the way, or another till. The stored row decides.
    addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
    openWithNewInvoice();
    scan(u"11"_s);
    logic->CloseInvoice();
    exec(u"update invoice_db set InvClose = 'Close', InvNo = 41"_s);
    exec(u"update stock_db set Qty = 6"_s); // taken off by that close
    pay(Tender::Cash, u"10"_s);
    EXPECT_EQ(stored(u"InvNo"_s).toInt(), 41);
    EXPECT_EQ(scalar(u"select Qty from stock_db"_s).toDouble(), 6);
    EXPECT_EQ(status(), u"Close"_s); // the window shows it as stored
    EXPECT_EQ(logic->view().invoiceNo, u"0/41"_s);
}

TEST_F(InvoiceFailureTest, ASaleStoredOtherwiseThanShownIsNotClosed) {
    // Stored in a state the window does not show, and no sale that has
    // left the shop either: the close is refused, nothing numbered or taken
    // off stock, and the window shows the row as stored.
    addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
    openWithNewInvoice();
    scan(u"11"_s);
    logic->CloseInvoice();
    exec(u"update invoice_db set InvClose = 'Quote'"_s);
    prompts.ExpectMessage(u"This invoice was changed at another workstation (it is stored as \"Quote\"); the change "
                          "was not stored."_s);
    pay(Tender::Cash, u"10"_s);
    EXPECT_EQ(stored(u"InvClose"_s).toString(), u"Quote"_s);
    EXPECT_EQ(stored(u"InvNo"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select Qty from stock_db"_s).toDouble(), 7);
    EXPECT_EQ(status(), u"Quote"_s);
}

TEST_F(InvoiceFailureTest, PrintInvoiceClosesAnOpenSaleOnlyThroughTheChecks) {
    data->Settings->WriteString(u"Settings"_s, u"MinimumMarkup"_s, u"50"_s);
    addStock({u"Tea"_s, u"11"_s, 10, 9, 7}); // below the minimum price
    openWithNewInvoice();
    scan(u"11"_s);
    prompts.ExpectMessage(u"One Item is below Minimum Sales Price Fix Item!"_s);
    act([this] { logic->PrintInvoice(); });
    EXPECT_EQ(stored(u"InvClose"_s).toString(), u"Open"_s);
}

TEST_F(InvoiceFailureTest, ADateBeyondTheYear9999IsRefused) {
    openWithNewInvoice();
    const int before = data->InvoiceTable.Integer(u"InvDate"_s);
    prompts.ExpectMessage(u"Choose a date between 0001/01/01 and 9999/12/31."_s);
    logic->DatePicked(QDate(10000, 1, 1));
    EXPECT_EQ(data->InvoiceTable.Integer(u"InvDate"_s), before);
}

TEST_F(InvoiceFailureTest, ThreeTillsClosingOverlappingSalesAreNeverRefused) {
    constexpr int kTills = 3, kSales = 15;
    const QString codes[] = {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    for (const QString& c : codes) addStock({c, c, 1, 0, 1000});
    std::vector<int> numbers[kTills];
    QStringList refusals[kTills];
    auto till = [&](int t) {
        auto form = NewDataForm(u"till"_s + QString::number(t));
        form->LoggedInUserNr = data->LoggedInUserNr;
        form->LoggedInRights = 3;
        form->LoggedInUser = u"anna"_s;
        test::ScriptedPrompts answers;
        answers.AnswerConfirmAlways(kReceipt, false);
        test::RecordingInvoiceWindows tillWindows;
        InvoiceLogic sale(*form, answers, tillWindows);
        RunAction(answers, [&] {
            sale.Open();
            for (int i = 0; i < kSales; ++i) {
                sale.NewInvoice();
                sale.BarcodeFocused();
                // Each till rings the same items up in another order.
                for (int k = 0; k < 4; ++k) {
                    sale.view().barcode = codes[(k + t) % 4];
                    sale.BarcodeEnter();
                }
                sale.CloseInvoice();
                sale.TenderEntered(Tender::Cash);
                sale.view().tender[int(Tender::Cash)] = u"10"_s;
                sale.TenderReturn(Tender::Cash);
                numbers[t].push_back(form->InvoiceTable.Integer(u"InvNo"_s));
            }
        });
        for (const QString& shown : answers.shown)
            if (shown != kReceipt) refusals[t].append(shown);
        answers.VerifyAllAnswered();
    };
    std::vector<std::thread> tills;
    for (int t = 0; t < kTills; ++t) tills.emplace_back(till, t);
    for (std::thread& t : tills) t.join();

    std::set<int> all;
    for (int t = 0; t < kTills; ++t) {
        EXPECT_TRUE(refusals[t].isEmpty()) << refusals[t].join(u" | "_s).toStdString();
        all.insert(numbers[t].begin(), numbers[t].end());
    }
    EXPECT_EQ(int(all.size()), kTills * kSales);
    EXPECT_EQ(all.count(0), 0u);
    EXPECT_EQ(scalar(u"select count(*) from invoice_db where InvClose = 'Close'"_s).toInt(), kTills * kSales);
    // Stock taken off equals what was sold.
    EXPECT_EQ(scalar(u"select sum(1000 - Qty) from stock_db"_s).toDouble(), 4.0 * kTills * kSales);
    EXPECT_EQ(scalar(u"select sum(Qty) from invoiceitem_db"_s).toDouble(), 4.0 * kTills * kSales);
}

TEST_F(InvoiceFailureTest, ASaleClosedAtAnotherTillTakesNoMoreChangesFromAWindowThatShowsItOpen) {
    const int item = addStock({u"Tea"_s, u"11"_s, 10, 5, 7});
    openWithNewInvoice();
    scan(u"11"_s);
    // The same cashier's second till shows the same open sale.
    auto form = NewDataForm(u"second"_s);
    form->LoggedInUserNr = data->LoggedInUserNr;
    form->LoggedInRights = 3;
    form->LoggedInUser = u"anna"_s;
    test::RecordingInvoiceWindows secondWindows;
    InvoiceLogic second(*form, prompts, secondWindows);
    ASSERT_TRUE(act([&] { second.Open(); }));
    ASSERT_EQ(form->InvoiceTable.Text(u"InvClose"_s), u"Open"_s);
    ASSERT_EQ(form->InvoiceItemTable.RecordCount(), 1);

    logic->CloseInvoice();
    pay(Tender::Cash, u"10"_s);
    ASSERT_EQ(stored(u"InvClose"_s).toString(), u"Close"_s);

    const QString refused =
        u"This invoice was closed at another workstation (it is stored as \"Close\"); the change was not stored."_s;
    Dataset& lines = form->InvoiceItemTable;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a line's quantity",
         [&] {
             lines.Edit();
             lines.SetValue(u"Qty"_s, 5);
             lines.Post();
         }},
        {"a new line",
         [&] {
             lines.Append();
             lines.SetValue(u"Description"_s, u"Extra"_s);
             lines.SetValue(u"Qty"_s, 1);
             lines.SetValue(u"Price"_s, 1);
             lines.SetValue(u"Discount"_s, 0);
             lines.Post();
         }},
        {"a deleted line", [&] { lines.Delete(); }},
        {"the header",
         [&] {
             form->InvoiceTable.Edit();
             form->InvoiceTable.SetValue(u"ClientName"_s, u"X"_s);
             form->InvoiceTable.Post();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.ExpectMessage(refused);
        EXPECT_FALSE(act(c.change));
        prompts.VerifyAllAnswered();
        EXPECT_FALSE(lines.Editing());
        EXPECT_FALSE(form->InvoiceTable.Editing());
        // What is stored is on screen: the sale closed, its one line of 1.
        EXPECT_EQ(form->InvoiceTable.Text(u"InvClose"_s), u"Close"_s);
        EXPECT_EQ(
            scalar(u"select concat(count(*), ' ', sum(Qty)) from invoiceitem_db"_s).toString(),
            u"1 1.00"_s);
        EXPECT_EQ(scalar(u"select ClientName from invoice_db"_s).toString(), u"Cash"_s);
        EXPECT_DOUBLE_EQ(
            scalar(u"select Qty from stock_db where Nr = "_s + QString::number(item)).toDouble(),
            6);
        // The next change in the second window starts from the sale as shown open again.
        exec(u"update invoice_db set InvClose = 'Open' where Nr = "_s +
             data->InvoiceTable.Text(u"Nr"_s));
        act([&] {
            form->InvoiceTable.RefreshRecord();
            lines.Refresh();
        });
        ASSERT_EQ(lines.RecordCount(), 1);
        exec(u"update invoice_db set InvClose = 'Close' where Nr = "_s +
             data->InvoiceTable.Text(u"Nr"_s));
    }
}

} // namespace
