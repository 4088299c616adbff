// The aging run over open lay-buys: one bucket moves per lay-buy per run,
// a new month's amount is the total less the deposit, paid-up lay-buys
// keep their buckets, and only a rights-5 user may start it.
#include "core/Progress.h"
#include "laybuy/LayBuyAging.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "support/TestDb.h"

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

struct RecordingProgress : Progress {
    void SetCaption(const QString& c) override { steps.append(u"caption "_s + c); }
    void SetMaximum(int m) override { steps.append(u"max "_s + QString::number(m)); }
    void SetPosition(int) override {}
    void SetText(const QString& t) override {
        if (!t.isEmpty()) steps.append(t);
    }
    void Show() override { steps.append(u"show"_s); }
    void Hide() override { steps.append(u"hide"_s); }
    QStringList steps;
};

class LayBuyAgingTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        // 41: 1000 with a deposit of 100; 42: 500 without a deposit row;
        // 43: Days30 driven below 0 by payments; 44: paid up.
        test::ExecOnTestDb(u"insert into invoice_db (Nr, InvNo, InvClose, InvTotal, Days30, Days120) values "
                           "(1, 41, 'LaybO', 1000, NULL, NULL), (2, 42, 'LaybO', 500, NULL, NULL), "
                           "(3, 43, 'LaybO', 300, -20, NULL), (4, 44, 'LaybC', 800, 50, 7)"_s);
        test::ExecOnTestDb(u"insert into trans_db (Description, Ammount, LinkID) values "
                           "('Deposit', 100, 41), ('Payment', 50, 41), ('Deposit', 100, 43)"_s);
    }
    QString buckets(int nr) {
        return Statement(data->Connection, u"select concat_ws(' ', ifnull(Days30, '-'), ifnull(Days60, '-'), "
                                           "ifnull(Days90, '-'), ifnull(Days120, '-')) from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .Value<QString>({});
    }
    int run() {
        prompts.ExpectYesNo(u"Are you sure you want to Age all the Lay Buys!"_s, true);
        int aged = 0;
        RunAction(prompts, [&] { aged = AgingRun(*data, prompts, progress); });
        return aged;
    }
    RecordingProgress progress;
};

TEST_F(LayBuyAgingTest, FiveRunsMoveOneBucketEachAndANewMonthIsTheTotalLessTheDeposit) {
    // Days30 Days60 Days90 Days120 of lay-buy 41 after each run.
    const QString after41[] = {u"900.00 - - -"_s, u"0.00 900.00 - -"_s, u"0.00 0.00 900.00 -"_s,
                               u"0.00 0.00 0.00 900.00"_s, u"900.00 0.00 0.00 900.00"_s};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(run(), 3);
        EXPECT_EQ(buckets(1), after41[i]);
    }
    // Without a deposit row the whole total; a negative Days30 is added to.
    test::ExecOnTestDb(u"update invoice_db set Days30 = NULL, Days60 = NULL, Days90 = NULL, Days120 = NULL "
                       "where Nr in (2, 3)"_s);
    test::ExecOnTestDb(u"update invoice_db set Days30 = -20 where Nr = 3"_s);
    run();
    EXPECT_EQ(buckets(2), u"500.00 - - -"_s);
    EXPECT_EQ(buckets(3), u"180.00 - - -"_s);
    EXPECT_EQ(buckets(4), u"50.00 - - 7.00"_s); // paid up: untouched
    EXPECT_EQ(progress.steps.mid(0, 6),
              (QStringList{u"caption Aging Lay Buys"_s, u"max 3"_s, u"show"_s, u"1 / 3"_s, u"2 / 3"_s, u"3 / 3"_s}));
    EXPECT_EQ(progress.steps.last(), u"hide"_s);
}

TEST_F(LayBuyAgingTest, ARunRefusedHalfwayAgesNoneAndTheRerunAgesEachOnce) {
    // The server refuses lay-buy 43 after 41 and 42 were aged in the run.
    test::ExecOnTestDb(
        u"create trigger refuse_update_invoice_db before update on invoice_db for each row "
        "if new.Nr = 3 then signal sqlstate '45000' set message_text = 'refused by test'; end if"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Age all the Lay Buys!"_s, true);
    prompts.ExpectMessage(
        u"The aging run stopped at lay-buy 43 and no lay-buy was aged: refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [&] { AgingRun(*data, prompts, progress); }));
    EXPECT_EQ(buckets(1), u"- - - -"_s);
    EXPECT_EQ(buckets(2), u"- - - -"_s);
    EXPECT_EQ(buckets(3), u"-20.00 - - -"_s);
    ASSERT_FALSE(progress.steps.isEmpty());
    EXPECT_EQ(progress.steps.last(), u"hide"_s); // the progress window goes, also after the error

    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(buckets(1), u"900.00 - - -"_s);
    EXPECT_EQ(buckets(3), u"180.00 - - -"_s);
}

TEST_F(LayBuyAgingTest, OnlyAManagerOfRightsFiveMayAgeAndNoChangesNothing) {
    LoginAs(u"clerk"_s, 4);
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    EXPECT_EQ(AgingRun(*data, prompts, progress), 0);
    LoginAs(u"boss2"_s, 5);
    prompts.ExpectYesNo(u"Are you sure you want to Age all the Lay Buys!"_s, false);
    EXPECT_EQ(AgingRun(*data, prompts, progress), 0);
    EXPECT_EQ(buckets(1), u"- - - -"_s);
    EXPECT_TRUE(progress.steps.isEmpty());
}

} // namespace
