// The To do Menu's repair runs: deleting open documents, the marker resets
// (each whole or not at all), the fault list against head office, the
// branch's stock at head office recomputed, and the one-time fixes.
#include "hq/RepairRuns.h"

#include "accounting/Books.h"
#include "core/UserAction.h"
#include "tests/hq/HqFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::HqTest;

namespace {

// Each test starts logged in as "boss" with 5, the value LoginAs takes as its second argument. run
// and rows let the cases below compare a run's status text and table contents against plain string
// lists.
class RepairRunsTest : public HqTest {
protected:
    void SetUp() override {
        HqTest::SetUp();
        LoginAs(u"boss"_s, 5);
    }
    // The status is captured by reference, so it stays an empty string when Run does not return
    // normally; the stock-cut test below relies on that to tell a finished run from a cut one.
    QString run(Command command) {
        QString status;
        RunAction(prompts, [&] { status = RepairRuns(*data, prompts, progress).Run(command); });
        return status;
    }
    // Flattens each row to its fields joined by '|', with SQL null shown as "-". A null field and
    // the text "-" therefore look alike, and an empty string shows as nothing between the bars,
    // e.g. "1|Close|".
    QStringList rows(const QString& sql) {
        QStringList out;
        for (const Row& r : Statement(data->Connection, sql).Rows()) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i)
                f.append(r.IsNull(i) ? u"-"_s : r.Text(i));
            out.append(f.join(u'|'));
        }
        return out;
    }
};

TEST_F(RepairRunsTest, OpenDocumentsRemovedWithTheirLines) {
    // Invoices 1 and 3 are 'Open' and must go with their lines; 2 ('Close') and 4 ('PurcO') must
    // stay, so the same run must not touch open purchase orders.
    test::ExecOnTestDb(
        u"insert into invoice_db (Nr, InvClose) values (1, 'Open'), (2, 'Close'), (3, 'Open'), (4, "
        "'PurcO')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId) values (1), (2), (3), (4)"_s);
    prompts.ExpectYesNo(u"Are you sure you want to DELETE all open Invoices! (NOT REVERSABLE)"_s,
                        true);
    EXPECT_EQ(run(Command::ListsRemoveOpenInvoices), u"2 documents removed."_s);
    EXPECT_EQ(rows(u"select Nr from invoice_db order by Nr"_s), (QStringList{u"2"_s, u"4"_s}));
    EXPECT_EQ(rows(u"select LinkId from invoiceitem_db order by LinkId"_s),
              (QStringList{u"2"_s, u"4"_s}));
    // None left: nothing changes.
    prompts.ExpectYesNo(u"Are you sure you want to DELETE all open Invoices! (NOT REVERSABLE)"_s,
                        true);
    EXPECT_EQ(run(Command::ListsRemoveOpenInvoices), u"0 documents removed."_s);
    prompts.ExpectYesNo(
        u"Are you sure you want to DELETE all Open Purchase orders! (NOT REVERSABLE)"_s, true);
    // Only 4 is a 'PurcO' document, so this run removes exactly one, leaving invoice 2 alone in
    // the table.
    EXPECT_EQ(run(Command::ListsRemoveOpenPurchaseInvoices), u"1 documents removed."_s);
    EXPECT_EQ(rows(u"select Nr from invoice_db"_s), QStringList{u"2"_s});
    prompts.VerifyAllAnswered();
}

TEST_F(RepairRunsTest, MarkerRunsWholeOrNotAtAll) {
    // Wipes and reseeds the same nine-row picture before every case, so each command is judged
    // against an identical starting state rather than the previous case's leftovers.
    auto setup = [] {
        test::ExecOnTestDb(u"delete from invoiceitem_db"_s);
        test::ExecOnTestDb(u"delete from invoice_db"_s);
        test::ExecOnTestDb(u"delete from trans_db"_s);
        test::ExecOnTestDb(u"delete from stocktrnsferitem_db"_s);
        test::ExecOnTestDb(u"delete from stocktrnsfer_db"_s);
        test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose, ShiftSet) values (1, 'Close', "
                           u"'N01'), (2, 'PurcC', "
                           "'P2'), (3, 'LaybC', 'N3'), (4, 'Open', '')"_s);
        test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, StockNo) values (2, 7), (4, 8)"_s);
        test::ExecOnTestDb(u"insert into trans_db (LinkID, ShiftSet) values (3, 20261201)"_s);
        test::ExecOnTestDb(
            u"insert into stocktrnsfer_db (Nr, Sync, Closed) values (1, 20261201, 'True')"_s);
        test::ExecOnTestDb(
            u"insert into stocktrnsferitem_db (LinkID, Transfered) values (1, 20261201)"_s);
    };
    // Concatenates five queries in a fixed order: four invoices, two lines, one payment, one
    // transfer, one transfer line. Every expected list below has nine entries in that order.
    auto state = [this] {
        return rows(u"select Nr, InvClose, ShiftSet from invoice_db order by Nr"_s) +
               rows(u"select LinkId, StockNo from invoiceitem_db order by LinkId"_s) +
               rows(u"select ShiftSet from trans_db"_s) +
               rows(u"select Sync, Closed from stocktrnsfer_db"_s) +
               rows(u"select Transfered from stocktrnsferitem_db"_s);
    };
    struct Case {
        Command command;
        QString question;
        QStringList after;
    };
    // Each case differs from the seed only where its command acts. POS clears invoice 1's
    // ShiftSet; purchases clear invoice 2's and zero its line's StockNo; lay-buy clears invoice
    // 3's and nulls the payment's ShiftSet ("-"); transfers null Sync and Transfered and set
    // Closed to 'False'; opening purchases turns PurcC into PurcO.
    const Case cases[] = {
        {Command::ListsMarkPOSNotSent,
         u"Are you sure you want to mark all Invoices as not send to Ledgermate! (NOT REVERSABLE)"_s,
         {u"1|Close|"_s, u"2|PurcC|P2"_s, u"3|LaybC|N3"_s, u"4|Open|"_s, u"2|7"_s, u"4|8"_s,
          u"20261201"_s, u"20261201|True"_s, u"20261201"_s}},
        // The stock numbers of the purchase invoice's lines only; the open
        // sale keeps its own.
        {Command::ListsMarkPurchasesNotSent,
         u"Are you sure you want to mark all Purchase invoices as not send to Ledgermate! (NOT REVERSABLE)"_s,
         {u"1|Close|N01"_s, u"2|PurcC|"_s, u"3|LaybC|N3"_s, u"4|Open|"_s, u"2|0"_s, u"4|8"_s,
          u"20261201"_s, u"20261201|True"_s, u"20261201"_s}},
        {Command::ListsMarkLayBuyNotSent,
         u"Are you sure you want to mark all Lay Buy Transactions as not send to Ledgermate! (NOT REVERSABLE)"_s,
         {u"1|Close|N01"_s, u"2|PurcC|P2"_s, u"3|LaybC|"_s, u"4|Open|"_s, u"2|7"_s, u"4|8"_s,
          u"-"_s, u"20261201|True"_s, u"20261201"_s}},
        {Command::ListsMarkTransfersNotTransfered,
         u"Mark all Branch stock transfers as not transfered! (NOT REVERSABLE)"_s,
         {u"1|Close|N01"_s, u"2|PurcC|P2"_s, u"3|LaybC|N3"_s, u"4|Open|"_s, u"2|7"_s, u"4|8"_s,
          u"20261201"_s, u"-|False"_s, u"-"_s}},
        {Command::ListsOpenAllPurchaseInvoices,
         u"Are you sure you want to open all Purchase invoices! (NOT REVERSABLE)"_s,
         {u"1|Close|N01"_s, u"2|PurcO|"_s, u"3|LaybC|N3"_s, u"4|Open|"_s, u"2|0"_s, u"4|8"_s,
          u"20261201"_s, u"20261201|True"_s, u"20261201"_s}},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this loop with the case's question, since all cases share the
        // same EXPECT lines.
        SCOPED_TRACE(c.question.toStdString());
        setup();
        prompts.ExpectYesNo(c.question, true);
        run(c.command);
        EXPECT_EQ(state(), c.after);
    }
    // Refused halfway by the server: nothing of the run stays.
    setup();
    const QStringList before = state();
    // The server refuses updates to the transfer lines, so the transfer reset fails midway. The
    // whole state still has to equal the seed, so anything the run had already changed must be
    // taken back. The refusal text reaches the user as a message.
    test::RefuseOnTestDb(u"stocktrnsferitem_db"_s, u"update"_s);
    prompts.ExpectYesNo(u"Mark all Branch stock transfers as not transfered! (NOT REVERSABLE)"_s,
                        true);
    prompts.ExpectMessage(u"refused by test"_s);
    run(Command::ListsMarkTransfersNotTransfered);
    EXPECT_EQ(state(), before);
    prompts.VerifyAllAnswered();
}

TEST_F(RepairRunsTest, TheFaultListComparesThisBranchsDocuments) {
    // Invoice 5 has no SyncHQ, and the expected list leaves it out although head office has no
    // invoice 5. Locally invoice 4 has two lines and invoice 2 none.
    test::ExecOnTestDb(
        u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, SyncHQ) values (1, 1, 3, 'Close', "
        "20261201), (2, 2, 3, 'Close', 20261201), (3, 3, 3, 'Close', 20261201), (4, 4, 3, 'Close', "
        "20261201), (5, 5, 3, 'Close', null), (6, 1, 3, 'RecqC', 20261201), (7, 8, 3, 'RecqC', 20261201), (8, 9, 3, 'GRNC', 20261201)"_s);
    test::ExecOnTestDb(
        u"insert into invoiceitem_db (LinkId) values (1), (3), (4), (4), (6), (7), (8)"_s);
    // At head office: 1 once (and another branch's 1), 3 twice, 4 with one
    // line of its two, the requisition 1 apart; 2 is missing; requisition 8
    // taken on (beside its order) and note 9 a purchase invoice (beside its
    // order) are no faults.
    AtHq(
        u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose) values (10, 1, 3, 'Close'), (11, "
        u"1, 7, 'Close'), (12, "
        "3, 3, 'Close'), (13, 3, 3, 'Close'), (14, 4, 3, 'Close'), (15, 1, 3, 'RecqC'), (16, 8, 3, 'RecqR'), (17, 8, 3, 'OrdrC'), (18, 9, 3, 'PurcO'), (19, 9, 3, 'OrdrC')"_s);
    AtHq(
        u"insert into invoiceitem_db (LinkId) values (10), (11), (12), (13), (14), (15), (16), (17), (18), (19)"_s);
    // The save dialog is answered with this path. The file expected below has CRLF rows, quoted
    // text and unquoted numbers.
    prompts.ExpectSaveFile(u"Csv Extraction"_s, tmp.filePath(u"faults.csv"_s));
    EXPECT_EQ(run(Command::ListsCompareInvoicesToHQ), u"3 faults found."_s);
    QFile f(tmp.filePath(u"faults.csv"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              u"\"Inv No\",\"Description\"\r\n2,\"Invoice not at HQ marked as "
              u"send!\"\r\n3,\"Multiple Invoices found "
              "at HQ!\"\r\n4,\"Items Count doesn't match on Invoice HQ!\"\r\n"_s);
    // The dialog is also checked for the file name it proposes.
    EXPECT_EQ(prompts.lastDialog.initialName, u"FaultsHQInv.csv"_s);
    // A link that cannot be made says so.
    SetHqPassword(u"wrong"_s);
    prompts.ExpectMessageStartingWith(u"Fault list didn't connect try again!"_s);
    run(Command::ListsCompareInvoicesToHQ);
    prompts.VerifyAllAnswered();
}

// Worked figures: ink is 10 from the collected transfer, plus 3 received, minus 4 sold, giving 9.
// The GRN line has Qty 6 and Price2 3, so 9 is reached only by counting 3. Neither the 5 on the
// uncollected transfer (Sync null) nor the 100 on the open invoice counts. Pen is 0 - 2 = -2.
TEST_F(RepairRunsTest, StockAtHeadOfficeIsTransferredAndReceivedLessSold) {
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, Qty, BranchNo) values "
                       u"('PEN1', 'Pen', 1, null), "
                       "('INK1', 'Ink', 1, null)"_s);
    // The pen twice sold, never transferred; the ink transferred 10 (and 5
    // more on a transfer not collected), received 3, sold 4.
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose) values (1, 'Close'), (2, 'LaybC'), "
                       u"(3, 'GRNC'), (4, "
                       "'Open')"_s);
    test::ExecOnTestDb(
        u"insert into invoiceitem_db (LinkId, LMStockNo, Qty, Price2) values (1, 'PEN1', 1, 0), "
        u"(2, "
        "'PEN1', 1, 0), (1, 'INK1', 4, 0), (3, 'INK1', 6, 3), (4, 'INK1', 100, 0)"_s);
    AtHq(u"insert into stock_db (Nr, LMStockNo, Description, Qty, BranchNo) values (1, 'INK1', "
         u"'Ink', 500, null), (2, "
         "'INK1', 'Ink', 77, 3)"_s);
    AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, Sync, Closed) values (1, 3, 20261201, "
         u"'True'), (2, 3, null, "
         "'True')"_s);
    AtHq(
        u"insert into stocktrnsferitem_db (LinkID, LMStockNo, Qty) values (1, 'INK1', 10), (2, 'INK1', 5)"_s);
    EXPECT_EQ(run(Command::ListsFixStockAtHQ).left(1), u"2"_s);
    EXPECT_EQ(
        HqRows(u"select LMStockNo, Qty from stock_db where BranchNo = 3 order by LMStockNo"_s),
        (QStringList{u"INK1|9"_s, u"PEN1|-2"_s}));
    // Head office's own row (BranchNo null) keeps its 500. Only the branch-3 rows are set, and the
    // old branch-3 ink row with 77 ends up at 9.
    EXPECT_EQ(HqRows(u"select Qty from stock_db where Nr = 1"_s), QStringList{u"500"_s});
    prompts.VerifyAllAnswered();
}

TEST_F(RepairRunsTest, FixStockAtHqCutAnywhereNeverSetsFiguresFromAShortRead) {
    // Forty codes, each transferred and collected in three lines.
    QStringList own, lines;
    // Code Ki gets three lines of i, 2i and 3i, so it totals 6i; K40 totals 240, which the check
    // on clean confirms.
    for (int i = 1; i <= 40; ++i) {
        own.append(u"('K%1', 'Item %1', 1, null)"_s.arg(i));
        for (int j = 1; j <= 3; ++j)
            lines.append(u"(1, 'K%1', %2)"_s.arg(i).arg(i * j));
    }
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, Qty, BranchNo) values "_s +
                       own.join(u','));
    AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, Sync, Closed) values (1, 3, 20261201, 'True')"_s);
    AtHq(u"insert into stocktrnsferitem_db (LinkID, LMStockNo, Qty) values "_s + lines.join(u','));
    // Puts both databases back before every cut run: branch 3's stock at head office removed and
    // every local quantity set to 1.
    auto reset = [] {
        AtHq(u"delete from stock_db where BranchNo = 3"_s);
        test::ExecOnTestDb(u"update stock_db set Qty = 1"_s);
    };
    // Finished: it said how many codes it set.
    auto fix = [this](test::KeepingPrompts& said) {
        QString status;
        return RunAction(said,
                         [&] { status = RepairRuns(*data, said, progress).Run(Command::ListsFixStockAtHQ); }) &&
               !status.isEmpty();
    };
    auto state = [this] {
        return HqRows(u"select LMStockNo, Qty from stock_db where BranchNo = 3 order by LMStockNo"_s) +
               rows(u"select LMStockNo, Qty from stock_db order by LMStockNo"_s);
    };
    QStringList clean;
    CutAndRunAgain(12, reset, fix, state, &clean);
    EXPECT_TRUE(clean.contains(u"K40|240"_s)) << clean.join(u'\n').toStdString();
    // Cut in every answer in turn: a run that says it finished set every
    // figure right.
    CutAtEveryAnswerPacket(reset, fix, state, [&](bool finished, const test::KeepingPrompts& cut) {
        // Runs cut before they report finishing are not checked here. Any run that does report
        // finishing must leave exactly the uncut result in both databases.
        if (finished) EXPECT_EQ(state(), clean) << cut.messages.join(u'\n').toStdString();
    });
}

TEST_F(RepairRunsTest, OneTimeFixes) {
    // Lay-buys dated on their last payment, found by number and branch.
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, InvDate) values "
                       u"(1, 5, 0, 'LaybC', "
                       "20260101), (2, 6, 0, 'LaybO', 20260101)"_s);
    // The payment rows link by InvNo (5), not by Nr (1). Invoice 1 takes 20260405, the latest of
    // its branch-0 payments; 20261111 belongs to branch 4. Invoice 6 is 'LaybO', not paid up, so
    // it keeps 20260101.
    test::ExecOnTestDb(u"insert into trans_db (LinkID, BranchNo, `Date`) values (5, 0, 20260301), "
                       u"(5, 0, 20260405), "
                       "(5, 4, 20261111), (6, 0, 20260501)"_s);
    prompts.ExpectYesNo(
        u"Are you sure you want to date every paid-up lay-buy on its last payment! (NOT REVERSABLE)"_s,
        true);
    run(Command::ListsSpecialLayBuyFix);
    EXPECT_EQ(rows(u"select InvDate from invoice_db order by Nr"_s),
              (QStringList{u"20260405"_s, u"20260101"_s}));

    // The purchase fix adds its lines' quantities here and in the books, once.
    const QString dir = tmp.filePath(u"books"_s);
    Books::Create(dir);
    {
        // This Books object is destroyed at the closing brace, before the fix opens the same
        // directory.
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Exec(
            u"insert into Stock.DB (WStockID, SStockCode, FQtyOnHand) values (1, 'MR0100', 2)"_s);
    }
    // The fix reaches these books only through this setting; that is how the book quantity below
    // can move from 2 to 6.
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    test::ExecOnTestDb(
        u"insert into stock_db (LMStockNo, Qty, BranchNo) values ('MR0100', 1, null)"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, LMStockNo, Qty) values (518, "
                       u"'MR0100', 4), (518, 'MR0200', "
                       "1), (518, 'ZZ1', 9)"_s);
    const QString question =
        u"Don't run this if you are not suppose to run this! (NOT REVERSABLE)"_s;
    // Reads three figures in one string: the local quantity of MR0100, the books' FQtyOnHand, and
    // the row count of fix_db.
    auto quantities = [&]() -> QString {
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        return rows(u"select Qty from stock_db where LMStockNo = 'MR0100'"_s).value(0) + u' ' +
               books.Value(u"select FQtyOnHand from Stock.DB"_s).toString() + u' ' +
               rows(u"select count(*) from fix_db"_s).value(0);
    };
    // The books cannot commit (another program reads them all along): the
    // local work is taken back too, and the fix may run again.
    {
        QProcess hold;
        hold.start(QStringLiteral(ZELKO_HOLD_TOOL),
                   {QDir(dir).filePath(u"Stock.DB"_s), u"6000"_s, u"reading"_s});
        // The fix runs only after the holder process has printed output, with the stock file named
        // in its arguments.
        ASSERT_TRUE(hold.waitForReadyRead(10000));
        prompts.ExpectYesNo(question, true);
        prompts.ExpectMessage(u"POS Stock item not found"_s);
        prompts.ExpectMessage(u"Ledgermate Stock item not found"_s);
        prompts.ExpectMessageStartingWith(u"The books did not take the fix; nothing of it is kept: "_s);
        run(Command::ListsSpecialPurchFix);
        hold.waitForFinished(10000);
    }
    // Nothing moved in either place and no fix_db row was written, so the same fix may run again.
    EXPECT_EQ(quantities(), u"1 2 0"_s);
    prompts.ExpectYesNo(question, true);
    prompts.ExpectMessage(u"POS Stock item not found"_s);
    prompts.ExpectMessage(u"Ledgermate Stock item not found"_s);
    prompts.ExpectMessage(u"finished"_s);
    run(Command::ListsSpecialPurchFix);
    // MR0100 gains its line's 4 in both places (1+4 and 2+4), and fix_db records one run.
    EXPECT_EQ(quantities(), u"5 6 1"_s);
    prompts.ExpectYesNo(question, true);
    // With a run already recorded, the fix reports when it ran and leaves both quantities as they
    // are.
    prompts.ExpectMessageStartingWith(u"Special Purch Fix ran on "_s);
    run(Command::ListsSpecialPurchFix);
    EXPECT_EQ(quantities(), u"5 6 1"_s);
    prompts.VerifyAllAnswered();
}

} // namespace
