// A branch's own account at head office: the server keeps it to its own
// rows (another branch's documents, head office's own items and users, other
// databases and any grant refused), it can be locked and given a new
// password, and a step that adds a column shows it to the branch's views.
// That the branch's runs all work with it is hq_branch_account_test: the
// exchange's suite run again with the account.
#include "core/BranchViews.h"
#include "core/DatabaseError.h"
#include "tests/hq/HqFixture.h"

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::HqTest;

namespace {

class BranchAccountTest : public HqTest {
protected:
    void SetUp() override {
        HqTest::SetUp();
        AtHq(u"insert into branch_db (Nr, Name) values (2, 'Station')"_s);
        AtHq(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, InvTotal) values (10, 7, 3, 'Close', 50), "
             "(11, 8, 2, 'Close', 20), (12, 9, NULL, 'Close', 30)"_s);
        AtHq(u"insert into invoiceitem_db (LinkId, Description, Qty) values (10, 'Mall line', 1), (11, 'Own line', 1)"_s);
        AtHq(u"insert into stock_db (Nr, LMStockNo, Description, Qty, BranchNo) values (1, 'A1', 'Head office', 10, "
             "NULL), (2, 'A1', 'At the mall', 4, 3), (3, 'A1', 'At the station', 5, 2)"_s);
        AtHq(u"insert into user_db (UserName, Password, Rights) values ('root', 'root-hash', 9), ('anna', "
             "'anna-hash', 1)"_s);
        AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, Closed) values (1, 3, 'True'), (2, 2, 'True')"_s);
        AtHq(u"insert into stocktrnsferitem_db (LinkID, LMStockNo, Qty) values (1, 'A1', 2), (2, 'A1', 3)"_s);
        account = MakeAccountAtHq(2);
    }
    // Branch 2's login at head office, as its settings give it.
    bool login(DbConnection& c, const QString& password) {
        c.SetTimeouts({5, 10, 10});
        return c.Open(server->Host(), account.user, account.user, password);
    }
    BranchAccount account;
};

TEST_F(BranchAccountTest, ReachesOnlyItsOwnRows) {
    DbConnection branch(u"branch-2"_s);
    ASSERT_TRUE(login(branch, account.password)) << branch.LastError().toStdString();
    const QString hq = test::TestDatabaseName();
    const QString other = BranchDatabaseName(hq, 3);
    MakeAccountAtHq(3);
    const QStringList before = HqState();

    // What it sees: its own rows, head office's items and its users but root.
    auto rows = [&](const QString& sql) {
        QStringList out;
        for (const Row& r : Statement(branch, sql).Rows()) out.append(r.Text(0));
        return out;
    };
    EXPECT_EQ(rows(u"select InvNo from invoice_db order by InvNo"_s), QStringList{u"8"_s});
    EXPECT_EQ(rows(u"select Description from invoiceitem_db"_s), QStringList{u"Own line"_s});
    EXPECT_EQ(rows(u"select Description from stock_db"_s), QStringList{u"At the station"_s});
    EXPECT_EQ(rows(u"select Description from headoffice_stock"_s), QStringList{u"Head office"_s});
    EXPECT_EQ(rows(u"select UserName from user_db order by Nr"_s), QStringList{u"anna"_s});
    EXPECT_EQ(rows(u"select Qty from stocktrnsferitem_db"_s), QStringList{u"3"_s});
    EXPECT_EQ(rows(u"select Nr from branch_db"_s), QStringList{u"2"_s});

    // What the server refuses: a statement whose error it gives, or one that
    // finds none of the rows it names.
    const struct {
        QString sql;
        int error; // 0: runs and changes nothing
    } refused[] = {
        {u"update invoice_db set InvTotal = 0 where BranchNo = 3"_s, 0},
        {u"delete from invoice_db where InvNo = 7"_s, 0},
        {u"update invoiceitem_db set Qty = 9 where LinkId = 10"_s, 0},
        {u"update stock_db set Qty = 0 where BranchNo is null or BranchNo = 3"_s, 0},
        {u"update "_s + hq + u".invoice_db set InvTotal = 0 where BranchNo = 3"_s, 1142},
        {u"delete from "_s + hq + u".invoice_db where BranchNo = 3"_s, 1142},
        {u"update "_s + hq + u".stock_db set Qty = 0 where BranchNo is null"_s, 1142},
        {u"update headoffice_stock set Qty = 0"_s, 1142},
        {u"delete from headoffice_stock"_s, 1142},
        {u"select count(*) from "_s + other + u".invoice_db"_s, 1142},
        // A row of another branch is not taken in, nor is its own made one.
        {u"insert into invoice_db (InvNo, BranchNo, InvClose) values (70, 3, 'Close')"_s, 1369},
        {u"update invoice_db set BranchNo = 3"_s, 1369},
        {u"insert into invoiceitem_db (LinkId, Qty) values (10, 1)"_s, 1369},
        {u"insert into stock_db (LMStockNo, Qty, BranchNo) values ('A1', 1, NULL)"_s, 1369},
        {u"update stocktrnsfer_db set Branch_no = 3"_s, 1143},
        {u"update stocktrnsferitem_db set Qty = 0"_s, 1143},
        // Head office's users: root's hash and any column beyond the import's.
        {u"select Password from "_s + hq + u".user_db"_s, 1142},
        {u"update user_db set Rights = 9"_s, 1142},
        {u"select authentication_string from mysql.user"_s, 1142},
        {u"drop table invoice_db"_s, 1142},
        {u"drop table "_s + hq + u".stock_db"_s, 1142},
        {u"drop database "_s + account.user, 1044},
        {u"create table mine (n int)"_s, 1142},
        {u"create user 'someone'@'%'"_s, 1227},
        {u"grant select on "_s + hq + u".* to '"_s + account.user + u"'@'%'"_s, 1044},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql.toStdString());
        try {
            const int changed = Statement(branch, r.sql).Execute(true);
            EXPECT_EQ(r.error, 0) << "ran, changing " << changed;
            EXPECT_EQ(changed, 0);
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), r.error) << e.message().toStdString();
        }
    }
    EXPECT_EQ(HqState(), before);
    EXPECT_EQ(HqRows(u"select Qty from stocktrnsferitem_db order by Nr"_s), (QStringList{u"2"_s, u"3"_s}));
    EXPECT_EQ(HqRows(u"select count(*) from user_db"_s), QStringList{u"2"_s});
}

TEST_F(BranchAccountTest, LockedOrGivenANewPasswordItIsRefused) {
    DbConnection admin(u"hq-admin"_s);
    const test::ServerInfo info = test::TestServer();
    ASSERT_TRUE(admin.Open(server->Host(), test::TestDatabaseName(), info.user, info.password));
    EXPECT_EQ(BranchAccountStatus(admin, 2), BranchAccountState::Open);
    EXPECT_EQ(BranchAccountStatus(admin, 5), BranchAccountState::None);
    EXPECT_FALSE(LockBranchAccount(admin, 5, true));

    ASSERT_TRUE(LockBranchAccount(admin, 2, true));
    EXPECT_EQ(BranchAccountStatus(admin, 2), BranchAccountState::Locked);
    DbConnection branch(u"branch-2"_s);
    EXPECT_FALSE(login(branch, account.password));
    EXPECT_TRUE(branch.LastError().contains(u"locked"_s, Qt::CaseInsensitive)) << branch.LastError().toStdString();

    // A new password keeps the lock; unlocked, only the new one logs in.
    const BranchAccount renewed = MakeBranchAccount(admin, 2);
    EXPECT_NE(renewed.password, account.password);
    EXPECT_EQ(BranchAccountStatus(admin, 2), BranchAccountState::Locked);
    ASSERT_TRUE(LockBranchAccount(admin, 2, false));
    EXPECT_FALSE(login(branch, account.password));
    ASSERT_TRUE(login(branch, renewed.password)) << branch.LastError().toStdString();

    // The lines the branch pastes name all it needs.
    const QString lines = BranchAccountSettings(renewed);
    EXPECT_TRUE(lines.startsWith(u"[BranchSetup]\nBranchNo=2\nHQUserName="_s + renewed.user + u'\n')) << lines.toStdString();
    EXPECT_TRUE(lines.contains(u"\nHQPassword="_s + EncodePassword(renewed.password) + u'\n'));
    EXPECT_TRUE(lines.contains(u"\nHQDataBase="_s + renewed.user + u'\n'));

    // A column a later step adds reaches the branch's views with the refresh
    // that follows the steps.
    Statement(admin, u"alter table stock_db add column Shelf varchar(10) default 'B4'"_s).Execute(true);
    RefreshBranchViews(admin);
    EXPECT_EQ(Statement(branch, u"select Shelf from stock_db"_s).Value<QString>(), u"B4"_s);
    admin.Close();
}

} // namespace
