// Around the sale: moving through the list, finding, deleting, taking back
// the end-of-shift mark, and the supervisor who unlocks the window.

#include "core/Helpers.h"
#include "pos/PosFixture.h"

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Prompts are compared exactly, so both spellings are kept. The first is what finding and moving
// through the list show; the second is what deleting and clearing show.
const QString kPermision = u"You don't have permision to go in here!"_s;
const QString kPermission = u"You don't have permission to go in here!"_s;

class InvoiceNavigationTest : public test::PosFixture {
protected:
    // A stored sale of one line: its Nr.
    int sale(int invNo, int branch, const QString& status = u"Close"_s, const QString& shiftSet = {}) {
        // Stores a sale dated today with one Tea line of Qty 1 at 10. It returns the highest Nr,
        // taken as the new row's.
        exec(u"insert into invoice_db (InvNo, BranchNo, InvClose, InvDate, InvBy, ShiftSet, GLDebNo, "
             "ClientName) values ("_s +
             QString::number(invNo) + u", "_s + QString::number(branch) + u", "_s + SqlQuote(status) +
             u", "_s + QString::number(DateToInt(QDate::currentDate())) + u", 'anna', "_s +
             SqlQuote(shiftSet) + u", '', 'Cash')"_s);
        const int nr = scalar(u"select max(Nr) from invoice_db"_s).toInt();
        exec(u"insert into invoiceitem_db (LinkId, Description, Qty, Price, Discount) values ("_s +
             QString::number(nr) + u", 'Tea', 1, 10, 0)"_s);
        return nr;
    }
    void supervisor(const QString& name, int rights, const QString& password) {
        // The password is stored through EncodePassword, and logins below type it in plain form.
        exec(u"insert into user_db (UserName, Password, Rights) values ("_s + SqlQuote(name) + u", "_s +
             SqlQuote(EncodePassword(password)) + u", "_s + QString::number(rights) + u')');
    }
    void suLogin(const QString& name, const QString& password) {
        // Fills the supervisor fields before logging in. The supervisor test checks that both
        // fields are empty after every step.
        logic->view().suUserName = name;
        logic->view().suPassword = password;
        act([this] { logic->SupervisorLogin(); });
    }
    void find(const QString& invNo, const QString& branch) {
        // FindInvoice reads the invoice number and branch number from these two view fields.
        logic->view().searchInvNo = invNo;
        logic->view().searchBranchNo = branch;
        act([this] { logic->FindInvoice(); });
    }
    QString shownNo() { return logic->view().invoiceNo; }
};

TEST_F(InvoiceNavigationTest, ASupervisorUnlocksTheWindowForOneSale) {
    sale(7, 0);
    supervisor(u"boss"_s, 5, u"pw"_s);
    supervisor(u"O\"Neil' --"_s, 5, u"x"_s); // any name, looked up as a bound value
    supervisor(u"deputy"_s, 4, u"pw4"_s);
    logic->Open();
    struct Step {
        const char* what;
        std::function<void()> action;
        QString message; // empty: nothing shown
        bool supervisor; // the mode after the step
    };
    // Rights 4 is refused even with its correct password. The name match is case-sensitive, and a
    // trailing blank spoils the password. F9 and NewInvoice both end supervisor mode.
    const Step steps[] = {
        {"a cashier cannot find", [&] { find(u"7"_s, u"0"_s); }, kPermision, false},
        {"rights 4 with the right password", [&] { suLogin(u"deputy"_s, u"pw4"_s); }, u"Wrong Password"_s, false},
        {"a name in another case", [&] { suLogin(u"BOSS"_s, u"pw"_s); }, u"Wrong Password"_s, false},
        {"a wrong password", [&] { suLogin(u"boss"_s, u"pw "_s); }, u"Wrong Password"_s, false},
        {"a name with quotes", [&] { suLogin(u"O\"Neil' --"_s, u"x"_s); }, {}, true},
        {"F9 locks again", [&] { act([&] { logic->FunctionKey(Qt::Key_F9, false); }); }, {}, false},
        {"the supervisor logs in", [&] { suLogin(u"boss"_s, u"pw"_s); }, {}, true},
        {"and the cashier finds", [&] { find(u"7"_s, u"0"_s); }, {}, true},
        {"a new invoice locks again", [&] { act([&] { logic->NewInvoice(); }); }, {}, false},
        {"so finding is refused", [&] { find(u"7"_s, u"0"_s); }, kPermision, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Each step queues its expected message, if any, checks that every prompt was answered,
        // and then checks the mode and that the login fields were emptied.
        if (!s.message.isEmpty()) prompts.ExpectMessage(s.message);
        s.action();
        prompts.VerifyAllAnswered();
        EXPECT_EQ(logic->SupervisorMode(), s.supervisor);
        EXPECT_TRUE(logic->view().suUserName.isEmpty() && logic->view().suPassword.isEmpty());
    }
    // The sale started while a supervisor was logged in is still the cashier's.
    EXPECT_EQ(data->InvoiceTable.Text(u"InvBy"_s), u"anna"_s);
}

TEST_F(InvoiceNavigationTest, PreviousNextAndFindMoveThroughTheList) {
    sale(10, 1);
    // Sale 11 of branch 2 also carries the offline id TILL1-3.
    exec(u"update invoice_db set OfflineId = 'TILL1-3' where Nr = "_s + QString::number(sale(11, 2)));
    sale(11, 3);
    sale(12, 1);
    // At rights 4 this user moves and finds without supervisor mode.
    LoginAs(u"manager"_s, 4);
    logic->Open();
    EXPECT_FALSE(logic->view().displaysOn); // the last sale is closed: displays off
    act([this] { logic->PreviousInvoice(); });
    EXPECT_TRUE(logic->view().displaysOn);
    // Previous from the last sale, branch 1 number 12, lands on branch 3 number 11 and loads its
    // one line.
    EXPECT_EQ(shownNo(), u"3/11"_s);
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 1);
    act([this] { logic->NextInvoice(); });
    EXPECT_EQ(shownNo(), u"1/12"_s);
    const std::pair<std::pair<QString, QString>, QString> finds[] = {
        {{u"11"_s, u"3"_s}, u"3/11"_s}, // both numbers
        {{u"11"_s, u"9"_s}, u"2/11"_s}, // no such branch: the first with the number
        {{u"99"_s, u"1"_s}, u"2/11"_s}, // no such number: stays
        {{u"x"_s, u""_s}, u"2/11"_s},   // no number at all: stays
        // A sale rung up offline, by the provisional number on its receipt.
        {{u"12"_s, u""_s}, u"1/12"_s},
        {{u"Offline TILL1-3"_s, u""_s}, u"2/11"_s},
        {{u"12"_s, u""_s}, u"1/12"_s},
        {{u"till1-3"_s, u"7"_s}, u"2/11"_s},
        {{u"Offline TILL1-4"_s, u""_s}, u"2/11"_s}, // no such sale: stays
        {{u"10"_s, u""_s}, u"1/10"_s},
    };
    // A number with an unknown branch falls back to the first sale with that number. Offline ids
    // match with or without the Offline prefix, in any case, and ignore the branch field. Anything
    // unmatched leaves the shown sale in place.
    for (const auto& [typed, shown] : finds) {
        find(typed.first, typed.second);
        EXPECT_EQ(shownNo(), shown) << typed.first.toStdString() << '/' << typed.second.toStdString();
    }
    exec(u"update user_db set Rights = 2"_s);
    prompts.ExpectMessage(kPermision);
    // At rights 2 moving on is refused, and the shown sale stays.
    act([this] { logic->NextInvoice(); });
    EXPECT_EQ(shownNo(), u"1/10"_s);
}

TEST_F(InvoiceNavigationTest, DeletingTakesLinesAndPaymentsAlongAllOrNothing) {
    // A paid-up lay-buy: its own payments go with it; another branch's
    // payments of the same number, and another number's, stay.
    const int closed = sale(20, 0, u"LaybC"_s);
    exec(
        u"insert into trans_db (LinkId, Ammount, BranchNo) values (20, 5, 0), (21, 6, 0), (20, 7, 3)"_s);
    exec(u"update user_db set Rights = 1"_s);
    logic->Open();
    // A closed sale needs rights 5 or a supervisor.
    prompts.ExpectMessage(kPermission);
    act([this] { logic->DeleteInvoice(); });
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 1);

    // An open one goes at any level, after the question.
    act([this] { logic->NewInvoice(); });
    logic->BarcodeFocused();
    addStock({u"Tea"_s, u"1"_s});
    scan(u"1"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Invoice!"_s, false);
    act([this] { logic->DeleteInvoice(); });
    prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Invoice!"_s, true);
    act([this] { logic->DeleteInvoice(); });
    // Accepting deletes the open sale with its lines, leaves only the closed sale's line, and
    // sends focus to the new-invoice button.
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db where LinkId <> "_s + QString::number(closed)).toInt(), 0);
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::NewInv);

    // The closed one with rights 5: a refused row delete takes nothing.
    exec(u"update user_db set Rights = 5"_s);
    act([this] { logic->Open(); });
    test::RefuseOnTestDb(u"invoice_db"_s, u"delete"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Invoice!"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    act([this] { logic->DeleteInvoice(); });
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 1);
    // With the invoice row delete refused, neither the line nor any of the three payments goes.
    EXPECT_EQ(scalar(u"select count(*) from trans_db"_s).toInt(), 3);
    test::AllowOnTestDb(u"invoice_db"_s, u"delete"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Invoice!"_s, true);
    act([this] { logic->DeleteInvoice(); });
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 0);
    // Only the lay-buy's own payment was removed, leaving the other two in insert order.
    EXPECT_EQ(
        scalar(u"select group_concat(concat(LinkId, '/', BranchNo) order by Nr) from trans_db"_s)
            .toString(),
        u"21/0,20/3"_s);
    EXPECT_EQ(scalar(u"select Qty from stock_db"_s).toDouble(), 10); // no stock given back
}

TEST_F(InvoiceNavigationTest, ClearingAllInvoicesNeedsRightsFiveWhateverTheSupervisor) {
    sale(1, 0);
    sale(2, 0, u"PurcO"_s);
    exec(u"insert into trans_db (LinkId, Ammount) values (1, 5)"_s);
    supervisor(u"boss"_s, 5, u"pw"_s);
    exec(u"update user_db set Rights = 4 where UserName = 'anna'"_s);
    logic->Open();
    // The cashier's own rights count here: a logged-in supervisor with rights 5 does not stand in
    // for rights 4.
    suLogin(u"boss"_s, u"pw"_s);
    prompts.ExpectMessage(kPermission);
    act([this] { logic->ClearAllInvoices(); });
    exec(u"update user_db set Rights = 5 where UserName = 'anna'"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Delete ALL INVOICES including purchase invoices!"_s, true);
    prompts.ExpectMessage(u"Finished with Delete"_s);
    // Clearing removes every invoice, purchase ones included, and every line, but leaves trans_db
    // alone.
    act([this] { logic->ClearAllInvoices(); });
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from trans_db"_s).toInt(), 1);
    EXPECT_EQ(data->InvoiceTable.RecordCount(), 0); // the window shows what is stored
}

TEST_F(InvoiceNavigationTest, MarkingNotEndOfShiftTwiceSaysItIsMarkedAlready) {
    sale(5, 0, u"Close"_s, u"DOC123"_s);
    exec(u"update user_db set Rights = 5"_s);
    logic->Open();
    const QString ask = u"Are you sure you want to Mark Current invoice as not end of shifted!"_s;
    // The first mark empties ShiftSet. Asking again on the cleared sale brings a message instead,
    // and focus returns to the new-invoice button.
    prompts.ExpectYesNo(ask, true);
    act([this] { logic->MarkNotShifted(); });
    EXPECT_EQ(scalar(u"select ShiftSet from invoice_db"_s).toString(), QString());
    prompts.ExpectYesNo(ask, true);
    prompts.ExpectMessage(u"Invoice are already marked not end of shifted, run end of shift again or call support!"_s);
    act([this] { logic->MarkNotShifted(); });
    EXPECT_EQ(logic->view().focus, InvoiceLogic::Focus::NewInv);
}

TEST_F(InvoiceNavigationTest, RefusedStoresLeaveEverythingAsStored) {
    sale(5, 0, u"Close"_s, u"DOC9"_s);
    sale(6, 0, u"Open"_s);
    exec(u"update user_db set Rights = 5"_s);
    logic->Open();
    act([this] { logic->PreviousInvoice(); }); // the closed one, marked
    // Taking the mark back: refused, the mark stays, in the database and on screen.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Mark Current invoice as not end of shifted!"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    act([this] { logic->MarkNotShifted(); });
    // After the refusal the dataset is out of edit and again shows the stored mark.
    EXPECT_FALSE(data->InvoiceTable.Editing());
    EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), u"DOC9"_s);
    EXPECT_EQ(scalar(u"select ShiftSet from invoice_db where InvNo = 5"_s).toString(), u"DOC9"_s);
    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);

    // Clearing all invoices: the second delete refused, the first undone.
    test::RefuseOnTestDb(u"invoice_db"_s, u"delete"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Delete ALL INVOICES including purchase invoices!"_s, true);
    prompts.ExpectMessage(u"refused by test"_s);
    act([this] { logic->ClearAllInvoices(); });
    // Both invoices, their two lines and the two listed rows survive the refused clear.
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 2);
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 2);
    EXPECT_EQ(data->InvoiceTable.RecordCount(), 2);
}

} // namespace
