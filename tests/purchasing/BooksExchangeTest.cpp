// Purchase invoices to and from books made by zelko-books: the send after a
// close (its number, date, refusals and the tables another program holds),
// the import of a period's purchase documents, and the creditor search and
// the period chooser through the purchase window's widgets.
#include "purchasing/BooksExchange.h"

#include "accounting/Books.h"
#include "accounting/ui/AccountSearchForm.h"
#include "core/Helpers.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "purchasing/PurchaseLogic.h"
#include "purchasing/ui/PeriodForm.h"
#include "purchasing/ui/PurchaseForm.h"
#include "support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test gets fresh books made by the init tool in a temporary directory. They are seeded with
// stock item PEN1 (selling prices 100 and 50), creditor account S001 with id 50 and its contact
// details, two periods and message 900. A local stock row PEN1 is added, and the settings point
// the purchase code at these books.
class BooksExchangeTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"anna"_s, 5);
        // The program directory is the temporary one, so files the code under test writes stay
        // there.
        data->ProgramDir = tmp.path();
        dir = tmp.filePath(u"books"_s);
        QProcess init;
        // The init tool must finish within 30 seconds with exit code 0, or the test stops here.
        init.start(QStringLiteral(ZELKO_BOOKS_TOOL), {u"init"_s, dir, u"anna"_s});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0);
        Books books(dir);
        books.Attach(
            {u"Stock.DB"_s, u"Account.DB"_s, u"creditor.DB"_s, u"Periods.DB"_s, u"message.DB"_s});
        books.Exec(
            u"insert into Stock.DB (WStockID, SStockCode, SDescription, SBarCodeNumber, "
            u"SExtraDesc, "
            "FSellingPrice1, FSellingPrice2) values (1, 'PEN1', 'Pen', '6001', 'blue', 100, 50)"_s);
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, "
                   u"WAccountTypeID) values "
                   "('S001', 'Paper Co', 50, 2)"_s);
        books.Exec(
            u"insert into creditor.DB (WAccountID, STelephone1, SPostal1, SPostalCode, SReference, "
            u"SEmail) "
            "values (50, '011 555', '1 Mill Rd', '12345678', 'VAT9', 'orders@paper.example')"_s);
        // The periods init made are removed, so the chooser sees exactly these two, as chooseFirst
        // asserts.
        books.Exec(u"delete from Periods.DB"_s);
        books.Exec(
            u"insert into Periods.DB values (1, '2026-03-01', '2026-03-31'), (2, '2026-04-01', '2026-04-30')"_s);
        // Message 900 is the description id booksDocument uses by default, and its text becomes
        // the imported line's description.
        books.Exec(u"insert into message.DB values (900, 'Blue pens')"_s);
        data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
        // Input tax id 8 must exist in the initialised books. Another test sets 99 to reach the
        // not-found message.
        data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"8"_s);
        // No Qty is given, so the import test can show through ifnull that importing moved no
        // stock.
        test::ExecOnTestDb(
            u"insert into stock_db (LMStockNo, Description, SalesPrice) values ('PEN1', 'Pen', 11.40)"_s);
    }
    // A closed purchase invoice of one PEN1 line; its Nr.
    qlonglong purchase(int branch, int invNo, int date = 20260305,
                       const QString& supplier = u"S001"_s, const QString& by = u"anna"_s) {
        // Inserted already closed (PurcC) with an empty ShiftSet, the state a send starts from. A
        // send that succeeds writes "P", the branch and the invoice number there: branch 0 with
        // number 7 gives P07, and branch 3 with 120 gives P3120.
        Statement insert(data->Connection,
                         u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, GLDebNo, "
                         "ClientName, InvDate, ShiftSet) values (?, ?, ?, 'PurcC', ?, 'Paper Co', "
                         "?, '')"_s);
        insert.Bind(invNo).Bind(branch).Bind(by).Bind(supplier).Bind(date).Execute();
        // Nr is the generated key that the line links to through LinkId.
        const qlonglong nr = insert.LastInsertId().toLongLong();
        Statement(data->Connection,
                  u"insert into invoiceitem_db (Description, LMStockNo, Qty, Price, CostPrice, "
                  "Discount, LinkId) values ('Pen', 'PEN1', 2, 11.40, 5, 0, ?)"_s)
            .Bind(nr)
            .Execute();
        return nr;
    }
    // ShiftSet holds the send mark, which stays empty until the invoice is in the books.
    QString shiftSet(qlonglong nr) {
        return Statement(data->Connection, u"select ShiftSet from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .Value<QString>();
    }
    // One entry per document head in the books, in WDocID order and joined by " | ". An empty
    // string means no document was posted.
    QString documents() {
        Books books(dir);
        books.Attach({u"DocHead.DB"_s});
        QStringList out;
        for (const Row& r : books.Rows(
                 u"select SDocNo, substr(DDate, 1, 10), WAccountID, round(FDocAmount, 2) from "
                 "DocHead.DB order by WDocID"_s))
            out.append(r.Text(0) + u' ' + r.Text(1) + u' ' + r.Text(2) + u' ' +
                       QString::number(r.Number(3), 'f', 2));
        return out.join(u" | "_s);
    }
    // A purchase document of the books, type 12, with one PEN1 line.
    void booksDocument(int id, const QString& number, const QString& date, int user = 1,
                       int message = 900) {
        // A head on account 50 with reference REF1, plus one line of 3 of stock 1 at 40.004 with
        // discount 5. The message argument picks the description text and the user argument picks
        // the books user.
        Books books(dir);
        books.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s});
        books.Exec(u"insert into DocHead.DB (WDocID, SDocNo, WTypeID, DDate, WAccountID, WUserID, "
                   u"SReference) values "
                   "(?, ?, 12, ?, 50, ?, 'REF1')"_s,
                   {id, number, date, user});
        books.Exec(
            u"insert into DocLine.DB (WDocID, WDocLineID, WStockID, WDescriptionID, FQtyShipped, "
            "FSellingPrice, FItemDiscount) values (?, 1, 1, ?, 3, 40.004, 5)"_s,
            {id, message});
    }
    QString dir;
};

TEST_F(BooksExchangeTest, TheSendAfterACloseAndItsNumbers) {
    const qlonglong seven = purchase(0, 7);
    const qlonglong branch = purchase(3, 120);
    // The books' date format changes nothing here: the books keep dates as dates.
    data->Settings->WriteString(u"LMSetup"_s, u"LMDateFormat"_s, u"dd/MM/yyyy"_s);
    // The local short date format is set to another layout, so the check after the sends shows it
    // was left as it was.
    SetShortDateFormat(u"dd-MM-yy"_s);
    // Each send asks once and, when answered yes, must finish through RunAction without an error.
    for (const qlonglong nr : {seven, branch}) {
        prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
        ASSERT_TRUE(RunAction(prompts, [&] { OfferPurchaseSend(*data, prompts, nr); }));
    }
    EXPECT_EQ(shiftSet(seven), u"P07"_s);
    EXPECT_EQ(shiftSet(branch), u"P3120"_s);
    // 2 at 5.00 with the 14 %: 11.40.
    EXPECT_EQ(documents(), u"P07 2026-03-05 50 11.40 | P3120 2026-03-05 50 11.40"_s);
    EXPECT_EQ(ShortDateFormat(), u"dd-MM-yy"_s);
    SetShortDateFormat(u"yyyy/MM/dd"_s);
    // Sent once: closing again only says so.
    prompts.ExpectMessage(u"Invoice already send into Ledgermate!"_s);
    OfferPurchaseSend(*data, prompts, seven);
    // Fails if any queued answer was never asked for.
    prompts.VerifyAllAnswered();
}

TEST_F(BooksExchangeTest, WhatStopsASendLeavesItWaiting) {
    const qlonglong nr = purchase(0, 7);
    // No books: no question at all.
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, tmp.filePath(u"nowhere"_s));
    OfferPurchaseSend(*data, prompts, nr);
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    // The input tax account missing from the books.
    data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"99"_s);
    prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
    prompts.ExpectMessage(u"LM Tax ID not found run stopped?"_s);
    OfferPurchaseSend(*data, prompts, nr);
    data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"8"_s);
    // A file another program holds: five attempts, then the message.
    for (const QString& file : {u"DocHead.DB"_s, u"Global.DB"_s}) {
        // The hold tool keeps the file held for 3000 ms. Waiting for its first output makes sure
        // it holds the file before the send tries.
        QProcess hold;
        hold.start(QStringLiteral(ZELKO_HOLD_TOOL), {QDir(dir).filePath(file), u"3000"_s});
        ASSERT_TRUE(hold.waitForReadyRead(10000));
        prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
        prompts.ExpectMessage(u"Table were in use go out of Ledgermate"_s);
        OfferPurchaseSend(*data, prompts, nr);
        hold.waitForFinished(10000);
    }
    // A posting that fails: a user the books do not know.
    test::ExecOnTestDb(u"update invoice_db set InvBy = 'nobody'"_s);
    prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
    prompts.ExpectMessage(u"Purchase inv sending to LM Failed, save the error log!"_s);
    prompts.ExpectSaveFile(u"Csv Extraction"_s, tmp.filePath(u"log.csv"_s));
    OfferPurchaseSend(*data, prompts, nr);
    QFile saved(tmp.filePath(u"log.csv"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("LM User Not Found, Invoice skipped"));
    // After every stop the invoice is still unmarked and the books hold no document, so a later
    // send can still run.
    EXPECT_EQ(shiftSet(nr), QString());
    EXPECT_EQ(documents(), QString());
    prompts.VerifyAllAnswered();
}

struct NoWindows : PurchaseWindows {
    void OpenStockSearch() override {}
    void OpenGrnQuantities() override {}
    void PrintPages(const QString&, const std::function<void(PageWriter&)>&) override {}
    bool ChooseAccount(AccountSearch&) override { return false; }
    int ChoosePeriod(const std::vector<BooksPeriod>&) override { return -1; }
};

TEST_F(BooksExchangeTest, AClosingWithoutTheBooksAsksNothingAndALaterOneOffersTheSend) {
    // Branch 0, so the mark after numbering is P0 followed by the invoice number.
    data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, tmp.filePath(u"nowhere"_s));
    // An open purchase (PurcO) with invoice number 0. On a fresh database it gets Nr 1, which the
    // item's LinkId and the shiftSet(1) checks rely on.
    test::ExecOnTestDb(
        u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, GLDebNo, ClientName, InvDate, "
        "ShiftSet) values (0, 0, 'anna', 'PurcO', 'S001', 'Paper Co', 20260305, '')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (Description, LMStockNo, Qty, Price, "
                       u"CostPrice, Discount, LinkId) "
                       "values ('Pen', 'PEN1', 2, 11.40, 5, 0, 1)"_s);
    NoWindows windows;
    PurchaseLogic logic(*data, prompts, windows, QString());
    logic.Open();
    prompts.ExpectYesNo(u"Are you sure you want to close this Purchase Invoice?"_s, true);
    // Closing without books asks only the close question and leaves the mark empty.
    ASSERT_TRUE(RunAction(prompts, [&] { logic.CloseDocument(); }));
    EXPECT_EQ(shiftSet(1), QString());
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    prompts.ExpectYesNo(u"Are you sure you want to close this Purchase Invoice?"_s, true);
    prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
    // Closing again with the books present asks the close question and then offers the send. InvNo
    // 1, given at the first close, makes the mark P01, and Qty 2.00 shows that the two pens were
    // taken in only once.
    ASSERT_TRUE(RunAction(prompts, [&] { logic.CloseDocument(); }));
    EXPECT_EQ(shiftSet(1), u"P01"_s);
    EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), u"P01"_s); // the list shows it
    // Closed once: the second close took no stock and no new number.
    EXPECT_EQ(Statement(data->Connection,
                        u"select concat(InvNo, ' ', (select Qty from stock_db)) from invoice_db"_s)
                  .Value<QString>(),
              u"1 2.00"_s);
    prompts.VerifyAllAnswered();
}

TEST_F(BooksExchangeTest, ASendStoppedBeforeItsMarkIsMarkedNotWrittenAgain) {
    const qlonglong nr = purchase(0, 7);
    // Every update of invoice_db is refused from here on, so the mark cannot be written.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    // RunAction shows the refusal, and its result is not checked.
    RunAction(prompts, [&] { OfferPurchaseSend(*data, prompts, nr); });
    EXPECT_EQ(shiftSet(nr), QString());
    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectYesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s, true);
    // The retry asks again and marks the invoice, and the books end up holding the document only
    // once.
    OfferPurchaseSend(*data, prompts, nr);
    EXPECT_EQ(shiftSet(nr), u"P07"_s);
    EXPECT_EQ(documents(), u"P07 2026-03-05 50 11.40"_s);
    prompts.VerifyAllAnswered();
}

TEST_F(BooksExchangeTest, APeriodsPurchaseDocumentsBecomeClosedPurchaseInvoicesOnce) {
    // Of the four documents, only the first is in period 1 with a number and a message the books
    // have.
    booksDocument(1, u"P0123"_s, u"2026-03-01"_s);
    booksDocument(2, u"P0A12"_s, u"2026-03-31"_s);         // no invoice number in it
    booksDocument(3, u"P0200"_s, u"2026-03-15"_s, 1, 901); // a message the books lack
    booksDocument(4, u"P0300"_s, u"2026-04-01"_s);         // the next period
    // Picks index 0, which is period 1, after checking that both periods are offered.
    auto chooseFirst = [](const std::vector<BooksPeriod>& periods) {
        EXPECT_EQ(periods.size(), 2u);
        return 0;
    };
    prompts.ExpectYesNo(
        u"Are you sure you want to Import Ledgermate purchase invoices for period 1?"_s, true);
    // The two skipped documents are named in the message, and the log's save dialog is answered
    // with no file.
    prompts.ExpectMessage(u"Something went wrong with import, inv P0200, P0A12 were skipped"_s);
    prompts.ExpectSaveFile(u"Csv Extraction"_s, QString());
    // The result counts the invoices made: one here, one on the repeat, and none for an empty
    // period.
    EXPECT_EQ(ImportPurchasesFromBooks(*data, prompts, chooseFirst), 1);
    const std::optional<Row> head =
        Statement(data->Connection,
                  u"select InvNo, InvDate, InvClose, GLDebNo, BranchNo, RefNo, ClientName, "
                  "ClientTelW, ClientAdr1, ClientPCode, ClientVatNo, ClientEMail, ShiftSet, InvBy, "
                  "InvTotal, Nr from invoice_db"_s)
            .First();
    ASSERT_TRUE(head);
    QStringList got;
    // Nr, column 15, is left out because its value depends on the database; it binds the line
    // query below. InvNo 123 and the ShiftSet P0123 both come from the document number.
    for (int i = 0; i < 15; ++i)
        got.append(head->Text(i));
    // The postal code and e-mail cut to their columns; the total as a close sets it.
    EXPECT_EQ(got.join(u'|'),
              u"123|20260301|PurcC|S001|0|REF1|Paper Co|011 555|1 Mill Rd|1234|VAT9|"
              "orders@paper.example|P0123|anna|114"_s);
    const std::optional<Row> line =
        Statement(data->Connection,
                  u"select Description, Price, Price2, Qty, CostPrice, Barcode, LMStockNo, "
                  "ExtraDescr, Discount, LinkId = ? from invoiceitem_db"_s)
            .Bind(head->Long(15))
            .First();
    ASSERT_TRUE(line);
    got.clear();
    // The last column compares LinkId with the head's Nr, so 1 means the line belongs to the
    // imported head. Price2 57 is selling price 2 of 50 with 14 % added, and Barcode and
    // ExtraDescr come from the books' stock item.
    for (int i = 0; i < 10; ++i)
        got.append(line->Text(i));
    // 100.00 without VAT: 114.00; 40.004 to the cent.
    EXPECT_EQ(got.join(u'|'), u"Blue pens|114|57|3|40|6001|PEN1|blue|5|1"_s);
    // No stock moved.
    EXPECT_EQ(
        Statement(data->Connection, u"select ifnull(Qty, -1) from stock_db"_s).Value<double>(),
        -1.0);

    // The same period again adds only a document numbered as one imported
    // but in other letters, which is another document; a period without
    // purchase documents only asks.
    booksDocument(6, u"p0123"_s, u"2026-03-02"_s);
    prompts.ExpectYesNo(
        u"Are you sure you want to Import Ledgermate purchase invoices for period 1?"_s, true);
    prompts.ExpectMessage(u"Something went wrong with import, inv P0200, P0A12 were skipped"_s);
    prompts.ExpectSaveFile(u"Csv Extraction"_s, QString());
    EXPECT_EQ(ImportPurchasesFromBooks(*data, prompts, chooseFirst), 1);
    // Ordering by binary keeps P0123 and p0123 apart and in a fixed order, which shows the repeat
    // skipped P0123 and imported only p0123.
    EXPECT_EQ(Statement(data->Connection,
                        u"select group_concat(ShiftSet order by binary ShiftSet) from invoice_db"_s)
                  .Value<QString>(),
              u"P0123,p0123"_s);
    // A document whose lines the server refuses is not half imported.
    booksDocument(5, u"P0400"_s, u"2026-03-20"_s);
    // Line inserts are refused, so document 5 (P0400) must not leave its head behind either.
    test::RefuseOnTestDb(u"invoiceitem_db"_s, u"insert"_s);
    prompts.ExpectYesNo(
        u"Are you sure you want to Import Ledgermate purchase invoices for period 1?"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(
        RunAction(prompts, [&] { ImportPurchasesFromBooks(*data, prompts, chooseFirst); }));
    EXPECT_EQ(
        Statement(data->Connection, u"select count(*) from invoice_db where ShiftSet = 'P0400'"_s)
            .Value<int>(),
        0);
    test::AllowOnTestDb(u"invoiceitem_db"_s, u"insert"_s);
    {
        // Documents 5 and 4 are removed from the books so that period 2 holds no purchase
        // document.
        Books books(dir);
        books.Attach({u"DocHead.DB"_s});
        books.Exec(u"delete from DocHead.DB where WDocID = 5"_s);
    }
    {
        Books books(dir);
        books.Attach({u"DocHead.DB"_s});
        books.Exec(u"delete from DocHead.DB where WDocID = 4"_s);
    }
    prompts.ExpectYesNo(
        u"Are you sure you want to Import Ledgermate purchase invoices for period 2?"_s, true);
    // Index 1 picks period 2. With nothing to import, only the yes/no is asked, 0 is returned and
    // the two invoices imported earlier stay the only ones.
    EXPECT_EQ(
        ImportPurchasesFromBooks(*data, prompts, [](const std::vector<BooksPeriod>&) { return 1; }),
        0);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db"_s).Value<int>(), 2);
    prompts.VerifyAllAnswered();
}

TEST_F(BooksExchangeTest, TheCreditorSearchAndThePeriodChooserThroughTheWindow) {
    data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
    // One document in period 2, for the period chooser part of the test.
    booksDocument(1, u"P0123"_s, u"2026-04-02"_s);
    TPurchaseForm form(*data, prompts, QString());
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Create makes an open purchase invoice, after which the creditor search must be enabled.
    QTest::mouseClick(form.CreateButton, Qt::LeftButton);
    ASSERT_TRUE(form.CreditorSearchButton->isEnabled());
    // "s" jumps to the creditor, Enter chooses it.
    QTimer::singleShot(0, [] {
        auto* search = qobject_cast<TAccountSearchForm*>(QApplication::activeModalWidget());
        if (!search) return ADD_FAILURE() << "no account search";
        EXPECT_EQ(search->Grid->rowCount(), 1);
        QTest::keyClick(search->Grid, Qt::Key_S);
        QTest::keyClick(search->Grid, Qt::Key_Return);
    });
    QTest::mouseClick(form.CreditorSearchButton, Qt::LeftButton);
    // Choosing the account fills the open invoice's name and account code, and the telephone from
    // the creditor table.
    EXPECT_EQ(Statement(data->Connection,
                        u"select concat(ClientName, '|', GLDebNo, '|', ClientTelW) from invoice_db "
                        "where InvClose = 'PurcO'"_s)
                  .Value<QString>(),
              u"Paper Co|S001|011 555"_s);

    // The period chooser from the keyboard: Down to April, Enter.
    QTimer::singleShot(0, [] {
        auto* periods = qobject_cast<TPeriodForm*>(QApplication::activeModalWidget());
        if (!periods) return ADD_FAILURE() << "no period chooser";
        // Down moves from the first period to the second.
        QTest::keyClick(periods->Grid, Qt::Key_Down);
        QTest::keyClick(periods->Grid, Qt::Key_Return);
    });
    prompts.ExpectYesNo(
        u"Are you sure you want to Import Ledgermate purchase invoices for period 2?"_s, true);
    // Triggering import opens the chooser handled above, then asks the yes/no for period 2.
    form.ImportAction->trigger();
    // The document in period 2 is imported once and marked with its number.
    EXPECT_EQ(
        Statement(data->Connection, u"select count(*) from invoice_db where ShiftSet = 'P0123'"_s)
            .Value<int>(),
        1);
    prompts.VerifyAllAnswered();
}

} // namespace
