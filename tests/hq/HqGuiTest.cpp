// The head-office commands through their real buttons: the To do Menu's
// "Send Transactions to HQ" and Setup's "Import Users from Hq".
#include "app/ListsMenuForm.h"
#include "app/UserForm.h"
#include "tests/hq/HqFixture.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class HqGuiTest : public test::HqTest {};

TEST_F(HqGuiTest, SendTransactionsAndImportUsersThroughTheirButtons) {
    LoginAs(u"anna"_s, 5);
    test::ExecOnTestDb(u"insert into invoice_db (InvNo, BranchNo, InvClose, CUSet, InvTotal, "
                       u"ClientName, ShiftSet) "
                       "values (1, 3, 'Close', 1, 0, 'Walk-in', '')"_s);
    {
        TListsMenu menu(*data, prompts);
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QPushButton* send = menu.button(Command::ListsSendTransactions);
        ASSERT_TRUE(send->isEnabled());
        prompts.ExpectMessage(
            u"Hq Ping returned 5 / 5 Packets, each packet of 1044 bytes was waited for 3000 "
            "Milliseconds"_s);
        prompts.ExpectYesNo(
            u"Are you sure you want to send Invoices, ARE YOUR INTERNET CONNECTION ACTIVE!"_s,
            true);
        prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
        QTest::mouseClick(send, Qt::LeftButton);
        EXPECT_EQ(HqRows(u"select InvNo, BranchNo, ClientName from invoice_db"_s),
                  QStringList{u"1|3|Walk-in"_s});
    }
    AtHq(u"insert into user_db (UserName, Password, Rights) values ('bob', 'bob-pass', 2)"_s);
    data->User_db.Open();
    TUserForm setup(*data, prompts);
    setup.Open();
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    ASSERT_TRUE(setup.ImportButton->isEnabled());
    prompts.ExpectMessage(u"Branch not found!"_s);
    QTest::mouseClick(setup.ImportButton, Qt::LeftButton);
    EXPECT_EQ(Statement(data->Connection, u"select Rights from user_db where UserName = 'bob'"_s)
                  .Value<int>(),
              2);
    // The users grid shows bob too, still on the logged-in user.
    EXPECT_EQ(data->User_db.RecordCount(), 2);
    EXPECT_EQ(data->User_db.Text(u"UserName"_s), u"anna"_s);
    prompts.VerifyAllAnswered();
}

} // namespace
