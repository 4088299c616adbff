// The head-office commands through their real buttons: the To do Menu's
// "Send Transactions to HQ" and Setup's "Import Users from Hq".
#include "app/ListsMenuForm.h"
#include "app/UserForm.h"
#include "tests/hq/HqFixture.h"

#include <QAction>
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

        // A closed transfer for the branch, collected with "Stock from HQ".
        AtHq(
            u"insert into stock_db (Nr, LMStockNo, Description, SalesPrice) values (7, 'KT1', 'Kettle', 99)"_s);
        AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, Closed) values (1, 3, 'True')"_s);
        AtHq(
            u"insert into stocktrnsferitem_db (LinkID, StockNo, LMStockNo, Qty) values (1, 7, 'KT1', 4)"_s);
        prompts.ExpectYesNo(
            u"Are you sure you want to get Stock, ARE YOUR INTERNET CONNECTION ACTIVE!"_s, true);
        prompts.ExpectMessage(
            u"Hq Ping returned 5 / 5 Packets, each packet of 1044 bytes was waited for 3000 "
            "Milliseconds"_s);
        prompts.ExpectMessage(u"Finished with Sync"_s);
        QTest::mouseClick(menu.button(Command::ListsStockFromHQ), Qt::LeftButton);
        EXPECT_EQ(Statement(data->Connection,
                            u"select concat(LMStockNo, ' ', Qty, ' ', SalesPrice) from stock_db"_s)
                      .Value<QString>(),
                  u"KT1 4.00 99.00"_s);
    }
    // A repair run from the menu: the sales marked as not sent to the books.
    {
        test::ExecOnTestDb(u"update invoice_db set ShiftSet = 'N31'"_s);
        TListsMenu menu(*data, prompts);
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QAction* mark = nullptr;
        for (QAction* a : menu.findChildren<QAction*>())
            if (a->text() == u"Mark POS Invoices as not sent to Ledgermate"_s) mark = a;
        ASSERT_NE(mark, nullptr);
        prompts.ExpectYesNo(
            u"Are you sure you want to mark all Invoices as not send to Ledgermate! (NOT REVERSABLE)"_s,
            true);
        mark->trigger();
        EXPECT_EQ(Statement(data->Connection, u"select ShiftSet from invoice_db"_s)
                      .Value<QString>(u"-"_s),
                  QString());
    }
    AtHq(u"insert into user_db (UserName, Password, Rights) values ('bob', 'bob-pass', 2)"_s);
    AtHq(u"delete from branch_db"_s); // the users still come, with the message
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

// Head office with a certificate of its own CA: the branch names that CA in
// Setup ("..."), then sends over the verified link; reached at an address
// the certificate does not name (the relay), nothing is sent.
class HqTlsGuiTest : public test::HqTest {
protected:
    static void SetUpTestSuite() { StartHq(true); }
};

TEST_F(HqTlsGuiTest, SetupNamesHeadOfficesCaAndTheSendGoesOverTheVerifiedLink) {
    LoginAs(u"anna"_s, 5);
    test::ExecOnTestDb(u"insert into invoice_db (InvNo, BranchNo, InvClose, CUSet, InvTotal, ClientName, ShiftSet) "
                       "values (1, 3, 'Close', 1, 0, 'Walk-in', '')"_s);
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, relay->Host());
    data->User_db.Open();
    {
        TUserForm setup(*data, prompts);
        setup.Open();
        setup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
        prompts.ExpectOpenFile(u"HQ CA certificate:"_s, hqCa);
        setup.findChild<QPushButton*>(u"HQCaFileChooseButton"_s)->click();
        EXPECT_EQ(data->Settings->ReadString(u"BranchSetup"_s, u"HQCaFile"_s, QString()), hqCa);
    }
    const QString ping =
        u"Hq Ping returned 5 / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s;
    const QString sure = u"Are you sure you want to send Invoices, ARE YOUR INTERNET CONNECTION ACTIVE!"_s;
    TListsMenu menu(*data, prompts);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QPushButton* send = menu.button(Command::ListsSendTransactions);

    // Through the relay the certificate names another address: refused, nothing sent.
    prompts.ExpectMessage(ping);
    prompts.ExpectYesNo(sure, true);
    prompts.ExpectMessage(u"Can't connect to HQ, Please try again later!\n\nthe server's certificate is not for "_s +
                          relay->Host());
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_TRUE(HqRows(u"select InvNo from invoice_db"_s).isEmpty());

    // At the address the certificate names: sent.
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, server->Host());
    prompts.ExpectMessage(ping);
    prompts.ExpectYesNo(sure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(HqRows(u"select InvNo, BranchNo, ClientName from invoice_db"_s), QStringList{u"1|3|Walk-in"_s});
    prompts.VerifyAllAnswered();
}

} // namespace
