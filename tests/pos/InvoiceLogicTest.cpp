// The sale window: new invoices, barcode entry, lines, totals, the invoice
// list and header, keys and closing the window.

#include "core/Helpers.h"
#include "accounting/Books.h"
#include "pos/PosFixture.h"

#include <QDate>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

const QString kCreateFirst = u"Create new Invoice First!"_s;

// Every test drives the fixture's members: data for datasets and settings, logic for the sale
// window, prompts for expected messages and beeps, and windows for the fake dialogs and their
// answers.
class InvoiceLogicTest : public test::PosFixture {};

// Opening focuses the new-invoice button. NewInvoice leaves the row in Insert with zero totals and
// moves focus to the barcode. The total label has no colon until a line exists. Only
// BarcodeFocused posts the row, which is why the state reads Browse afterwards.
TEST_F(InvoiceLogicTest, NewInvoiceIsStoredWithItsDefaultsWhenTheBarcodeFieldIsEntered) {
    data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"7"_s);
    data->Settings->WriteString(u"LMSetup"_s, u"LMCashDebNo"_s, u"CASH01"_s);
    logic->Open();
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::NewInv);
    logic->NewInvoice();
    EXPECT_EQ(data->InvoiceState, u"Insert"_s);
    EXPECT_EQ(logic->view().total, u"Total R 0.00"_s);
    EXPECT_EQ(logic->view().vat, u"VAT: R 0.00"_s);
    EXPECT_EQ(logic->view().change, u"Change R 0.00"_s);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Barcode);
    logic->BarcodeFocused();
    EXPECT_EQ(data->InvoiceState, u"Browse"_s);

    // Query4 is reopened on a plain select, so the values below come from the stored row and not
    // from the window's own dataset.
    Dataset& q = data->Query4;
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"select * from invoice_db"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Text(u"ClientName"_s), u"Cash"_s);
    EXPECT_EQ(q.Text(u"InvClose"_s), u"Open"_s);
    EXPECT_EQ(q.Text(u"InvBy"_s), u"anna"_s);
    EXPECT_EQ(q.Text(u"GLDebNo"_s), u"CASH01"_s);
    EXPECT_EQ(q.Integer(u"BranchNo"_s), 7);
    EXPECT_EQ(q.Integer(u"InvNo"_s), 0);
    EXPECT_EQ(q.Integer(u"InvDate"_s), DateToInt(QDate::currentDate()));
    // The end of shift asks for the empty text: null would never be posted.
    EXPECT_FALSE(q.IsNull(u"ShiftSet"_s));
    EXPECT_EQ(q.Text(u"ShiftSet"_s), u""_s);
    EXPECT_EQ(logic->view().caption, u"Point of Sale"_s);
    // The shown number is the branch, a slash, then the invoice number: branch 7 and InvNo 0 give
    // 7/0. With GLDebNo equal to the configured cash number, the caption stays Point of Sale.
    EXPECT_EQ(logic->view().invoiceNo, u"7/0"_s);
}

TEST_F(InvoiceLogicTest, ScannedCodesAreLookedUpAsWholeValuesAsTyped) {
    addStock({u"12\" Pizza"_s, u"600123"_s, 45.5, 20});
    addStock({u"Odd \"code\""_s, u"A \"B\" 'C'"_s, 3, 1});
    addStock({u"Branch copy"_s, u"777"_s});
    // Moving the third item to branch 2 makes scanning 777 fail below, although its barcode
    // matches exactly.
    exec(u"update stock_db set BranchNo = 2 where Barcode = '777'"_s);
    openWithNewInvoice();

    // A found item clears the barcode field and shows its description with the price to two
    // decimals. The total label gains a colon once a line exists.
    scan(u"600123"_s);
    EXPECT_TRUE(logic->view().barcode.isEmpty());
    EXPECT_EQ(logic->view().descDisp, u"12\" Pizza 45.50"_s);
    EXPECT_EQ(logic->view().total, u"Total: R 45.50"_s);
    EXPECT_DOUBLE_EQ(logic->InvoiceTotal(), 45.5);

    scan(u"A \"B\" 'C'"_s);
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 2);
    EXPECT_EQ(data->InvoiceItemTable.Text(u"Description"_s), u"Odd \"code\""_s);

    // A beginning of a stored code, a code with a blank added, another
    // branch's copy and a statement-breaking text are all unknown.
    for (const QString& code : {u"6001"_s, u"600123 "_s, u"777"_s, u"\" or \"\"=\""_s}) {
        // Each unknown code gives the same message and one beep and clears the field, so the four
        // codes give the four beeps counted after the loop.
        prompts.ExpectMessage(u"Can't find product!"_s);
        scan(code);
        EXPECT_TRUE(logic->view().barcode.isEmpty());
    }
    EXPECT_EQ(prompts.beeps, 4);
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 2);
    // Counting in the database as well as in the dataset shows that no failed lookup stored a
    // stray line.
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 2);
}

TEST_F(InvoiceLogicTest, LinesCopyTheItemAndLMStockNumbersScanWhenConfigured) {
    const int nr = addStock({u"Blue pen"_s, u"111"_s, 12, 7.25, 4, 0, false, u"BL9"_s});
    // With LMStockNoBarcode set, scans match LMStockNo instead of Barcode. The lowercase bl9 still
    // finds BL9, so that lookup ignores case.
    data->Settings->WriteBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, true);
    openWithNewInvoice();
    prompts.ExpectMessage(u"Can't find product!"_s);
    scan(u"111"_s); // the barcode no longer counts
    scan(u"bl9"_s);
    Dataset& line = data->InvoiceItemTable;
    ASSERT_EQ(line.RecordCount(), 1);
    EXPECT_EQ(line.Integer(u"StockNo"_s), nr);
    // LinkId ties the line to the invoice's Nr, not to its InvNo.
    EXPECT_EQ(line.Integer(u"LinkId"_s), data->InvoiceTable.Integer(u"Nr"_s));
    EXPECT_DOUBLE_EQ(line.Number(u"Qty"_s), 1);
    // Price and CostPrice are copied from the stock row's price and cost, 12 and 7.25 here. Qty
    // starts at 1 and Discount at 0.
    EXPECT_DOUBLE_EQ(line.Number(u"Price"_s), 12);
    EXPECT_DOUBLE_EQ(line.Number(u"CostPrice"_s), 7.25);
    EXPECT_DOUBLE_EQ(line.Number(u"Discount"_s), 0);
    EXPECT_EQ(line.Text(u"LMStockNo"_s), u"BL9"_s);
    EXPECT_EQ(line.Text(u"ModelNo"_s), u"M-1"_s);
    EXPECT_EQ(line.Integer(u"DBGLineNo"_s), 1);
}

TEST_F(InvoiceLogicTest, SecondPriceIsOfferedOnlyWhenItDiffersAndIsEnabled) {
    struct Case {
        double price2;
        bool enabled;
        std::optional<double> answer; // the dialog's answer; none: not offered
        double linePrice;
    } cases[] = {
        {0, true, std::nullopt, 10},    // no second price
        {10, true, std::nullopt, 10},   // the same as the first
        {8, false, std::nullopt, 10},   // "Enable Second Price" not ticked
        {8, true, 8.0, 8},              // the second button
        {8, true, 0.0, 0},              // closed without a choice
    };
    openWithNewInvoice();
    int n = 0;
    for (const Case& c : cases) {
        const QString code = u"C"_s + QString::number(++n);
        // Each case adds a fresh item priced 10 with cost 5, so only the second price and the
        // enable flag vary between cases.
        addStock({u"Item"_s, code, 10, 5, 10, c.price2});
        data->StockTable.Refresh();
        logic->SetEnableSecondPrice(c.enabled);
        // Offers and beeps are counted as differences, so each case checks only its own scan: an
        // offer brings one dialog and one beep, and no offer brings neither.
        const int offeredBefore = int(windows.offered.size());
        const int beepsBefore = prompts.beeps;
        // The queued answer is taken by the fake price dialog. An answer of 0 puts 0 on the line
        // rather than falling back to the first price of 10.
        if (c.answer) windows.answers.push_back(*c.answer);
        scan(code);
        EXPECT_EQ(int(windows.offered.size()) - offeredBefore, c.answer ? 1 : 0) << n;
        EXPECT_EQ(prompts.beeps - beepsBefore, c.answer ? 1 : 0) << n;
        if (c.answer) {
            // The dialog receives the first price, 10, then the case's second price.
            EXPECT_DOUBLE_EQ(windows.offered.back().first, 10);
            EXPECT_DOUBLE_EQ(windows.offered.back().second, c.price2);
        }
        EXPECT_DOUBLE_EQ(data->InvoiceItemTable.Number(u"Price"_s), c.linePrice) << n;
    }
}

TEST_F(InvoiceLogicTest, TotalsRoundEachLineBeforeTheDiscountAndShowTheVat) {
    addStock({u"Cheap"_s, u"1"_s, 0.33});
    addStock({u"Dear"_s, u"2"_s, 100});
    data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, 15);
    openWithNewInvoice();
    scan(u"1"_s);
    Dataset& line = data->InvoiceItemTable;
    line.Edit();
    line.SetValue(u"Qty"_s, 1.5); // 0.495 counts 0.50
    // GridEnter stores the edited line, recomputes the totals and sends focus back to the barcode
    // field.
    logic->GridEnter();
    EXPECT_EQ(logic->view().total, u"Total: R 0.50"_s);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Barcode);

    scan(u"2"_s);
    line.Edit();
    line.SetValue(u"Qty"_s, 1.5);
    line.SetValue(u"Discount"_s, 10); // 150.00 less 10 % = 135.00
    logic->GridEnter();
    // The total is 0.50 + 135.00 = 135.50. VAT is taken out of this inclusive total as total ×
    // rate / (100 + rate): 135.50 × 15 / 115 = 17.67.
    EXPECT_EQ(logic->view().total, u"Total: R 135.50"_s);
    EXPECT_DOUBLE_EQ(logic->InvoiceTotal(), 135.5);
    EXPECT_EQ(logic->view().vat, u"VAT: R 17.67"_s);
}

TEST_F(InvoiceLogicTest, TheVatShownIsTheRateOfTheTotalOrNoneAtZero) {
    struct Case {
        double rate, price;
        QString shown; // empty: the VAT label is hidden
    } cases[] = {
        {15, 115, u"VAT: R 15.00"_s}, {14, 57, u"VAT: R 7.00"_s}, {14, 0.01, u"VAT: R 0.00"_s}, {0, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Each case empties stock first, so barcode 1 names only that case's item. It closes the
        // window at the end, so the next case opens afresh.
        exec(u"delete from stock_db"_s);
        addStock({u"Item"_s, u"1"_s, c.price});
        data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, c.rate);
        openWithNewInvoice();
        scan(u"1"_s);
        EXPECT_EQ(logic->view().vatVisible, !c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(logic->view().vat, c.shown);
        }
        logic->Close();
    }
}

TEST_F(InvoiceLogicTest, ScanningAndSearchingNeedAnOpenInvoiceOnDisplay) {
    addStock({u"Item"_s, u"1"_s});
    logic->Open(); // nothing listed yet
    prompts.ExpectMessage(kCreateFirst);
    scan(u"1"_s);
    prompts.ExpectMessage(kCreateFirst);
    logic->SearchStock();
    // The refused search never opens the stock search window.
    EXPECT_EQ(windows.stockSearch, 0);

    logic->NewInvoice();
    logic->SearchStock();
    EXPECT_EQ(windows.stockSearch, 1);
    // The search hands its current item over.
    ASSERT_TRUE(data->StockTable.Locate(u"Barcode"_s, u"1"_s));
    // InsertProduct adds the stock dataset's current record, which Locate positioned.
    logic->InsertProduct();
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 1);

    // Close, LaybO and LaybC each count as closed: scanning on the refreshed row is refused, and
    // the line count stays at 1.
    for (const QString& closed : {u"Close"_s, u"LaybO"_s, u"LaybC"_s}) {
        exec(u"update invoice_db set InvClose = "_s + SqlQuote(closed));
        data->InvoiceTable.RefreshRecord();
        prompts.ExpectMessage(kCreateFirst);
        scan(u"1"_s);
    }
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 1);
}

TEST_F(InvoiceLogicTest, OpeningOnAClosedSaleSwitchesTheDisplaysOffUntilANewInvoice) {
    addStock({u"Item"_s, u"1"_s});
    const int today = DateToInt(QDate::currentDate());
    // This is a closed sale paid by credit card, with 20 tendered.
    exec(u"insert into invoice_db (InvClose, InvDate, InvBy, InvNo, AmmTendered, InvoiceType) "
         "values ('Close', "_s + QString::number(today) + u", 'anna', 3, 20, 'CreditCard')"_s);
    logic->Open();
    // Opening on it switches the displays off and locks the header. Scans stay refused until
    // NewInvoice switches the displays back on.
    EXPECT_FALSE(logic->view().displaysOn);
    EXPECT_TRUE(logic->view().headerReadOnly);
    prompts.ExpectMessage(kCreateFirst);
    scan(u"1"_s);
    logic->NewInvoice();
    EXPECT_TRUE(logic->view().displaysOn);
    logic->BarcodeFocused();
    scan(u"1"_s);
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 1);
    // The tender of a closed sale shows in its own field.
    data->InvoiceTable.First();
    logic->ShowTotals();
    EXPECT_EQ(logic->view().tender[int(Tender::CreditCard)], u"20.00"_s);
    EXPECT_EQ(logic->view().tender[int(Tender::Cash)], u"0.00"_s);
}

TEST_F(InvoiceLogicTest, TheListShowsThisMonthAfterItsFirstDayAndOnlyOwnInvoicesBelowManagers) {
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    // Stores an open sale with the given date and user.
    auto add = [this](const QDate& date, const QString& by) {
        exec(u"insert into invoice_db (InvClose, InvDate, InvBy) values ('Open', "_s +
             QString::number(DateToInt(date)) + u", "_s + SqlQuote(by) + u')');
    };
    add(first, u"anna"_s);
    add(first.addDays(1), u"anna"_s);
    add(first.addDays(1), u"bob"_s);
    add(first.addMonths(-1).addDays(5), u"anna"_s);
    // The PurcO row is dated today and belongs to the same user. Even the widest case below lists
    // 4 of the 5 rows, leaving it out.
    exec(u"insert into invoice_db (InvClose, InvDate, InvBy) values ('PurcO', "_s +
         QString::number(DateToInt(today)) + u", 'anna')"_s);

    struct Case {
        int rights;
        bool currentUser;
        bool showAll;
        int listed;
    } cases[] = {
        {3, false, false, 1}, {3, false, true, 3}, {4, false, false, 2},
        {5, false, true, 4},  {4, true, false, 1},
    };
    // Worked through the rows. Rights 3 sees only its own sales dated after the first of the
    // month: 1. With show-all it sees its own three sales of any date: 3. Rights 4 sees everyone's
    // after the first day: 2. Rights 5 with show-all sees every sale but the PurcO row: 4.
    // CurrentUser cuts rights 4 back to its own: 1.
    logic->Open();
    for (const Case& c : cases) {
        exec(u"update user_db set Rights = "_s + QString::number(c.rights));
        data->Settings->WriteBool(u"Settings"_s, u"CurrentUser"_s, c.currentUser);
        // The count changes right after this call, so setting show-all reloads the list under the
        // rights and setting written just before.
        logic->SetShowAllInvoices(c.showAll);
        EXPECT_EQ(data->InvoiceTable.RecordCount(), c.listed)
            << c.rights << ' ' << c.currentUser << ' ' << c.showAll;
    }
}

TEST_F(InvoiceLogicTest, GridColumnsUnlockByRightsMarkupAndSupervisor) {
    struct Case {
        int rights;
        int markup;
        bool supervisor;
        bool price, discount;
    } cases[] = {
        {3, 0, false, false, false}, {3, 25, false, true, false}, {4, 0, false, true, true},
        {5, 0, false, true, true},   {3, 0, true, true, true},
    };
    openWithNewInvoice();
    // Price opens at rights 4 and above, or at rights 3 once a minimum markup is set. Discount
    // needs rights 4 or above. Supervisor mode opens both at rights 3.
    for (const Case& c : cases) {
        exec(u"update user_db set Rights = "_s + QString::number(c.rights));
        data->Settings->WriteInteger(u"Settings"_s, u"MinimumMarkup"_s, c.markup);
        logic->SetSupervisorMode(c.supervisor);
        logic->GridEntered();
        EXPECT_EQ(logic->view().priceEditable, c.price) << c.rights << ' ' << c.markup;
        EXPECT_EQ(logic->view().discountEditable, c.discount) << c.rights << ' ' << c.markup;
        EXPECT_FALSE(logic->view().gridReadOnly);
    }
    // Entering the grid on a closed invoice makes it read-only, and leaving the grid lifts that
    // again.
    exec(u"update invoice_db set InvClose = 'Close'"_s);
    data->InvoiceTable.RefreshRecord();
    logic->GridEntered();
    EXPECT_TRUE(logic->view().gridReadOnly);
    logic->GridLeft();
    EXPECT_FALSE(logic->view().gridReadOnly);
}

TEST_F(InvoiceLogicTest, DeletingALineAsksWithItsDescriptionAndIsRefusedOnClosedInvoices) {
    addStock({u"Milk 1l"_s, u"1"_s});
    openWithNewInvoice();
    scan(u"1"_s);
    // Two scans of one item make two lines rather than raising one line's quantity.
    scan(u"1"_s);
    prompts.ExpectYesNo(u"Are you sure you want to delete line Milk 1l"_s, false);
    // The question names the current line's description, and declining keeps both lines.
    logic->GridDelete();
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 2);
    prompts.ExpectYesNo(u"Are you sure you want to delete line Milk 1l"_s, true);
    logic->GridDelete();
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 1);
    // The remaining line's price gives the total of 10.00.
    EXPECT_EQ(logic->view().total, u"Total: R 10.00"_s);

    // LaybO counts as closed here too, and the delete is refused with a message instead of a
    // question.
    exec(u"update invoice_db set InvClose = 'LaybO'"_s);
    data->InvoiceTable.RefreshRecord();
    prompts.ExpectMessage(u"You can't delete an item on an closed Invoice!"_s);
    logic->GridDelete();
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 1);
}

TEST_F(InvoiceLogicTest, AStoreErrorShowsTheDatabaseMessageAndKeepsTheLineInEdit) {
    addStock({u"Item"_s, u"1"_s});
    openWithNewInvoice();
    scan(u"1"_s);
    Dataset& line = data->InvoiceItemTable;
    line.Edit();
    // The stored Comment column cannot hold this text, so posting fails with the database's own
    // message.
    line.SetValue(u"Comment"_s, u"far too long for ten"_s);
    prompts.ExpectMessageStartingWith(u"Data too long"_s);
    act([this] { logic->GridEnter(); });
    // After the failure the line stays in Edit with its values, so correcting Comment and entering
    // again stores it.
    EXPECT_EQ(data->InvoiceItemState, u"Edit"_s);
    line.SetValue(u"Comment"_s, u"gift"_s);
    logic->GridEnter();
    EXPECT_EQ(scalar(u"select Comment from invoiceitem_db"_s).toString(), u"gift"_s);
}

TEST_F(InvoiceLogicTest, HeaderCaptionDateAndClosedDetails) {
    data->Settings->WriteString(u"LMSetup"_s, u"LMCashDebNo"_s, u"CASH01"_s);
    openWithNewInvoice();
    Dataset& inv = data->InvoiceTable;
    inv.Edit();
    inv.SetValue(u"ClientName"_s, u"O\"Neil & Sons"_s);
    inv.SetValue(u"GLDebNo"_s, u"DEB7"_s);
    // AddProducts posts the header edit. A GLDebNo other than the cash number turns the caption
    // into Debtor Invoice with the client name, keeping its quote and ampersand.
    logic->AddProducts();
    EXPECT_EQ(logic->view().caption, u"Debtor Invoice (O\"Neil & Sons)"_s);
    EXPECT_EQ(scalar(u"select ClientName from invoice_db"_s).toString(), u"O\"Neil & Sons"_s);

    // A picked date that shows as the stored one, or the empty picker, changes nothing.
    logic->DatePicked(QDate::currentDate());
    logic->DatePicked(QDate(1899, 12, 30));
    EXPECT_EQ(data->InvoiceState, u"Browse"_s);
    // Only a date that differs puts the invoice in Edit, and Save stores it as a year-month-day
    // integer.
    logic->DatePicked(QDate(2026, 1, 31));
    EXPECT_EQ(data->InvoiceState, u"Edit"_s);
    logic->Save();
    EXPECT_EQ(scalar(u"select InvDate from invoice_db"_s).toInt(), 20260131);

    exec(u"update invoice_db set InvClose = 'Close'"_s);
    inv.RefreshRecord();
    // On a closed sale the header is read-only. EditInvoiceDetails refuses with a message until
    // supervisor mode, then opens the header and focuses the name field.
    logic->ShowInvoiceHeader();
    EXPECT_TRUE(logic->view().headerReadOnly);
    prompts.ExpectMessage(u"Invoice already closed"_s);
    logic->EditInvoiceDetails();
    EXPECT_TRUE(logic->view().headerReadOnly);
    logic->SetSupervisorMode(true);
    logic->EditInvoiceDetails();
    EXPECT_FALSE(logic->view().headerReadOnly);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Name);
    prompts.ExpectMessage(u"Invoice already closed!"_s);
    // The debtor search on a closed sale has its own message text, ending in an exclamation mark,
    // and never opens the account search.
    logic->DebtorSearch();
    EXPECT_EQ(windows.accountSearch, 0);
}

TEST_F(InvoiceLogicTest, ADebtorFromTheBooksPutsItsDetailsOnTheSale) {
    openWithNewInvoice();
    prompts.ExpectMessage(u"No Ledgermate path!"_s);
    // Without an LMPath setting the debtor search stops with a message.
    act([this] { logic->DebtorSearch(); });
    const QString books = tmp.filePath(u"books"_s);
    // The books get two accounts, D100 and G100. Only D100 has a Debtor.DB row, joined through
    // WAccountID 7, holding its telephone and postal line.
    Books::Create(books);
    {
        Books b(books);
        b.Attach({u"Account.DB"_s, u"Debtor.DB"_s});
        b.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) values "
               "('D100', 'Mary Smith', 7, 1), ('G100', 'Sales', 8, 0)"_s);
        b.Exec(u"insert into Debtor.DB (WAccountID, STelephone1, SPostal1) values (7, '082 1', 'Farm 9')"_s);
    }
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, books);
    windows.chooseCode = u"G"_s; // ledger accounts are not offered for a sale
    act([this] { logic->DebtorSearch(); });
    // Choosing G leaves GLDebNo empty.
    EXPECT_EQ(data->InvoiceTable.Text(u"GLDebNo"_s), QString());
    // A debtor the server will not store: the sale stays as it was.
    windows.chooseCode = u"d1"_s;
    const QString client = data->InvoiceTable.Text(u"ClientName"_s);
    // With updates to invoice_db refused, the chosen debtor is undone in the dataset too. The row
    // returns to Browse with its old client name and an empty GLDebNo.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    act([this] { logic->DebtorSearch(); });
    EXPECT_EQ(data->InvoiceState, u"Browse"_s);
    EXPECT_EQ(data->InvoiceTable.Text(u"ClientName"_s), client);
    EXPECT_EQ(scalar(u"select ClientName from invoice_db"_s).toString(), client);
    EXPECT_EQ(data->InvoiceTable.Text(u"GLDebNo"_s), QString());
    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);
    // Once updates are allowed, the name comes from Account.DB, the telephone and first address
    // line from Debtor.DB, and GLDebNo holds the account code.
    act([this] { logic->DebtorSearch(); });
    EXPECT_EQ(scalar(u"select concat_ws('|', ClientName, ClientTelW, ClientAdr1, GLDebNo) from invoice_db"_s).toString(),
              u"Mary Smith|082 1|Farm 9|D100"_s);
    EXPECT_EQ(logic->view().caption, u"Debtor Invoice (Mary Smith)"_s);
}

TEST_F(InvoiceLogicTest, LinesAreColouredBelowMarkupAndBeyondStock) {
    addStock({u"Cheap"_s, u"1"_s, 99, 80, 2.5});
    addStock({u"Fine"_s, u"2"_s, 100, 80, 3.5});
    data->Settings->WriteInteger(u"Settings"_s, u"MinimumMarkup"_s, 25);
    openWithNewInvoice();
    scan(u"1"_s);
    scan(u"2"_s);
    // Markup is worked on cost. 99 over 80 is 23.75 percent, under the minimum of 25, so red. 100
    // over 80 is exactly 25 percent, so normal.
    EXPECT_EQ(logic->ColourOf(0), InvoiceLogic::LineColour::Red);
    EXPECT_EQ(logic->ColourOf(1), InvoiceLogic::LineColour::Normal);
    data->Settings->WriteBool(u"Settings"_s, u"NegQty"_s, true);
    Dataset& line = data->InvoiceItemTable;
    line.First();
    line.Edit();
    line.SetValue(u"Price"_s, 120);
    // Here on-hand halves round to the even whole number. Line one now has 50 percent markup but
    // asks 3 against a count of 2, so it turns green. Line two asks 4 against a count of 4, so it
    // stays normal.
    line.SetValue(u"Qty"_s, 3); // 2.5 on hand counts 2
    line.Next();
    line.Edit();
    line.SetValue(u"Qty"_s, 4); // 3.5 on hand counts 4
    logic->GridEnter();
    EXPECT_EQ(logic->ColourOf(0), InvoiceLogic::LineColour::Green);
    EXPECT_EQ(logic->ColourOf(1), InvoiceLogic::LineColour::Normal);
}

TEST_F(InvoiceLogicTest, FunctionKeysAndClosingTheWindow) {
    addStock({u"Item"_s, u"1"_s});
    openWithNewInvoice();
    // FunctionKey returns true for F12 and F1. F12 opens the detail panel on the name field. F1
    // closes it and returns to the barcode with its text selected.
    EXPECT_TRUE(logic->FunctionKey(Qt::Key_F12, false));
    EXPECT_TRUE(logic->view().detailVisible);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Name);
    EXPECT_TRUE(logic->FunctionKey(Qt::Key_F1, false));
    EXPECT_FALSE(logic->view().detailVisible);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::BarcodeSelectAll);
    prompts.ExpectMessage(u"No Items in invoice!"_s);
    // F2 with no lines only shows a message. F3 opens the stock search, and F4 moves focus to the
    // grid.
    logic->FunctionKey(Qt::Key_F2, false);
    logic->FunctionKey(Qt::Key_F3, false);
    EXPECT_EQ(windows.stockSearch, 1);
    logic->FunctionKey(Qt::Key_F4, false);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Grid);

    // A line typed in the grid is stored before a key acts.
    scan(u"1"_s);
    data->InvoiceItemTable.Edit();
    data->InvoiceItemTable.SetValue(u"Qty"_s, 2);
    // F2 here stores the pending Qty of 2 before it moves focus to the cash field.
    logic->FunctionKey(Qt::Key_F2, true);
    EXPECT_EQ(scalar(u"select Qty from invoiceitem_db"_s).toDouble(), 2);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::Cash);

    // F11 starts a new invoice left in Insert. Closing then asks before dropping it, and declining
    // keeps the window open.
    logic->FunctionKey(Qt::Key_F11, false);
    EXPECT_EQ(data->InvoiceState, u"Insert"_s);
    prompts.ExpectYesNo(u"Do you want to exit without saving?"_s, false);
    EXPECT_FALSE(logic->CloseQuery());
    prompts.ExpectYesNo(u"Do you want to exit without saving?"_s, true);
    EXPECT_TRUE(logic->CloseQuery());
    logic->Close();
    // Closing deactivates the stock dataset and leaves it writable. The unposted new invoice is
    // not stored, so one invoice row remains.
    EXPECT_FALSE(data->StockTable.Active());
    EXPECT_FALSE(data->StockTable.ReadOnly());
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 1);
}

} // namespace
