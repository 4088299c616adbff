// The head-office commands through their real buttons: the To do Menu's
// "Send Transactions to HQ" and Setup's "Import Users from Hq".
#include "app/ListsMenuForm.h"
#include "app/UserForm.h"
#include "hq/ui/BranchForms.h"
#include "tests/hq/SendFixture.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::kPing;
using zelko::test::kSure;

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

// Head office with a certificate of its own CA, refusing connections
// without TLS: the branch names that CA in Setup ("..."), then sends over
// the verified link; reached at an address the certificate does not name
// (the relay), nothing is sent.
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
    TListsMenu menu(*data, prompts);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QPushButton* send = menu.button(Command::ListsSendTransactions);

    // Through the relay the certificate names another address: refused, nothing sent.
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Can't connect to HQ, Please try again later!\n\nthe server's certificate is not for "_s +
                          relay->Host());
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_TRUE(HqRows(u"select InvNo from invoice_db"_s).isEmpty());

    // At the address the certificate names: sent.
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, server->Host());
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(HqRows(u"select InvNo, BranchNo, ClientName from invoice_db"_s), QStringList{u"1|3|Walk-in"_s});
    prompts.VerifyAllAnswered();
}

// Head office's Branch Setup makes branch 3's own account (the server offers
// TLS, so the account may only log in over it) and saves the lines for the
// branch; the branch, those lines in its settings, sends over the verified
// link; locked at head office, the account is refused and nothing more goes.
TEST_F(HqTlsGuiTest, BranchSetupMakesTheBranchsAccountAndTheBranchSendsWithIt) {
    // Head office's own program, on head office's database.
    auto hqData = NewDataForm(u"hq-window"_s);
    hqData->Connection.Close();
    const test::ServerInfo info = test::TestServer();
    ASSERT_TRUE(hqData->Connection.Open(server->Host(), test::TestDatabaseName(), info.user, info.password));
    AtHq(u"update branch_db set Created = 20260101, LastSync = 0, StartInvNo = 1 where Nr = 3"_s);
    TBranchForm branches(*hqData, prompts);
    branches.Open();
    branches.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&branches));
    auto* label = branches.findChild<QLabel*>(u"AccountLabel"_s);
    auto* make = branches.findChild<QPushButton*>(u"AccountButton"_s);
    auto* lock = branches.findChild<QPushButton*>(u"LockAccountButton"_s);
    ASSERT_TRUE(label && make && lock);
    branches.SearchEdit->setText(u"3"_s);
    QTest::mouseClick(branches.ByNumberButton, Qt::LeftButton);
    EXPECT_EQ(label->text(), u"Account: none"_s);

    const QString file = tmp.filePath(u"branch3.ini"_s);
    prompts.ExpectMessageStartingWith(u"The account of branch 3 (Mall) at head office:\n\n[BranchSetup]\nBranchNo=3\n"_s);
    prompts.ExpectYesNo(u"Save these lines to a file for the branch?"_s, true);
    prompts.ExpectSaveFile(u"Branch Account"_s, file);
    QTest::mouseClick(make, Qt::LeftButton);
    prompts.VerifyAllAnswered();
    const QString account = test::TestDatabaseName() + u"_b3"_s;
    EXPECT_EQ(label->text(), u"Account: "_s + account);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // The branch takes the lines into its settings.
    const SettingsFile lines(file);
    for (const QString& key : {u"HQUserName"_s, u"HQPassword"_s, u"HQDataBase"_s})
        data->Settings->WriteString(u"BranchSetup"_s, key, lines.ReadString(u"BranchSetup"_s, key, QString()));
    EXPECT_EQ(data->Settings->ReadString(u"BranchSetup"_s, u"HQUserName"_s, QString()), account);
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, server->Host());
    data->Settings->WriteString(u"BranchSetup"_s, u"HQCaFile"_s, hqCa);
    // Its password logs in over TLS only: the account says so, and head
    // office refuses a plain connection.
    EXPECT_EQ(HqRows(u"select json_value(Priv, '$.ssl_type') from mysql.global_priv where User = '"_s + account +
                     u"'"_s),
              QStringList{u"1"_s});
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(u"QMYSQL"_s, u"plain-branch"_s);
        plain.setHostName(server->Host());
        plain.setDatabaseName(account);
        plain.setUserName(account);
        plain.setPassword(DecodePassword(lines.ReadString(u"BranchSetup"_s, u"HQPassword"_s, QString())));
        EXPECT_FALSE(plain.open());
        const QString refused = plain.lastError().text();
        EXPECT_TRUE(refused.contains(u"Access denied"_s) || refused.contains(u"insecure transport"_s))
            << refused.toStdString();
    }
    QSqlDatabase::removeDatabase(u"plain-branch"_s);

    LoginAs(u"anna"_s, 5);
    test::ExecOnTestDb(u"insert into invoice_db (InvNo, BranchNo, InvClose, CUSet, InvTotal, ClientName, ShiftSet) "
                       "values (1, 3, 'Close', 1, 0, 'Walk-in', '')"_s);
    TListsMenu menu(*data, prompts);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QPushButton* send = menu.button(Command::ListsSendTransactions);
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(HqRows(u"select InvNo, BranchNo, ClientName from invoice_db"_s), QStringList{u"1|3|Walk-in"_s});

    // Locked at head office: the branch is refused and nothing more goes.
    branches.activateWindow();
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_EQ(label->text(), u"Account: "_s + account + u" (locked)"_s);
    EXPECT_EQ(lock->text(), u"Unlock Account"_s);
    test::ExecOnTestDb(u"insert into invoice_db (InvNo, BranchNo, InvClose, CUSet, InvTotal, ClientName, ShiftSet) "
                       "values (2, 3, 'Close', 1, 0, 'Second', '')"_s);
    menu.activateWindow();
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessageStartingWith(u"Can't connect to HQ, Please try again later!\n\nAccess denied"_s);
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(HqRows(u"select count(*) from invoice_db"_s), QStringList{u"1"_s});
    prompts.VerifyAllAnswered();
}

} // namespace
