// The cash-up window from the keyboard: start, the counted cash typed, the
// difference shown, accepted; the drawer's movements shown and the X and Z
// reports printed.
#include "cashup/ui/CashUpForm.h"
#include "cashup/ui/ListsForms.h"
#include "core/Statement.h"
#include "support/Pty.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class CashUpGuiTest : public test::DbTest {};

TEST_F(CashUpGuiTest, AManagerCountsTheCashAndSeesTheDifference) {
    LoginAs(u"boss"_s, 5);
    Statement(data->Connection, u"insert into invoice_db (InvBy, InvoiceType, InvTotal, InvClose) values "
                                "('boss', 'Cash', 120, 'Close')"_s)
        .Execute();
    TCashUpForm form(*data, prompts);
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.UserBox->currentText(), u"boss"_s);
    // The system's and the counted cash share a caption, not a name.
    EXPECT_EQ(form.findChild<QLineEdit*>(u"RealCashEdit"_s)->accessibleName(), u"System Cash:"_s);
    EXPECT_EQ(form.CountEdit[0]->accessibleName(), u"Counted Cash:"_s);
    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user boss"_s, true);
    QTest::keyClick(form.StartButton, Qt::Key_Space);
    EXPECT_TRUE(form.RealGroup->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.CountEdit[0]);
    // "Count…": R100 once, Tab down to R20 (past R50), 0 of them; Enter.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto key = [dialog](Qt::Key k) { QTest::keyClick(dialog->focusWidget(), k); };
        // Focus in the count dialog runs from the largest note down: R200, R100, R50, R20. So
        // after R100 it takes two Tabs, past R50, to reach R20.
        EXPECT_EQ(dialog->focusWidget()->objectName(), u"Count R200"_s);
        key(Qt::Key_Tab);
        QTest::keyClicks(dialog->focusWidget(), u"1"_s); // R100
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget()->objectName(), u"Count R20"_s);
        QTest::keyClicks(dialog->focusWidget(), u"0"_s);
        // One R100 and no R20 give 1 × 100 + 0 × 20 = R 100.00.
        EXPECT_EQ(dialog->findChild<QLabel*>(u"TotalLabel"_s)->text(), u"R 100.00"_s);
        key(Qt::Key_Return);
    });
    // The lambda queued above runs inside the modal loop of the count dialog that this click
    // opens. It checks that a modal dialog is active, types the counts from the keyboard and
    // accepts with Return, after which the click returns.
    form.findChild<QPushButton*>(u"CountButton"_s)->click();
    // The dialog's total is written into the first counted field without the currency sign.
    EXPECT_EQ(form.CountEdit[0]->text(), u"100.00"_s);
    // The difference is the 120 system cash from the closed sale less the 100 counted, so R 20.00.
    EXPECT_EQ(form.findChild<QLabel*>(u"DBText5"_s)->text(), u"R 20.00"_s);
    form.AcceptButton->click();
    // After Accept the form is back to browsing, and cashup_db holds both the system and the
    // counted total.
    EXPECT_EQ(data->CashUpState, u"Browse"_s);
    EXPECT_EQ(Statement(data->Connection, u"select concat(RealCashTotal, ' ', CountCashTotal) from cashup_db"_s)
                  .Value<QString>({}),
              u"120.00 100.00"_s);
}

TEST_F(CashUpGuiTest, ChoosingAUserShowsThatUsersCashUpNotTheNewestOfAll) {
    LoginAs(u"boss"_s, 5);
    Statement(data->Connection, u"insert into user_db (UserName, Rights) values ('zoe', 3)"_s)
        .Execute();
    Statement(
        data->Connection,
        u"insert into cashup_db (`Date`, `User`, `TimeStamp`, CountCashTotal) values "
        "(20261211, 'zoe', '2026/12/11 18:00', 42), (20261212, 'boss', '2026/12/12 18:00', 999)"_s)
        .Execute();
    TCashUpForm form(*data, prompts);
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The form opens on the logged-in user's own cash-up (999), not on zoe's.
    EXPECT_EQ(form.CountEdit[0]->text(), u"999.00"_s); // the boss's own
    form.UserBox->setFocus();
    // Down moves the combo to the next user, and the counted total follows the choice with no
    // further step.
    QTest::keyClick(form.UserBox, Qt::Key_Down); // zoe, from the keyboard
    EXPECT_EQ(form.UserBox->currentText(), u"zoe"_s);
    EXPECT_EQ(form.CountEdit[0]->text(), u"42.00"_s);
}

TEST_F(CashUpGuiTest, TheEndOfShiftDatesFollowTheirTicksAndTheRangeNeedsTheRight) {
    LoginAs(u"till"_s, 4);
    TCashUpForm form(*data, prompts);
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The pickers open on today for the end of shift and on the whole current month (day 1 to
    // daysInMonth) for the range. All three stay disabled until their tick is set.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form.EndOfShiftDate->date(), today);
    EXPECT_EQ(form.RangeBegin->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(form.RangeEnd->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    for (QWidget* w : {static_cast<QWidget*>(form.EndOfShiftDate), static_cast<QWidget*>(form.RangeBegin),
                       static_cast<QWidget*>(form.RangeEnd)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Without a books directory the end of shift cannot be asked for; the
    // purchase send can, and wants rights 5.
    EXPECT_FALSE(form.Button3->isEnabled());
    ASSERT_TRUE(form.JvBitBtn1->isEnabled());
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    // At rights 4 the button is enabled, but the click only brings the refusal message expected
    // above.
    QTest::mouseClick(form.JvBitBtn1, Qt::LeftButton);

    form.EnableEndofShiftDate->setFocus();
    // Space on the focused check box ticks it, which enables the date picker. The date set there
    // reaches endOfShift()'s options together with fixedDate.
    QTest::keyClick(form.EnableEndofShiftDate, Qt::Key_Space);
    EXPECT_TRUE(form.EndOfShiftDate->isEnabled());
    form.EndOfShiftDate->setDate(QDate(2007, 5, 15));
    EXPECT_TRUE(form.endOfShift().Options().fixedDate);
    EXPECT_EQ(form.endOfShift().Options().date, QDate(2007, 5, 15));

    // A manager below 5 is refused the range: the tick goes off again.
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    form.RangeCheck->setFocus();
    // At rights 4 the tick is refused and undone, so range stays off and its pickers stay
    // disabled.
    QTest::keyClick(form.RangeCheck, Qt::Key_Space);
    EXPECT_FALSE(form.RangeCheck->isChecked());
    EXPECT_FALSE(form.RangeBegin->isEnabled());
    // Both the stored rights and the session's LoggedInRights are raised to 5 before the tick is
    // tried again.
    test::ExecOnTestDb(u"update user_db set Rights = 5 where UserName = 'till'"_s);
    data->LoggedInRights = 5;
    QTest::keyClick(form.RangeCheck, Qt::Key_Space);
    EXPECT_TRUE(form.RangeCheck->isChecked());
    EXPECT_TRUE(form.RangeBegin->isEnabled() && form.RangeEnd->isEnabled());
    EXPECT_TRUE(form.endOfShift().Options().range);
}

TEST_F(CashUpGuiTest, TheListWindowsOpenOnTheUserAndTheirDates) {
    LoginAs(u"boss"_s, 4);
    const QDate today = QDate::currentDate();
    TInvoiceListsForm invoices(*data, prompts);
    invoices.Open();
    EXPECT_EQ(invoices.windowTitle(), u"Invoice Lists"_s);
    EXPECT_EQ(invoices.UserBox->currentText(), u"boss"_s);
    EXPECT_EQ(invoices.Fromdate->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(invoices.ToDate->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    QStringList captions;
    // Every button caption is collected, and disabled ones get " (off)" appended, so a listed
    // caption is found only if its button exists and is enabled.
    for (const QPushButton* b : invoices.findChildren<QPushButton*>())
        captions << b->text() + (b->isEnabled() ? QString() : u" (off)"_s);
    for (const QString& c : {u"Print List"_s, u"Print Invoice List"_s, u"Print Open Lay Buy list"_s,
                             u"Print Closed Lay Buy List"_s, u"Print Purchase Inv List"_s, u"Inv Export"_s})
        EXPECT_TRUE(captions.contains(c)) << c.toStdString();

    TCashupListForm cashups(*data, prompts);
    cashups.Open();
    // The cash-up list opens on today at both ends and for the single date, unlike the invoice
    // lists' whole month.
    EXPECT_EQ(cashups.Fromdate->date(), today);
    EXPECT_EQ(cashups.ToDate->date(), today);
    EXPECT_EQ(cashups.DateListEdit->date(), today);
}

} // namespace

TEST_F(CashUpGuiTest, TheCashUpShowsTheDrawerMovementsAndPrintsTheXAndZReports) {
    LoginAs(u"boss"_s, 5);
    // The pseudo-terminal must be open before its device name can go into the settings.
    test::Pty printer;
    ASSERT_TRUE(printer.ok());
    // Port COM3 is mapped to the pty's device and chosen as the comport, so whatever the reports
    // print can be read back with printer.read().
    data->Settings->WriteString(u"PortDevices"_s, u"COM3"_s, printer.device());
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"COM3"_s);
    Statement(data->Connection,
              u"insert into invoice_db (InvBy, InvoiceType, InvTotal, InvClose) values "
              "('boss', 'Cash', 120, 'Close')"_s)
        .Execute();
    // A float of 200 and a paid-out of 15 are both still outside any cash-up, since their CUSet is
    // null.
    Statement(data->Connection,
              u"insert into cashmove_db (Kind, Amount, Reason, `User`, `Date`, `Time`) values "
              "('Float', 200, null, 'boss', 20261213, '08:00:00'), "
              "('PaidOut', 15, 'milk', 'boss', 20261213, '10:00:00')"_s)
        .Execute();
    TCashUpForm form(*data, prompts);
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    form.findChild<QPushButton*>(u"XReportButton"_s)->click();
    const QByteArray x = printer.read();
    // Expected cash is the float 200 plus the cash takings 120 less the paid-out 15, which is 305.
    // This is printed before any cash-up is started.
    EXPECT_TRUE(x.contains("X REPORT") && x.contains("Expected cash             R 305.00"))
        << x.constData();

    prompts.ExpectYesNo(u"Are you sure you want to do cash up for user boss"_s, true);
    QTest::keyClick(form.StartButton, Qt::Key_Space);
    EXPECT_EQ(form.findChild<QLineEdit*>(u"FloatTotalEdit"_s)->text(), u"200.00"_s);
    EXPECT_EQ(form.findChild<QLineEdit*>(u"PaidOutTotalEdit"_s)->text(), u"15.00"_s);
    // The takings; the float and the paid-out are beside them, not in them.
    EXPECT_EQ(form.findChild<QLineEdit*>(u"RealCashEdit"_s)->text(), u"120.00"_s);
    ASSERT_EQ(QApplication::focusWidget(), form.CountEdit[0]);
    QTest::keyClicks(form.CountEdit[0], u"300"_s);
    form.AcceptButton->click();
    form.findChild<QPushButton*>(u"ZReportButton"_s)->click();
    const QByteArray z = printer.read();
    // 300 is counted against the 305 expected, so the Z report shows a difference of R 5.00.
    EXPECT_TRUE(z.contains("Z REPORT") && z.contains("    Difference              R 5.00"))
        << z.constData();
    // Accepting stamps the CUSet of every drawer movement, so none is left uncounted.
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from cashmove_db where CUSet is null"_s)
                  .Value<int>(),
              0);

    // Printed again from the cash-up list.
    TCashupListForm lists(*data, prompts);
    lists.Open();
    lists.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lists));
    lists.ZReportsButton->click();
    // The reprint from the cash-up list must match the Z report printed after the accept byte for
    // byte.
    EXPECT_EQ(printer.read(), z);
}
