// The lay-buy set-up from the keyboard: term, deposit, payment type,
// "Calculate Premium" and "Accept" in the order they are filled in.
#include "core/ui/DatasetGrid.h"
#include "laybuy/ui/LayBuyForm.h"
#include "pos/PosFixture.h"
#include "support/PrintOutputChoice.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test works through members and helpers inherited from PosFixture, such as data, prompts,
// logic, exec and scalar.
class LayBuyGuiTest : public test::PosFixture {};

TEST_F(LayBuyGuiTest, TheSetUpIsFilledInAndAcceptedFromTheKeyboard) {
    // With a term of 3 and a deposit setting of 10, the form opens from a 1000 sale showing a
    // deposit of 100.00, which is 10 per cent of the total.
    data->Settings->WriteInteger(u"LayBuySetup"_s, u"Term"_s, 3);
    data->Settings->WriteFloat(u"LayBuySetup"_s, u"Deposit"_s, 10);
    addStock({u"Bed"_s, u"111"_s, 1000});
    openWithNewInvoice();
    scan(u"111"_s);

    TLayBuyForm form(*data, prompts, logic.get());
    // The total comes from the sale that logic holds, so scanning the 1000 bed first is needed for
    // the deposit and premium checks.
    form.OpenPos(logic->InvoiceTotal());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Opening from a sale lands on page 3 with focus in the term field, so the first keys typed go
    // to the term.
    EXPECT_EQ(form.Tabs->currentIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), form.TermEdit);
    EXPECT_EQ(form.TermEdit->text(), u"3"_s);
    EXPECT_EQ(form.DepositEdit->text(), u"100.00"_s);
    // The set-up shows the sale's date; the list shows its key columns at
    // the window's size.
    EXPECT_EQ(form.findChild<QDateEdit*>(u"SetupInvDatePicker"_s)->date(), QDate::currentDate());
    // Each of these two columns must end at least 40 pixels inside the form's width.
    for (int column : {5, 6}) // "Inv Total", "Inv Close"
        EXPECT_LE(form.ListGrid->columnViewportPosition(column) +
                      form.ListGrid->columnWidth(column),
                  form.width() - 40)
            << column;

    // Ctrl+A selects the "3" already there, so the typed 6 replaces it rather than making "36".
    QTest::keyClick(form.TermEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.TermEdit, u"6"_s);
    QTest::keyClick(form.TermEdit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.DepositEdit);
    QTest::keyClick(form.DepositEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.DepositEdit, u"400"_s);
    QTest::keyClick(form.DepositEdit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.SetupTypeBox);
    // One step down from the list's starting item is expected to give "Cash".
    QTest::keyClick(form.SetupTypeBox, Qt::Key_Down);
    EXPECT_EQ(form.SetupTypeBox->currentText(), u"Cash"_s);
    // Holding a value, the list keeps its name for a screen reader.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.SetupTypeBox);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), u"Payment type:"_s);
    EXPECT_EQ(list->text(QAccessible::Value), u"Cash"_s);
    QTest::keyClick(form.SetupTypeBox, Qt::Key_Tab); // leaving the list chooses
    // Focus is read after each Tab to prove the order: term, deposit, payment type, Calculate
    // Premium, then Accept.
    auto* calculate = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(calculate, nullptr);
    EXPECT_EQ(calculate->text(), u"Calculate Premium"_s);
    // Space presses the focused button, just as a click would.
    QTest::keyClick(calculate, Qt::Key_Space);
    EXPECT_EQ(form.SetupPremiumLabel->text(), u"R 100.00"_s);

    QTest::keyClick(calculate, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.AcceptButton);
    // Accept asks this first, and the yes answer lets it close the form, set the sale to LaybO and
    // store the premium.
    prompts.ExpectYesNo(u"Are all the client detail filled out!"_s, true);
    QTest::keyClick(form.AcceptButton, Qt::Key_Space);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(status(), u"LaybO"_s);
    EXPECT_DOUBLE_EQ(data->InvoiceTable.Number(u"Premium"_s), 100);
    EXPECT_EQ(windows.titles, QStringList{u"POS Invoice"_s}); // the receipt, through the sale window
}

TEST_F(LayBuyGuiTest, AStatementPrintsFromTheMainWindowWithoutASaleWindow) {
    // The trans_db rows link to InvNo 41, not Nr 900. A deposit of 100 plus a payment of 300
    // against 1000 leaves the 600.00 owing checked on page 2.
    exec(u"insert into invoice_db (Nr, InvNo, InvClose, InvTotal, Premium, InvoiceType, ClientName, InvDate, "
         "InvBy) values (900, 41, 'LaybO', 1000, 300, 'LayBuy', 'Mary Smith', 20261201, 'anna')"_s);
    exec(u"insert into invoiceitem_db (Description, StockNo, LinkId, Qty, Price, CostPrice, Discount) "
         "values ('Bed', 1, 900, 1, 1000, 500, 0)"_s);
    exec(u"insert into trans_db (Description, Ammount, Date, LinkID, PaymentType, PaymentBy) values "
         "('Deposit', 100, 20261201, 41, 'Cash', 'anna'), ('Payment', 300, 20261210, 41, 'Cash', 'anna')"_s);
    // A null logic with OpenMain means the form works with no sale open.
    TLayBuyForm form(*data, prompts, nullptr);
    form.OpenMain();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Tabs->setCurrentIndex(2);
    EXPECT_EQ(form.findChild<QLabel*>(u"OwingLabel"_s)->text(), u"600.00"_s);

    // The output: a PDF file.
    const QString pdf = tmp.filePath(u"statement.pdf"_s);
    // The save prompt is answered with a path in the test's temp folder, and the output choice is
    // set to PDF so the print lands in that file.
    prompts.ExpectSaveFile(u"POS Invoice"_s, pdf);
    test::ChoosePdfOutputWhenAsked();
    // The button is found by its object name, the only way the test reaches it.
    form.findChild<QPushButton*>(u"JvBitBtn13"_s)->click();
    QProcess text;
    // "-layout" with "-" sends the page text to standard output; a run longer than 30 seconds
    // fails the test with a note.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(u"INVOICE / STATEMENT"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"Mary Smith"_s));
    EXPECT_TRUE(page.contains(u"Deposit"_s));
    EXPECT_TRUE(page.contains(u"Payment"_s));
}

TEST_F(LayBuyGuiTest, AManagerCancelsALayBuyAndTheDepositIsRefundedLessTheFee) {
    // A user with rights 4 is enough to cancel.
    LoginAs(u"boss"_s, 4);
    // A fee of 25 against the 100 deposit leaves a refund of 100 − 25 = 75, stored as a Refund row
    // of −75.00.
    data->Settings->WriteString(u"LayBuySetup"_s, u"CancelFee"_s, u"25"_s);
    exec(
        u"insert into invoice_db (Nr, InvNo, InvClose, InvTotal, Premium, InvoiceType, ClientName, "
        u"InvDate, "
        "InvBy, BranchNo) values (900, 41, 'LaybO', 1000, 300, 'LayBuy', 'Mary Smith', 20261201, 'anna', 0)"_s);
    exec(u"insert into trans_db (Description, Ammount, Date, LinkID, PaymentType, PaymentBy, "
         u"BranchNo) values "
         "('Deposit', 100, 20261201, 41, 'Cash', 'anna', 0)"_s);
    TLayBuyForm form(*data, prompts, nullptr);
    form.OpenMain();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Tabs->setCurrentIndex(2);
    form.PaymentTypeBox->setFocus();
    QTest::keyClick(form.PaymentTypeBox, Qt::Key_Down);
    EXPECT_EQ(form.PaymentTypeBox->currentText(), u"Cash"_s);
    QTest::keyClick(form.PaymentTypeBox, Qt::Key_Tab); // leaving the list chooses
    // "0 / 41" pairs the lay-buy's BranchNo 0 with its InvNo 41.
    prompts.ExpectYesNo(
        u"Cancel lay-buy 0 / 41 of Mary Smith? Paid 100.00, cancellation fee 25.00, refund 75.00 "
        "in Cash. The goods stay in stock."_s,
        true);
    form.findChild<QPushButton*>(u"CancelLayBuyButton"_s)->click();
    EXPECT_EQ(
        scalar(u"select concat(Description, ' ', Ammount) from trans_db order by Nr desc limit 1"_s)
            .toString(),
        u"Refund -75.00"_s);
    // Cancelling moves the sale from LaybO to LaybX.
    EXPECT_EQ(scalar(u"select InvClose from invoice_db where Nr = 900"_s).toString(), u"LaybX"_s);
    // Paid still shows the 100.00 deposit, while owing drops to 0.00 because the lay-buy is
    // cancelled.
    EXPECT_EQ(form.findChild<QLabel*>(u"PaidLabel"_s)->text(), u"100.00"_s);
    EXPECT_EQ(form.findChild<QLabel*>(u"OwingLabel"_s)->text(), u"0.00"_s);
    EXPECT_TRUE(form.findChild<QLabel*>(u"CancelledLabel"_s)
                    ->text()
                    .endsWith(u": refunded R 75.00, fee kept R 25.00"_s))
        << form.findChild<QLabel*>(u"CancelledLabel"_s)->text().toStdString();
    // The payments list now has two rows: the deposit and the refund.
    EXPECT_EQ(form.PaymentsGrid->model()->rowCount(), 2);
}

} // namespace
