// The sale window from the keyboard: a sale rung up, paid and closed
// without touching the mouse, the function keys from every field, and the
// drawer's money that is no sale.

#include "app/AppWindows.h"
#include "core/Helpers.h"
#include "core/ui/DatasetGrid.h"
#include "pos/PosFixture.h"
#include "pos/ui/InvoiceForm.h"
#include "support/Pty.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// The till with the program's own opener of the other subsystems' windows.
class TillGuiFixture : public test::PosFixture {
protected:
    // Built on first use and given no main window.
    AppWindows& tillWindows() {
        if (!m_app) m_app = std::make_unique<AppWindows>(*data, prompts, m_noMainWindow);
        return *m_app;
    }
    // The app windows are released before the base fixture tears down the data and prompts they
    // were built over.
    void TearDown() override {
        m_app.reset();
        PosFixture::TearDown();
    }

private:
    QMainWindow* m_noMainWindow = nullptr;
    std::unique_ptr<AppWindows> m_app;
};

class InvoiceGuiTest : public TillGuiFixture {
protected:
    // Waits until the window really holds activation, since the key clicks below go to
    // QApplication::focusWidget().
    void showActive(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
};

TEST_F(InvoiceGuiTest, ASaleIsRungUpPaidAndClosedFromTheKeyboard) {
    addStock({u"Bread"_s, u"6001"_s, 15.25});
    addStock({u"Milk"_s, u"6002"_s, 20});
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    showActive(&form);
    // On opening, the focus sits on the new-invoice button.
    EXPECT_EQ(QApplication::focusWidget(), form.NewInvButton);

    // F11 starts a new invoice and puts the cursor in the barcode field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);
    EXPECT_EQ(data->InvoiceState, u"Browse"_s); // stored as the barcode field was entered
    QTest::keyClicks(form.BarcodeEdit, u"6001"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);
    QTest::keyClicks(form.BarcodeEdit, u"6002"_s);
    // Each Enter adds a line and empties the field. 15.25 + 20 makes the 35.25 total, and the
    // description shows the last item scanned.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);
    EXPECT_TRUE(form.BarcodeEdit->text().isEmpty());
    EXPECT_EQ(form.TotalLabel->text(), u"Total: R 35.25"_s);
    EXPECT_EQ(form.DescDisp->text(), u"Milk 20.00"_s);
    EXPECT_EQ(form.Grid->model()->rowCount(), 2);

    // F2 goes to the cash field with the total in it; letters are refused.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F2);
    QLineEdit* cash = form.TenderEdit[int(Tender::Cash)];
    ASSERT_EQ(QApplication::focusWidget(), cash);
    EXPECT_EQ(cash->text(), u"35.25"_s);
    cash->selectAll();
    // The x is dropped with a beep, leaving 50.
    QTest::keyClicks(cash, u"5x0"_s);
    EXPECT_EQ(cash->text(), u"50"_s);
    EXPECT_GE(prompts.beeps, 1);
    // Enter pays and closes the sale. The change is 50 - 35.25 = 14.75, and the focus returns to
    // the new-invoice button for the next sale.
    QTest::keyClick(cash, Qt::Key_Return);
    EXPECT_EQ(status(), u"Close"_s);
    EXPECT_EQ(form.ChangeLabel->text(), u"Change R 14.75"_s);
    EXPECT_EQ(QApplication::focusWidget(), form.NewInvButton);
    EXPECT_DOUBLE_EQ(scalar(u"select AmmTendered from invoice_db"_s).toDouble(), 50);
}

TEST_F(InvoiceGuiTest, TheDrawerMenuRecordsAPaidOutAndANoSale) {
    // The receipt printer's port COM3 is pointed at the pseudo-terminal's device, so the printed
    // slip can be read back.
    test::Pty printer;
    ASSERT_TRUE(printer.ok());
    data->Settings->WriteString(u"PortDevices"_s, u"COM3"_s, printer.device());
    data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, u"COM3"_s);
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    showActive(&form);
    // Ctrl+M: the kind chosen with the arrows, the amount and reason typed;
    // Enter without a reason is refused and the dialog stays.
    bool typed = false;
    // Ctrl+M opens a modal dialog, and the key click returns only once that dialog closes. The
    // typing is therefore queued on a zero timer, which runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto key = [dialog](Qt::Key k) { QTest::keyClick(dialog->focusWidget(), k); };
        auto type = [dialog](const QString& t) { QTest::keyClicks(dialog->focusWidget(), t); };
        EXPECT_EQ(dialog->focusWidget()->objectName(), u"KindBox"_s);
        // Two steps down the kind list select the paid out, as the stored Kind confirms.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Tab);
        type(u"12.50"_s);
        prompts.ExpectMessage(u"Give the reason for the paid out."_s);
        key(Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        key(Qt::Key_Tab);
        type(u"milk"_s);
        key(Qt::Key_Return);
        typed = true;
    });
    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(typed);
    EXPECT_EQ(scalar(u"select concat_ws('|', Kind, Amount, Reason, `User`) from cashmove_db"_s)
                  .toString(),
              u"PaidOut|12.50|milk|anna"_s);
    // The slip starts with the kind, amount, reason and cashier.
    EXPECT_TRUE(printer.read().startsWith("PAID OUT R 12.50 milk anna"));

    // The dialog took activation, so the form is made active again before the next shortcut.
    showActive(&form); // back from the dialog
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(
        scalar(u"select count(*) from cashmove_db where Kind = 'NoSale' and `User` = 'anna'"_s)
            .toInt(),
        1);
}

TEST_F(InvoiceGuiTest, FunctionKeysWorkFromTheGridAndTheDetailBox) {
    addStock({u"Bread"_s, u"6001"_s, 15});
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    showActive(&form);
    QTest::keyClick(form.NewInvButton, Qt::Key_Space); // "New Inv (F7)"
    QTest::keyClicks(form.BarcodeEdit, u"6001"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);

    // F4 jumps to the grid, on the price column of the last line.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F4);
    ASSERT_EQ(QApplication::focusWidget(), form.Grid);
    EXPECT_EQ(form.Grid->currentIndex().column(), 4); // the price column, last line
    // A cell editor takes no more than its column holds (Comment: 10).
    const QModelIndex comment = form.Grid->model()->index(0, 6);
    form.Grid->setCurrentIndex(comment);
    form.Grid->edit(comment);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 10);
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), form.Grid);
    // F12 works from the grid too and opens the customer detail box.
    QTest::keyClick(form.Grid, Qt::Key_F12);
    EXPECT_TRUE(form.DetailBox->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.NameEdit);
    // Ctrl+A selects the name already there, so the typing replaces it. The double quote is stored
    // as typed.
    QTest::keyClick(form.NameEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.NameEdit, u"O\"Neil"_s);
    QTest::keyClick(form.NameEdit, Qt::Key_Return); // "Add Products"
    EXPECT_FALSE(form.DetailBox->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);
    EXPECT_EQ(scalar(u"select ClientName from invoice_db"_s).toString(), u"O\"Neil"_s);

    // F7 and F1 move the focus between the new-invoice button and the barcode field.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F7);
    EXPECT_EQ(QApplication::focusWidget(), form.NewInvButton);
    QTest::keyClick(form.NewInvButton, Qt::Key_F1);
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);

    // Delete in the grid asks about the line.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F4);
    prompts.ExpectYesNo(u"Are you sure you want to delete line Bread"_s, true);
    QTest::keyClick(form.Grid, Qt::Key_Delete);
    // After the yes, the line is gone and the focus goes back to scanning.
    EXPECT_EQ(form.Grid->model()->rowCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);
}

} // namespace

namespace {

// Message boxes as the cashier meets them: the box takes the focus into a
// window of its own and gives it back when it closes.
class FocusTakingPrompts : public test::ScriptedPrompts {
public:
    // Records the message as the scripted prompts do, then moves the focus into a separate
    // line-edit window and back. This makes the grid lose and regain focus the way a real message
    // box does.
    void Message(const QString& text) override {
        ScriptedPrompts::Message(text);
        if (shown.size() > 5) return; // an endless loop is a failure, not a hang
        QWidget* back = QApplication::focusWidget();
        QLineEdit box;
        box.show();
        box.activateWindow();
        box.setFocus();
        QApplication::processEvents();
        box.hide();
        // The window is activated before the widget, so the focus really returns to it.
        if (back) {
            back->window()->activateWindow();
            back->setFocus();
        }
        QApplication::processEvents();
    }
};

class InvoiceFocusGuiTest : public TillGuiFixture {};

// Each box takes the focus from the grid and gives it back, which could set off another try at
// storing the line. The refused line must still be reported only once.
TEST_F(InvoiceFocusGuiTest, ARefusedLineIsReportedOnceWhateverTheFocusDoes) {
    addStock({u"Bread"_s, u"6001"_s, 15.25});
    FocusTakingPrompts boxes;
    boxes.AnswerConfirmAlways(u"Do you want to print the Receipt?"_s, false);
    TInvoiceForm form(*data, boxes, tillWindows());
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTest::keyClicks(form.BarcodeEdit, u"6001"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);

    // A barcode scanned into the quantity cell, then the cashier moves on.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F4);
    ASSERT_TRUE(form.Grid->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == form.Grid);
    Dataset& lines = data->InvoiceItemTable;
    lines.Edit();
    lines.SetValue(u"Qty"_s, u"6001234567890"_s);
    boxes.ExpectMessageStartingWith(u"Out of range value for column 'Qty'"_s);
    // Leaving the grid tries to store the line, and the server refuses the quantity.
    form.BarcodeEdit->setFocus();
    QApplication::processEvents();
    // Back into the lines to correct it: no second box.
    form.Grid->setFocus();
    QApplication::processEvents();
    boxes.VerifyAllAnswered();
    EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.join(u" | "_s).toStdString();
    // The refused edit stays open for the cashier to correct.
    EXPECT_TRUE(lines.Editing());
}

// Print, save and undo stay hidden after the form is shown, while insert is visible.
TEST_F(InvoiceFocusGuiTest, HiddenToolbarCommandsStayHidden) {
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const char* name : {"PrintInvoiceButton", "SaveInvoiceButton", "UndoInvoiceButton"})
        EXPECT_FALSE(form.findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(form.findChild<QWidget*>(u"InsertInvoiceButton"_s)->isVisible());
}

TEST_F(InvoiceFocusGuiTest, ClosingAfterTheConnectionIsGoneShowsOneMessageAndCloses) {
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Closing the connection under the open form makes every following store fail.
    data->Connection.Close(); // the server is gone
    const QString gone = u"There is no connection to the database server."_s;
    // F11: one message, and no half-made invoice is left behind.
    prompts.ExpectMessage(gone);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    // The new invoice from F11 is not left half-made in edit or insert.
    EXPECT_FALSE(data->InvoiceTable.Editing());
    // Esc closes the window; the program goes on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(prompts.shown.size(), 1) << prompts.shown.join(u" | "_s).toStdString();
}

TEST_F(InvoiceFocusGuiTest, F8AsksForTheSupervisorAndEnterInThePasswordConfirms) {
    // Adds a supervisor with rights 5 and an encoded password.
    exec(u"insert into user_db (UserName, Password, Rights) values ('boss', "_s +
         SqlQuote(EncodePassword(u"pw"_s)) + u", 5)"_s);
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_TRUE(form.PasswordBox->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), form.SuUserNameEdit);
    QTest::keyClicks(form.SuUserNameEdit, u"boss"_s);
    QTest::keyClick(form.SuUserNameEdit, Qt::Key_Return); // on to "Password:"
    ASSERT_EQ(QApplication::focusWidget(), form.SuPasswordEdit);
    QTest::keyClicks(form.SuPasswordEdit, u"pw"_s);
    QTest::keyClick(form.SuPasswordEdit, Qt::Key_Return);
    // The password is accepted, supervisor mode is on, and the box hides with its password field
    // cleared.
    EXPECT_TRUE(form.logic().SupervisorMode());
    EXPECT_FALSE(form.PasswordBox->isVisible());
    EXPECT_TRUE(form.SuPasswordEdit->text().isEmpty());
    // F9 leaves supervisor mode and returns the focus to the barcode field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_FALSE(form.logic().SupervisorMode());
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);
}

TEST_F(InvoiceFocusGuiTest, TheListIsBrowsedAndSearchedFromTheKeyboard) {
    // Three closed invoices of branch 0 dated today, numbered 31 to 33.
    for (int n : {31, 32, 33})
        exec(u"insert into invoice_db (InvNo, BranchNo, InvClose, InvDate, InvBy) values ("_s +
             QString::number(n) + u", 0, 'Close', "_s + QString::number(DateToInt(QDate::currentDate())) +
             u", 'anna')"_s);
    // Gives every user in the table rights 4, which here is enough to browse the list.
    exec(u"update user_db set Rights = 4"_s);
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Ctrl+PageUp steps back one sale. The label reads branch/number.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(form.InvoiceNoLabel->text(), u"0/32"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), form.SearchInvNoEdit);
    QTest::keyClicks(form.SearchInvNoEdit, u"31"_s);
    // The search finds invoice 31 by its number, and Ctrl+PageDown then steps forward to 32.
    QTest::keyClick(form.SearchInvNoEdit, Qt::Key_Return);
    EXPECT_EQ(form.InvoiceNoLabel->text(), u"0/31"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form.InvoiceNoLabel->text(), u"0/32"_s);
}

} // namespace
