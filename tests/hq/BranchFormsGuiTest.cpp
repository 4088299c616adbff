// "Branch Setup" and "Stock Transfer" at head office through their widgets
// and keys, and the transmittal sheet's pages.
#include "core/Helpers.h"
#include "core/Statement.h"
#include "core/ui/DatasetGrid.h"
#include "hq/ui/BranchForms.h"
#include "print/PageWriter.h"
#include "support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test starts logged in as "boss" with 5, and the shared data's ProgramDir pointed at the
// test's own temporary directory.
class BranchFormsGuiTest : public test::DbTest {
protected:
    // The base SetUp runs first, because the login and ProgramDir both work on the data it
    // prepares.
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        data->ProgramDir = tmp.path();
    }
};

// Branch 3 "Mall" is seeded first, so the inserted branch is the second record and searches have
// two names to choose from.
TEST_F(BranchFormsGuiTest, BranchesInsertedFoundAndTheirDocumentsDeleted) {
    test::ExecOnTestDb(u"insert into branch_db (Nr, Name, Created, LastSync, StartInvNo) values "
                       u"(3, 'Mall', 20260101, 0, "
                       "1)"_s);
    TBranchForm form(*data, prompts);
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // On open the form shows records read-only, except the start invoice number.
    EXPECT_TRUE(form.NameEdit->isReadOnly());
    EXPECT_FALSE(form.StartInvNoEdit->isReadOnly()); // always editable

    // Insert unlocks the name; the typed name holds both quote kinds, so the check below finds it
    // through a bound parameter and not through text in the SQL.
    QTest::mouseClick(form.InsertButton, Qt::LeftButton);
    ASSERT_FALSE(form.NameEdit->isReadOnly());
    QTest::keyClicks(form.NameEdit, u"O'Neil \"Station\""_s);
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    EXPECT_TRUE(form.NameEdit->isReadOnly());
    // Saving fills Created with today's date through DateToInt, LastSync with 0 and StartInvNo
    // with 1, which gives the expected "today|0|1".
    EXPECT_EQ(
        Statement(data->Connection,
                  u"select concat(Created, '|', LastSync, '|', StartInvNo) from branch_db where "
                  "Name = ?"_s)
            .Bind(u"O'Neil \"Station\""_s)
            .Value<QString>(),
        QString::number(DateToInt(QDate::currentDate())) + u"|0|1"_s);

    // Found by the start of a name in any case, by number; none says so.
    form.SearchEdit->setText(u"ma"_s);
    // "ma" matches "Mall" by the start of its name in another case; Next then steps to the
    // inserted branch.
    QTest::mouseClick(form.ByNameButton, Qt::LeftButton);
    EXPECT_EQ(form.NameEdit->text(), u"Mall"_s);
    QTest::mouseClick(form.NextButton, Qt::LeftButton);
    EXPECT_EQ(form.NameEdit->text(), u"O'Neil \"Station\""_s);
    form.SearchEdit->setText(u"3"_s);
    QTest::mouseClick(form.ByNumberButton, Qt::LeftButton);
    EXPECT_EQ(form.NameEdit->text(), u"Mall"_s);
    // With no match the expected message is shown and the form stays on the record it was on,
    // Mall.
    form.SearchEdit->setText(u"zz"_s);
    prompts.ExpectMessage(u"Can't find Branch"_s);
    QTest::mouseClick(form.ByNameButton, Qt::LeftButton);
    EXPECT_EQ(form.NameEdit->text(), u"Mall"_s);

    // The callback stands in for opening the transfer form, so the test sees the branch number and
    // name it is given and counts the calls.
    int opened = 0;
    form.openTransfers = [&](int branch, const QString& name) {
        EXPECT_EQ(branch, 3);
        EXPECT_EQ(name, u"Mall"_s);
        ++opened;
    };
    QTest::mouseClick(form.TransferButton, Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    // The branch's documents go with their lines and this branch's
    // payments; another branch's payment of the same number stays.
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose) values (1, 5, 3, "
                       u"'LaybC'), (2, 6, 3, "
                       "'Close'), (3, 5, 4, 'LaybC')"_s);
    // Invoices 1 and 2 belong to branch 3 and invoice 3 to branch 4, and both payments share
    // LinkID 5, so only BranchNo tells them apart.
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Qty) values (1, 1), (2, 1), (3, 1)"_s);
    test::ExecOnTestDb(
        u"insert into trans_db (LinkID, BranchNo, Ammount) values (5, 3, 10), (5, 4, 20)"_s);
    prompts.ExpectYesNo(
        u"Are you sure you want to DELETE all Branch Invoices and Purchase orders! (NOT REVERSABLE)"_s,
        true);
    // After the delete only invoice 3, its line and branch 4's payment remain, which gives
    // "3|3|4".
    form.DeleteDocuments->trigger();
    EXPECT_EQ(
        Statement(data->Connection,
                  u"select concat((select group_concat(Nr) from invoice_db), '|', (select "
                  "group_concat(LinkId) from invoiceitem_db), '|', (select group_concat(BranchNo) "
                  "from trans_db))"_s)
            .Value<QString>(),
        u"3|3|4"_s);
    // Fails if any prompt queued with Expect... was never shown.
    prompts.VerifyAllAnswered();
}

// Rows with a null BranchNo are head office's stock; row 4 is branch 3's own kettle, with 1 in
// stock.
TEST_F(BranchFormsGuiTest, ATransferFromTheKeyboard) {
    test::ExecOnTestDb(u"insert into stock_db (Nr, LMStockNo, Description, Barcode, Qty, BranchNo) "
                       u"values (1, 'PEN1', "
                       "'Pen', '6001', 100, null), (2, 'KT1', 'Kettle', '6002', 10, null), (3, "
                       "'MUG1', 'Mug', '6003', 5, "
                       "null), (4, 'KT1', 'Kettle at 3', '', 1, 3)"_s);
    TStockTransferForm form(*data, prompts, 3, u"Mall"_s);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), u"Stock Transfer of Mall"_s);
    prompts.ExpectYesNo(u"Are you sure you want to create a new Transfer for Branch Mall!"_s, true);
    QTest::mouseClick(form.CreateButton, Qt::LeftButton);
    // A new transfer starts open (Closed "False") with no sent value.
    EXPECT_EQ(data->StockTrnsferTable.Text(u"Closed"_s), u"False"_s);
    EXPECT_TRUE(form.SentEdit->text().isEmpty());

    // "k" jumps to the kettle, Enter makes it a line of 1, typed to 3.
    form.StockGrid->setFocus();
    // Typing K moves the stock grid to the Kettle row, and Return adds a line of 1 and moves focus
    // to the line grid.
    QTest::keyClick(form.StockGrid, Qt::Key_K);
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"Kettle"_s);
    QTest::keyClick(form.StockGrid, Qt::Key_Return);
    ASSERT_EQ(data->StocktrnsferItemTable.RecordCount(), 1);
    EXPECT_EQ(form.LineGrid, QApplication::focusWidget());
    // Column 1 holds the quantity: F2 opens its editor, Ctrl+A selects the 1 and typing 3 replaces
    // it.
    form.LineGrid->setCurrentIndex(form.LineGrid->model()->index(0, 1));
    QTest::keyClick(form.LineGrid, Qt::Key_F2);
    QWidget* qty = QApplication::focusWidget();
    ASSERT_TRUE(qty && form.LineGrid->isAncestorOf(qty));
    QTest::keyClick(qty, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(qty, u"3"_s);
    // The edit is stored only when focus leaves the line grid; BeforeQty keeps head office's 10
    // from when the line was made.
    form.StockGrid->setFocus(); // leaving the lines stores the quantity
    QApplication::processEvents();
    EXPECT_EQ(Statement(data->Connection,
                        u"select concat(LMStockNo, '|', Qty, '|', BeforeQty) from "
                        "stocktrnsferitem_db"_s)
                  .Value<QString>(),
              u"KT1|3.00|10.00"_s);
    // The same item twice gives two lines.
    QTest::mouseClick(form.TransferButton, Qt::LeftButton);
    // A second press adds a new line of 1 for the same kettle, not 1 added to the first line.
    EXPECT_EQ(data->StocktrnsferItemTable.RecordCount(), 2);

    // Closed: the kettle's branch row takes 3 + 1; no more lines.
    QTest::mouseClick(form.CloseTransferButton, Qt::LeftButton);
    EXPECT_EQ(
        Statement(data->Connection, u"select Qty from stock_db where Nr = 4"_s).Value<double>(),
        5.0);
    // Once the transfer is closed, Transfer and All each give the message and add no line, so the
    // count stays at 2.
    prompts.ExpectMessage(u"Transfer already closed!"_s);
    QTest::mouseClick(form.TransferButton, Qt::LeftButton);
    prompts.ExpectMessage(u"Transfer already closed!"_s);
    QTest::mouseClick(form.AllButton, Qt::LeftButton);
    EXPECT_EQ(data->StocktrnsferItemTable.RecordCount(), 2);
    // "Remove" takes a line even from a closed transfer; what it booked stays.
    prompts.ExpectYesNo(u"Are you sure you want to remove Stock Item Kettle!"_s, true);
    // The removed line's quantity is not taken back from the branch row, which stays at 5.
    QTest::mouseClick(form.RemoveButton, Qt::LeftButton);
    EXPECT_EQ(data->StocktrnsferItemTable.RecordCount(), 1);
    EXPECT_EQ(
        Statement(data->Connection, u"select Qty from stock_db where Nr = 4"_s).Value<double>(),
        5.0);

    // A second transfer: "All" in the list's order by code, descending.
    prompts.ExpectYesNo(u"Are you sure you want to create a new Transfer for Branch Mall!"_s, true);
    QTest::mouseClick(form.CreateButton, Qt::LeftButton);
    // Two clicks on the code column's title leave the order at LMStockNo DESC.
    form.StockGrid->titleClicked(0);
    form.StockGrid->titleClicked(0);
    EXPECT_EQ(form.logic().Order(), u"LMStockNo DESC"_s);
    // All adds a line of 0 for each listed item in the grid's order; the list holds three codes
    // here, so branch 3's own kettle row is not among them.
    QTest::mouseClick(form.AllButton, Qt::LeftButton);
    QStringList codes;
    for (int row = 0; row < data->StocktrnsferItemTable.RecordCount(); ++row)
        codes.append(
            data->StocktrnsferItemTable.ValueAt(row, u"LMStockNo"_s).toString() + u' ' +
            QString::number(data->StocktrnsferItemTable.ValueAt(row, u"Qty"_s).toDouble()));
    EXPECT_EQ(codes, (QStringList{u"PEN1 0"_s, u"MUG1 0"_s, u"KT1 0"_s}));
    prompts.ExpectYesNo(u"Are you sure you want to remove All Stock transfer Items?"_s, true);
    // Remove All asks once and then deletes every line.
    QTest::mouseClick(form.RemoveAllButton, Qt::LeftButton);
    EXPECT_EQ(data->StocktrnsferItemTable.RecordCount(), 0);
    prompts.VerifyAllAnswered();
}

// 100 numbered lines are enough to fill two pages and start a third.
TEST_F(BranchFormsGuiTest, TheTransmittalSheetsPages) {
    TransmittalSheet sheet;
    sheet.heading = {u"Zelko Traders"_s, u"1 Main Road"_s};
    sheet.branch = u"Mall"_s;
    sheet.date = 20261213;
    for (int i = 1; i <= 100; ++i)
        sheet.lines.push_back(
            {QString::number(i), u"C%1"_s.arg(i), u"Item %1"_s.arg(i), u"1.00"_s});
    // The canvas records each text mark with its page, so rows can be counted per page.
    RecordingCanvas canvas;
    PageWriter writer(canvas);
    PrintTransmittal(sheet, writer);
    // Per page: its rows of items, and whether it starts with the titles.
    std::map<int, int> items;
    std::map<int, QString> first;
    for (const RecordingCanvas::Mark& m : canvas.marks) {
        if (m.text.startsWith(u"Item "_s)) ++items[m.page];
        if (!first.count(m.page)) first[m.page] = m.text;
    }
    // The first page fits fewer rows than the second because it also carries the heading: 43 + 46
    // + 11 = 100.
    EXPECT_EQ(items[1], 43);
    EXPECT_EQ(items[2], 46);
    EXPECT_EQ(items[3], 11);
    // The first mark on page 2 is the column title, so titles are repeated on every new page.
    EXPECT_EQ(first[2], u"Stock No"_s);
    EXPECT_TRUE(canvas.Texts().contains(u"For Branch Mall on Date 20261213"_s));
}

} // namespace
