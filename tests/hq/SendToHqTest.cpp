// "Send Transactions to HQ" between a branch and a head office of its own,
// through the relay: the checks in their order, a branch's day delivered
// (documents, branch stock rows made, merged and lowered, cash-ups
// renumbering only their documents, payments), the same day delivered
// twice leaving head office as once, a link cut anywhere or the program
// killed anywhere and run again leaving head office as one clean run, and
// the users imported from head office.
#include "hq/SendToHq.h"

#include "core/Schema.h"
#include "core/UserAction.h"
#include "hq/HqLink.h"
#include "hq/HqUsers.h"
#include "support/ProcessRun.h"
#include "tests/hq/SendFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::HqTest;
using zelko::test::kPing;
using zelko::test::kSure;
using zelko::test::SendToHqTest;

namespace {

TEST_F(SendToHqTest, TheChecksInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        QStringList messages;
        bool asks = false;
    };
    const QString cashUpFirst = u"Cash up first!"_s;
    const Case cases[] = {
        {"a closed sale waiting for its cash-up",
         [] {
             test::ExecOnTestDb(
                 u"insert into invoice_db (InvNo, InvClose, InvTotal) values (8, 'Close', 3)"_s);
         },
         {cashUpFirst}},
        {"the rights",
         [this] { test::ExecOnTestDb(u"delete from invoice_db"_s), LoginAs(u"till"_s, 2); },
         {u"You don't have permision to go in here!"_s}},
        {"head office itself",
         [this] {
             LoginAs(u"boss"_s, 3);
             data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
         },
         {u"Add Branch Detail in setup!"_s}},
        {"a wrong password",
         [this] {
             data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"3"_s);
             SetHqPassword(u"wrong"_s);
         },
         {kPing, u"Can't connect to HQ, Please try again later!"_s},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        for (const QString& m : c.messages) {
            if (m == c.messages.last() && c.asks) prompts.ExpectYesNo(kSure, true);
            prompts.ExpectMessageStartingWith(m);
        }
        SendToHq(*data, prompts, progress).Run();
        prompts.VerifyAllAnswered();
    }
    // A zero total without a cash-up stops nothing; no documents at all: the
    // later phases run and the run finishes.
    SetHqPassword(hqPassword);
    test::ExecOnTestDb(
        u"insert into invoice_db (InvNo, BranchNo, InvClose, InvTotal, ShiftSet) values (8, 3, 'Close', 0, '')"_s);
    test::ExecOnTestDb(u"update invoice_db set SyncHQ = 20261201"_s);
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    SendToHq(*data, prompts, progress).Run();
    EXPECT_EQ(progress.captions, (QStringList{u"Invoices"_s, u"Requisitions"_s}));
    prompts.VerifyAllAnswered();
}

TEST_F(SendToHqTest, TheSlowLinkQuestionWhenAnEchoIsLost) {
    // The system's ping answering four echo requests of five.
    const QString bin = tmp.filePath(u"bin"_s);
    QDir().mkpath(bin);
    QFile ping(bin + u"/ping"_s);
    ASSERT_TRUE(ping.open(QIODevice::WriteOnly));
    ping.write("#!/bin/sh\nn=$(cat \"$0.count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "
               "\"$0.count\"\n"
               "[ $n -ne 3 ]\n");
    ping.close();
    ping.setPermissions(ping.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + path);
    prompts.ExpectMessage(
        u"Hq Ping returned 4 / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s);
    prompts.ExpectYesNo(u"You have a very slow connection do you want to continue?"_s, false);
    const bool going = ConfirmSlowConnection(*data->Settings, prompts);
    qputenv("PATH", path);
    EXPECT_FALSE(going);
    prompts.VerifyAllAnswered();
}

TEST_F(SendToHqTest, ABranchesDayArrivesOnceHoweverOftenItIsSent) {
    branchDay();
    // What the owner's overview reads of a sale arrives with it.
    test::ExecOnTestDb(u"update invoice_db set CloseTime = '10:15:00', CostTotal = 17 where InvNo = 1 and "
                       "InvClose = 'Close'"_s);
    ASSERT_TRUE(send());
    EXPECT_EQ(HqRows(u"select InvNo, CloseTime, CostTotal from invoice_db where BranchNo = 3 and InvClose = "
                     "'Close' and InvNo in (1, 2) order by InvNo"_s),
              (QStringList{u"1|10:15:00|17"_s, u"2||"_s}));
    EXPECT_EQ(HqRows(u"select group_concat(distinct ifnull(LastSold, '-')) from stock_db where BranchNo = 3"_s),
              QStringList{u"20261213"_s});
    EXPECT_EQ(progress.captions,
              (QStringList{u"Invoices"_s, u"Cash Up"_s, u"Lay buy Payments"_s, u"Requisitions"_s}));
    // Every record marked, the note whose order head office lacks too.
    EXPECT_EQ(unsent(), 0);
    const QStringList state = HqState();
    // The documents with their texts as they stand; the sale's and the
    // requisition's number 1 side by side; the cash-up's documents carry
    // head office's number of it, the earlier document its own.
    EXPECT_EQ(HqRows(u"select InvNo, InvClose, ClientName, ifnull(c.`User`, d.CUSet) from "
                     u"invoice_db d left join "
                     "cashup_db c on c.Nr = d.CUSet and d.CUSet <> 0 order by InvClose, InvNo"_s),
              (QStringList{u"1|Close|O\"Neil 12\" Pizza's|anna"_s, u"2|Close|Walk-in|anna"_s,
                           u"6|Close|Walk-in|0"_s, u"99|Close|Earlier|hq"_s, u"3|LaybO|Walk-in|0"_s,
                           u"1|RecqC|Walk-in|0"_s}));
    // Branch stock: PEN1 lowered by the sale and the lay-buy (not the
    // requisition); INK1's two rows made one and CUP1's row made (head
    // office has no own row of it) as the branch's own 20 and 9, which its
    // sales delivered now had taken off already.
    EXPECT_EQ(
        HqRows(
            u"select LMStockNo, Qty, BranchMainStockNo from stock_db where BranchNo = 3 order by LMStockNo"_s),
        (QStringList{u"CUP1|9|"_s, u"INK1|20|2"_s, u"PEN1|37|"_s}));
    EXPECT_EQ(
        HqRows(u"select i.LMStockNo, s.BranchNo from invoiceitem_db i join invoice_db d on d.Nr = "
               u"i.LinkId left "
               "join stock_db s on s.Nr = i.StockNo where d.InvClose = 'RecqC' or d.InvNo = 1"_s +
               u" order by d.InvClose, i.Nr"_s),
        (QStringList{u"PEN1|3"_s, u"INK1|3"_s, u"PEN1|"_s}));
    EXPECT_EQ(
        HqRows(
            u"select Description, Ammount, BranchNo, BranchTransNr is not null from trans_db order by Nr"_s),
        (QStringList{u"Deposit|2|3|1"_s, u"Payment|1.5|3|1"_s}));
    // A cash-up goes with its drawer's float, paid-in and paid-out.
    EXPECT_EQ(HqRows(u"select concat_ws('|', FloatTotal, PaidInTotal, PaidOutTotal) from cashup_db "
                     "where `User` = 'anna' order by `TimeStamp`"_s),
              (QStringList{u"500.00|20.00|35.50"_s, u"0.00|0.00|0.00"_s}));

    // Every mark lost: the same day again changes nothing at head office.
    test::ExecOnTestDb(u"update invoice_db set SyncHQ = null"_s);
    test::ExecOnTestDb(u"update cashup_db set SyncHQ = null"_s);
    test::ExecOnTestDb(u"update trans_db set SyncHQ = null"_s);
    ASSERT_TRUE(send());
    EXPECT_EQ(HqState(), state);
    EXPECT_EQ(unsent(), 0);

    // The lay-buy paid up at the branch since: it stays as delivered; with
    // lay-buys off, a new payment waits.
    test::ExecOnTestDb(u"update invoice_db set InvClose = 'LaybC' where InvClose = 'LaybO'"_s);
    test::ExecOnTestDb(u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, "
                       u"PaymentBy, BranchNo) "
                       "values ('Last', 4.2, 20261214, 3, 'Cash', 'anna', 3)"_s);
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, false);
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    ASSERT_TRUE(RunAction(prompts, [&] { SendToHq(*data, prompts, progress).Run(); }));
    EXPECT_EQ(HqState(), state);
    EXPECT_EQ(unsent(), 1);
}

TEST_F(SendToHqTest, ACancelledLayBuyArrivesCancelledAndGivesItsStockBack) {
    branchDay();
    ASSERT_TRUE(send());
    ASSERT_EQ(HqRows(u"select Qty from stock_db where BranchNo = 3 and LMStockNo = 'PEN1'"_s),
              QStringList{u"37"_s});
    // Cancelled at the branch: the deposit refunded less a fee.
    test::ExecOnTestDb(
        u"update invoice_db set InvClose = 'LaybX', SyncHQ = null where InvClose = 'LaybO'"_s);
    test::ExecOnTestDb(
        u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, "
        "BranchNo) values ('Refund', -1.5, 20261214, 3, 'Cash', 'boss', 3)"_s);
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    ASSERT_TRUE(RunAction(prompts, [&] { SendToHq(*data, prompts, progress).Run(); }));
    EXPECT_EQ(unsent(), 0);
    EXPECT_EQ(HqRows(u"select InvClose, count(*) from invoice_db where InvNo = 3 and BranchNo = 3 "
                     u"and InvClose "
                     "like 'Layb%' group by InvClose"_s),
              QStringList{u"LaybX|1"_s});
    EXPECT_EQ(
        HqRows(u"select count(*) from invoiceitem_db i join invoice_db d on d.Nr = i.LinkId where "
               "d.InvClose = 'LaybX'"_s),
        QStringList{u"1"_s}); // its lines kept
    EXPECT_EQ(HqRows(u"select Qty from stock_db where BranchNo = 3 and LMStockNo = 'PEN1'"_s),
              QStringList{u"38"_s});
    EXPECT_EQ(HqRows(u"select Description, Ammount from trans_db where Description = 'Refund'"_s),
              QStringList{u"Refund|-1.5"_s});

    // Delivered again (its mark lost): the cancelled copy took nothing, so
    // nothing is given back.
    test::ExecOnTestDb(u"update invoice_db set SyncHQ = null where InvClose = 'LaybX'"_s);
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    ASSERT_TRUE(RunAction(prompts, [&] { SendToHq(*data, prompts, progress).Run(); }));
    EXPECT_EQ(HqRows(u"select Qty from stock_db where BranchNo = 3 and LMStockNo = 'PEN1'"_s),
              QStringList{u"38"_s});
}

TEST_F(SendToHqTest, AHeadOfficeThatCannotTakeTheBranchsWorkGetsNothing) {
    branchDay();
    const QStringList hqBefore = HqState();
    const int waiting = unsent();
    auto localState = [this] {
        QStringList out;
        for (const Row& r : Statement(data->Connection,
                                      u"select concat_ws('|', Nr, InvNo, InvClose, ifnull(SyncHQ, '-')) "
                                      "from invoice_db order by Nr"_s)
                                .Rows())
            out.append(r.Text(0));
        for (const Row& r : Statement(data->Connection,
                                      u"select concat_ws('|', Nr, LMStockNo, ifnull(BranchNo, '-'), Qty) "
                                      "from stock_db order by Nr"_s)
                                .Rows())
            out.append(r.Text(0));
        return out;
    };
    const QStringList localBefore = localState();
    const QString latest = QString::number(LatestSchemaVersion());
    struct Case {
        const char* what;
        std::function<void()> setup, undo;
        QString message;
    };
    const Case cases[] = {
        {"the branch unknown at head office", [] { AtHq(u"delete from branch_db"_s); },
         [] { AtHq(u"insert into branch_db (Nr, Name) values (3, 'Mall')"_s); }, u"Branch not found!"_s},
        {"head office's database a step behind",
         [&] { AtHq(u"delete from schema_version where Version = "_s + latest); },
         [&] { AtHq(u"insert into schema_version (Version) values ("_s + latest + u')'); },
         u"Head office's database is at step "_s + QString::number(LatestSchemaVersion() - 1) +
             u"; this program needs step "_s + latest + u". Upgrade head office's program first."_s},
        {"head office's address reaching the branch's own database",
         [this] {
             data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, test::TestServer().host);
         },
         [this] { data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, relay->Host()); },
         // A branch's own account at head office is not one of its own server's.
         kBranchAccount ? u"Can't connect to HQ, Please try again later!\n\nAccess denied"_s
                        : u"Head office's address ("_s + test::TestServer().host +
                              u") reaches this branch's own database: nothing was sent or fetched. Set head "
                              "office's address in Setup."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        prompts.ExpectMessageStartingWith(u"Hq Ping returned"_s);
        prompts.ExpectYesNo(kSure, true);
        prompts.ExpectMessageStartingWith(c.message);
        ASSERT_TRUE(RunAction(prompts, [&] { SendToHq(*data, prompts, progress).Run(); }));
        prompts.VerifyAllAnswered();
        c.undo();
        EXPECT_EQ(HqState(), hqBefore);
        EXPECT_EQ(localState(), localBefore);
        EXPECT_EQ(unsent(), waiting);
    }
}

TEST_F(SendToHqTest, ALinkCutOrAProgramKilledAnywhereThenRunAgainGivesOneCleanRun) {
    branchDay();
    // The clean run's head office.
    ASSERT_TRUE(send());
    const QStringList clean = HqState();
    auto reset = [this] { freshHqDay(); };
    // The phases as the run does them, on a connection of their own; what
    // they say is kept.
    auto phases = [this](test::KeepingPrompts& said) {
        return RunAction(said, [&] {
            SendToHq run(*data, said, progress);
            TDataForm hq;
            if (!OpenHqConnection(hq, *data, said,
                                  u"Can't connect to HQ, Please try again later!"_s))
                return;
            run.Invoices(hq);
            run.CashUps(hq);
            run.Payments(hq);
            run.Orders(hq);
        });
    };
    // Cut by the link at random points: the run stops with the document's
    // message, and the next run finishes the day as one clean run does.
    QStringList cutClean;
    CutAndRunAgain(
        60, reset, phases, [this] { return HqState() << QString::number(unsent()); }, &cutClean,
        [](bool finished, const test::KeepingPrompts& cut) {
            // A document the cut broke says which, and what happened.
            if (finished) return;
            ASSERT_FALSE(cut.messages.isEmpty());
            const QString last = cut.messages.last();
            EXPECT_TRUE(last.startsWith(u"Inv no: "_s) ||
                        last.startsWith(u"The database server"_s) ||
                        last.contains(u"connect"_s, Qt::CaseInsensitive) ||
                        last.contains(u"lost"_s) || last.contains(u"gone"_s))
                << last.toStdString();
        });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cutClean.mid(0, clean.size()), clean); // the phases do what the command does

    // Killed at random points.
    auto runProcess = [&](int killAtStep) {
        int exitCode = 0;
        const QString said =
            test::RunUntilStep(QStringLiteral(ZELKO_SEND_PROCESS),
                               {test::TestDatabaseName(), tmp.filePath(u"zelkopos.ini"_s),
                                QString::number(data->LoggedInUserNr)},
                               killAtStep, &exitCode);
        if (killAtStep == 0) EXPECT_EQ(exitCode, 0) << said.toStdString();
        return said;
    };
    for (int trial = 0; trial < 40; ++trial) {
        reset();
        const int killAt =
            1 + int(QRandomGenerator::global()->bounded(9)); // 6 documents, 2 cash-ups, 2 payments
        SCOPED_TRACE(killAt);
        runProcess(killAt);
        runProcess(0);
        ASSERT_EQ(HqState(), clean) << "killed at step " << killAt;
    }
}

TEST_F(SendToHqTest, UsersFromHeadOffice) {
    AtHq(u"insert into user_db (UserName, Password, Rights) values ('root', 'x', 5), ('anna', "
         u"'hq-pass', 5), "
         "('bob', 'bob-pass', 2)"_s);
    AtHq(u"update branch_db set StartInvNo = 5001 where Nr = 3"_s);
    struct Case {
        QString invNo, after;
    };
    for (const Case& c : {Case{u"0"_s, u"5001"_s}, Case{u"6000"_s, u"6000"_s}}) {
        data->Settings->WriteString(u"Invoice"_s, u"InvNo"_s, c.invNo);
        ASSERT_TRUE(ImportUsersFromHq(*data, prompts));
        EXPECT_EQ(data->Settings->ReadString(u"Invoice"_s, u"InvNo"_s, {}), c.after);
    }
    // anna keeps her own password and takes head office's rights; bob
    // comes with head office's stored password; root never comes.
    EXPECT_EQ(
        Statement(data->Connection,
                  u"select group_concat(concat(UserName, ' ', Password, ' ', Rights) order by "
                  "UserName) from user_db"_s)
            .Value<QString>(),
        u"anna  5,bob bob-pass 2"_s);

    // Branch missing at head office: said, the users still come.
    AtHq(u"delete from branch_db"_s);
    AtHq(u"update user_db set Rights = 4 where UserName = 'bob'"_s);
    prompts.ExpectMessage(u"Branch not found!"_s);
    ASSERT_TRUE(ImportUsersFromHq(*data, prompts));
    EXPECT_EQ(Statement(data->Connection, u"select Rights from user_db where UserName = 'bob'"_s)
                  .Value<int>(),
              4);

    // A refused write: the branch's users stay as they were.
    AtHq(u"insert into user_db (UserName, Password, Rights) values ('carol', 'c', 1)"_s);
    AtHq(u"update user_db set Rights = 1 where UserName = 'bob'"_s);
    test::RefuseOnTestDb(u"user_db"_s, u"insert"_s);
    prompts.ExpectMessageStartingWith(u"Receiving failed please try again later or call support"_s);
    RunAction(prompts, [&] { ImportUsersFromHq(*data, prompts); });
    EXPECT_EQ(Statement(data->Connection, u"select Rights from user_db where UserName = 'bob'"_s)
                  .Value<int>(),
              4);

    // The checks first.
    data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
    prompts.ExpectMessage(u"No Branch No in setup!"_s);
    EXPECT_FALSE(ImportUsersFromHq(*data, prompts));
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, QString());
    prompts.ExpectMessage(u"No HQ Address in setup!"_s);
    EXPECT_FALSE(ImportUsersFromHq(*data, prompts));
    prompts.VerifyAllAnswered();
}

TEST_F(SendToHqTest, ARequisitionHeadOfficeTookOnIsNotReplaced) {
    document(1, u"RecqC"_s, {}, 0, {{u"PEN1"_s, 10, 0}});
    // Head office made it an order already; the branch's mark was lost.
    AtHq(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, TestField) values (40, 1, 3, "
         u"'RecqR', ''), (41, 1, 3, "
         "'OrdrC', 's')"_s);
    AtHq(
        u"insert into invoiceitem_db (LinkId, Description, Qty) values (40, 'Pen', 10), (41, 'Pen', 10)"_s);
    const QStringList before = HqState();
    prompts.ExpectMessage(kPing);
    prompts.ExpectYesNo(kSure, true);
    prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
    ASSERT_TRUE(RunAction(prompts, [&] { SendToHq(*data, prompts, progress).Run(); }));
    EXPECT_EQ(HqState(), before);
    EXPECT_EQ(unsent(), 0);
}

} // namespace
