// Stock from head office to a branch, and the requisition chain back:
// closing a transfer (all lines or none), "Stock from HQ" booking each line
// once (also when its stamp at head office was lost, or the link cut), and
// orders fetched as goods-received notes, closed notes delivered as open
// purchase invoices.
#include "hq/Transfers.h"

#include "core/UserAction.h"
#include "core/SettingsFile.h"
#include "hq/HqLink.h"
#include "hq/RepairRuns.h"
#include "hq/SendToHq.h"
#include "hq/StockFromHq.h"
#include "support/ProcessRun.h"
#include "tests/hq/HqFixture.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::HqTest;

namespace {

// Everything a branch's stock and head office's stamps show, without numbers.
QStringList rowsOf(DbConnection& c, const QString& sql) {
    QStringList out;
    for (const Row& r : Statement(c, sql).Rows()) {
        QStringList f;
        for (int i = 0; i < r.size(); ++i)
            f.append(r.IsNull(i) ? u"-"_s
                     : r.Value(i).typeId() == QMetaType::Double
                         ? QString::number(r.Number(i), 'f', 2)
                         : r.Text(i));
        out.append(f.join(u'|'));
    }
    return out;
}

class TransfersTest : public HqTest {
protected:
    void SetUp() override {
        HqTest::SetUp();
        LoginAs(u"anna"_s, 5);
    }
    QStringList branchStock() {
        return rowsOf(data->Connection,
                      u"select LMStockNo, Description, Qty, CostPrice, SalesPrice, DateChanged = "
                      "20200101 from stock_db where BranchNo is null order by LMStockNo, Nr"_s);
    }
    // The run's transfers on a head-office connection of its own.
    bool collect(Prompts& prompts) {
        return RunAction(prompts, [&] {
            StockFromHq run(*data, prompts, progress);
            TDataForm hq;
            if (OpenHqConnection(hq, *data, prompts, u"Unable to connect to HQ"_s))
                run.Collect(hq);
        });
    }
};

TEST_F(TransfersTest, ClosingATransferBooksEveryLineOrNone) {
    // Head office's own items and the branch 3 rows it keeps.
    test::ExecOnTestDb(
        u"insert into stock_db (Nr, LMStockNo, Description, Qty, CostPrice, BranchNo, "
        u"BranchMainStockNo) "
        "values (1, 'PEN1', 'Pen', 100, 2, null, null), (2, 'INK1', 'Ink', 50, 5, null, null), "
        "(3, 'CUP1', 'Cup', 9, 1, null, null), (10, 'INK1', 'Ink', 4, 5, 3, 2), "
        "(11, 'CUP1', 'Cup', 1, 1, 3, 3), (12, 'CUP1', 'Cup', 2, 1, 3, 3)"_s);
    auto transfer = [](int nr, const QList<std::tuple<int, QString, double>>& lines) {
        test::ExecOnTestDb(
            u"insert into stocktrnsfer_db (Nr, Branch_no, `Date`) values (%1, 3, 20261213)"_s.arg(
                nr));
        for (const auto& [stockNo, code, qty] : lines)
            test::ExecOnTestDb(u"insert into stocktrnsferitem_db (LinkID, StockNo, LMStockNo, Qty) "
                               u"values (%1, %2, '%3', "
                               "%4)"_s.arg(nr)
                                   .arg(stockNo)
                                   .arg(code)
                                   .arg(qty));
    };
    auto branchRows = [this] {
        return rowsOf(data->Connection,
                      u"select LMStockNo, Qty, ifnull(BranchMainStockNo, '-') from stock_db where "
                      "BranchNo = 3 order by LMStockNo, Nr"_s);
    };
    // A new transfer is open.
    transfer(1, {{1, u"PEN1"_s, 5}, {2, u"INK1"_s, 3}, {3, u"CUP1"_s, 2}, {1, u"PEN1"_s, 0}});
    EXPECT_EQ(Statement(data->Connection,
                        u"select concat(Closed, '|', ifnull(Sync, '-')) from stocktrnsfer_db"_s)
                  .Value<QString>(),
              u"False|-"_s);
    ASSERT_TRUE(CloseTransfer(*data, prompts, 1));
    // PEN1 new for the branch (its second line, of 0, booked as 0), INK1
    // added to, CUP1's two rows given a third.
    EXPECT_EQ(branchRows(), (QStringList{u"CUP1|1.00|3"_s, u"CUP1|2.00|3"_s, u"CUP1|2.00|3"_s,
                                         u"INK1|7.00|2"_s, u"PEN1|5.00|1"_s}));
    // Head office's own rows are not touched; closing again books nothing.
    EXPECT_EQ(
        Statement(data->Connection, u"select Qty from stock_db where Nr = 1"_s).Value<double>(),
        100.0);
    prompts.ExpectMessage(u"Transfer already closed!"_s);
    EXPECT_FALSE(CloseTransfer(*data, prompts, 1));
    // A second transfer of PEN1 adds to its row.
    transfer(2, {{1, u"PEN1"_s, 1.5}});
    ASSERT_TRUE(CloseTransfer(*data, prompts, 2));
    EXPECT_TRUE(branchRows().contains(u"PEN1|6.50|1"_s));

    // A line of an item found neither by code nor by number: nothing booked.
    const QStringList before = branchRows();
    transfer(3, {{1, u"PEN1"_s, 1}, {99, u"GONE"_s, 1}});
    prompts.ExpectMessage(u"Run exits with error!"_s);
    EXPECT_FALSE(CloseTransfer(*data, prompts, 3));
    EXPECT_EQ(branchRows(), before);
    EXPECT_EQ(Statement(data->Connection, u"select Closed from stocktrnsfer_db where Nr = 3"_s)
                  .Value<QString>(),
              u"False"_s);
    // Refused by the server halfway through the lines: nothing booked.
    test::RefuseOnTestDb(u"stock_db"_s, u"update"_s);
    test::ExecOnTestDb(u"delete from stocktrnsferitem_db where LinkID = 3 and StockNo = 99"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [&] { CloseTransfer(*data, prompts, 3); }));
    EXPECT_EQ(branchRows(), before);
    EXPECT_EQ(Statement(data->Connection, u"select Closed from stocktrnsfer_db where Nr = 3"_s)
                  .Value<QString>(),
              u"False"_s);
    prompts.VerifyAllAnswered();
}

TEST_F(TransfersTest, StockFromHqBooksEachLineOnce) {
    AtHq(u"insert into stock_db (Nr, LMStockNo, Description, Qty, CostPrice, SalesPrice, "
         u"SalesPrice2, AlertQty, "
         "BranchNo) values (7, 'KT1', 'Kettle \"Deluxe\"', 100, 1234.5, 1500, 0, 2, null), (8, "
         "'MUG1', 'Mug', 50, 5, 9, "
         "0, 1, null), (20, 'KT1', 'Kettle at 3', 4, 1, 1, 0, 0, 3)"_s);
    // The branch's mug with head office's prices, and an item of its own
    // that has head office's number of the kettle.
    test::ExecOnTestDb(u"insert into stock_db (Nr, LMStockNo, Description, Qty, CostPrice, "
                       u"SalesPrice, SalesPrice2, "
                       "AlertQty, DateChanged, BranchNo) values (7, 'OWN7', 'Branch own', 1, 1, 1, "
                       "0, 0, 20200101, "
                       "null), (30, 'MUG1', 'Mug', 3, 5, 9, 0, 1, 20200101, null)"_s);
    AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, `Date`, Closed) values (1, 3, 20261213, "
         u"'True'), (2, 3, "
         "20261213, 'True'), (3, 3, 20261213, 'False'), (4, 4, 20261213, 'True')"_s);
    AtHq(
        u"insert into stocktrnsferitem_db (Nr, LinkID, StockNo, LMStockNo, Qty) values (1, 1, 7, "
        u"'KT1', 5), (2, 1, 8, "
        "'MUG1', 0), (3, 2, 7, 'KT1', 1), (4, 2, 99, 'GONE', 1), (5, 3, 8, 'MUG1', 9), (6, 4, 8, 'MUG1', 9)"_s);
    prompts.ExpectMessage(u"Can't find HQ Stock item, this transfer skipped"_s);
    prompts.ExpectMessage(
        u"A stock transfer did not finish, reconnect to internet and run again!"_s);
    ASSERT_TRUE(collect(prompts));
    // The kettle made (not the branch's item 7 overwritten), 1234.5 as
    // 1234.50, its second transfer added; the mug's 0 line with the same
    // prices writes nothing; transfer 2's first line booked, the transfer
    // left uncollected; open and other branches'
    // transfers untouched.
    const QStringList stock{u"KT1|Kettle \"Deluxe\"|6.00|1234.50|1500.00|0"_s,
                            u"MUG1|Mug|3.00|5.00|9.00|1"_s, u"OWN7|Branch own|1.00|1.00|1.00|1"_s};
    EXPECT_EQ(branchStock(), stock);
    auto stamps = [] {
        return HqRows(u"select t.Nr, ifnull(t.Sync, '-'), group_concat(concat(i.Nr, ':', "
                      u"ifnull(i.Transfered, '-')) "
                      "order by i.Nr) from stocktrnsfer_db t join stocktrnsferitem_db i on "
                      "i.LinkID = t.Nr group by "
                      "t.Nr order by t.Nr"_s);
    };
    const QString today = QString::number(DateToInt(QDate::currentDate()));
    EXPECT_EQ(stamps(), (QStringList{u"1|"_s + today + u"|1:"_s + today + u",2:"_s + today,
                                     u"2|-|3:"_s + today + u",4:-"_s, u"3|-|5:-"_s, u"4|-|6:-"_s}));

    // Its stamps lost with the link: the next run stamps, books nothing again.
    AtHq(u"update stocktrnsferitem_db set Transfered = null where Nr in (1, 2, 3)"_s);
    AtHq(u"update stocktrnsfer_db set Sync = null"_s);
    AtHq(u"delete from stocktrnsferitem_db where Nr = 4"_s); // the missing item given up at head
                                                             // office
    ASSERT_TRUE(collect(prompts));
    EXPECT_EQ(branchStock(), stock);
    EXPECT_EQ(stamps(),
              (QStringList{u"1|"_s + today + u"|1:"_s + today + u",2:"_s + today,
                           u"2|"_s + today + u"|3:"_s + today, u"3|-|5:-"_s, u"4|-|6:-"_s}));
    // A transfer whose lines were all stamped before its own stamp: it is
    // stamped, nothing booked.
    AtHq(u"update stocktrnsfer_db set Sync = null where Nr = 1"_s);
    ASSERT_TRUE(collect(prompts));
    EXPECT_EQ(branchStock(), stock);
    EXPECT_EQ(stamps().first(), u"1|"_s + today + u"|1:"_s + today + u",2:"_s + today);
    prompts.VerifyAllAnswered();
}

TEST_F(TransfersTest, ItemsWithoutACodeStayApartAndAReopenedTransferIsBookedOnce) {
    // Head office's own data module, on its server.
    auto headOffice = [this](const QString& name) {
        auto hq = std::make_unique<TDataForm2>(name);
        const test::ServerInfo s = test::TestServer();
        EXPECT_TRUE(hq->Connection.Open(server->Host(), test::TestDatabaseName(), s.user, s.password));
        hq->Settings = std::make_unique<SettingsFile>(tmp.filePath(u"hq.ini"_s));
        hq->ProgramDir = tmp.path();
        hq->LoggedInUserNr = data->LoggedInUserNr;
        hq->LoggedInRights = 5;
        hq->LoggedInUser = u"anna"_s;
        return hq;
    };
    AtHq(u"insert into user_db (Nr, UserName, Rights) values (%1, 'anna', 5)"_s.arg(data->LoggedInUserNr));
    AtHq(u"insert into stock_db (Nr, LMStockNo, Description, Qty, CostPrice, SalesPrice, BranchNo) "
         "values (7, '', 'Tap A', 50, 1, 2, null), (8, null, 'Tap B', 50, 1, 3, null), "
         "(9, 'TAP3', 'Tap 3', 50, 1, 4, null)"_s);
    // The branch's own items without a code, one of them numbered 7 as head
    // office's Tap A is.
    test::ExecOnTestDb(u"insert into stock_db (Nr, LMStockNo, Description, Qty, BranchNo) values "
                       "(7, '', 'Branch tap', 1, null), (40, null, 'Own no code', 2, null)"_s);
    AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, `Date`, Closed) values (1, 3, 20261213, 'False')"_s);
    AtHq(u"insert into stocktrnsferitem_db (Nr, LinkID, StockNo, LMStockNo, Qty) values "
         "(1, 1, 7, '', 2), (2, 1, 8, null, 3), (3, 1, 7, '', 1), (4, 1, 9, 'TAP3', 5)"_s);
    auto hqRows = [] {
        return HqRows(u"select concat(ifnull(LMStockNo, '-'), '|', BranchMainStockNo, '|', Qty) "
                      "from stock_db where BranchNo = 3 order by BranchMainStockNo, Nr"_s);
    };
    auto branchItems = [this] {
        return rowsOf(data->Connection,
                      u"select Description, Qty, ifnull(BranchMainStockNo, '-') from stock_db "
                      "where BranchNo is null order by Description"_s);
    };
    auto hq = headOffice(u"headoffice"_s);
    // A second workstation at head office shows the transfer open.
    auto stale = headOffice(u"stale"_s);
    stale->StockTrnsferTable.Open();
    stale->StocktrnsferItemTable.Open();
    ASSERT_EQ(stale->StocktrnsferItemTable.RecordCount(), 4);

    // Closed: one branch row for each item without a code.
    ASSERT_TRUE(CloseTransfer(*hq, prompts, 1));
    const QStringList booked{u"|7|3.00"_s, u"|8|3.00"_s, u"TAP3|9|5.00"_s};
    EXPECT_EQ(hqRows(), booked);
    // Its lines take no change now, from the stale window either.
    Dataset& lines = stale->StocktrnsferItemTable;
    lines.First();
    lines.Edit();
    lines.SetValue(u"Qty"_s, 99);
    EXPECT_THROW(lines.Post(), StoreRefused);
    EXPECT_EQ(HqRows(u"select Qty from stocktrnsferitem_db where Nr = 1"_s), QStringList{u"2"_s});

    // Collected: each item without a code made once, from its own
    // head-office item; the branch's own items untouched.
    ASSERT_TRUE(collect(prompts));
    const QStringList collected{u"Branch tap|1.00|-"_s, u"Own no code|2.00|-"_s,
                                u"Tap 3|5.00|-"_s, u"Tap A|3.00|7"_s, u"Tap B|3.00|8"_s};
    EXPECT_EQ(branchItems(), collected);

    // Opened again at head office and closed again: booked once at both ends.
    prompts.ExpectYesNo(u"Mark all Branch stock transfers as not transfered! (NOT REVERSABLE)"_s, true);
    RepairRuns(*hq, prompts, progress).Run(Command::ListsMarkTransfersNotTransfered);
    EXPECT_EQ(hqRows(), (QStringList{u"|7|0.00"_s, u"|8|0.00"_s, u"TAP3|9|0.00"_s}));
    ASSERT_TRUE(CloseTransfer(*hq, prompts, 1));
    EXPECT_EQ(hqRows(), booked);
    ASSERT_TRUE(collect(prompts));
    EXPECT_EQ(branchItems(), collected);
    EXPECT_EQ(HqRows(u"select count(*) from stocktrnsferitem_db where Transfered is null"_s),
              QStringList{u"0"_s});

    // A later transfer of Tap A finds the same rows at both ends.
    AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, `Date`, Closed) values (2, 3, 20261213, 'False')"_s);
    AtHq(u"insert into stocktrnsferitem_db (Nr, LinkID, StockNo, LMStockNo, Qty) values (5, 2, 7, null, 4)"_s);
    ASSERT_TRUE(CloseTransfer(*hq, prompts, 2));
    ASSERT_TRUE(collect(prompts));
    EXPECT_EQ(hqRows(), (QStringList{u"|7|7.00"_s, u"|8|3.00"_s, u"TAP3|9|5.00"_s}));
    EXPECT_TRUE(branchItems().contains(u"Tap A|7.00|7"_s)) << branchItems().join(u'\n').toStdString();
    prompts.VerifyAllAnswered();
}

TEST_F(TransfersTest, StockFromHqCutAnywhereThenRunAgainGivesOneCleanRun) {
    QStringList items, lines;
    for (int i = 1; i <= 12; ++i)
        items.append(u"(%1, 'C%1', 'Item %1', 100, %1.5, %1, 0, 1, null)"_s.arg(i));
    AtHq(u"insert into stock_db (Nr, LMStockNo, Description, Qty, CostPrice, SalesPrice, "
         u"SalesPrice2, AlertQty, "
         "BranchNo) values "_s +
         items.join(u','));
    AtHq(u"insert into stocktrnsfer_db (Nr, Branch_no, `Date`, Closed) values (1, 3, 20261213, "
         u"'True'), (2, 3, "
         "20261213, 'True')"_s);
    for (int i = 1; i <= 12; ++i)
        lines.append(u"(%1, %2, 'C%1', %1)"_s.arg(i).arg(1 + i % 2));
    AtHq(u"insert into stocktrnsferitem_db (StockNo, LinkID, LMStockNo, Qty) values "_s +
         lines.join(u','));
    auto reset = [this] {
        test::ExecOnTestDb(u"delete from stock_db"_s);
        test::ExecOnTestDb(u"delete from stocktrnsferitem_db"_s);
        AtHq(u"update stocktrnsferitem_db set Transfered = null"_s);
        AtHq(u"update stocktrnsfer_db set Sync = null"_s);
    };
    auto state = [this] {
        return branchStock() +
               HqRows(u"select Nr, Transfered is not null from stocktrnsferitem_db order by Nr"_s) +
               HqRows(u"select Nr, Sync is not null from stocktrnsfer_db order by Nr"_s);
    };
    QStringList clean;
    auto run = [this](test::KeepingPrompts& said) { return collect(said); };
    CutAndRunAgain(40, reset, run, state, &clean);
    // Cut in every answer in turn: a transfer read short is never stamped
    // collected.
    CutAtEveryAnswerPacket(reset, run, state);
}

TEST_F(TransfersTest, OrdersComeAsGoodsReceivedNotesAndGoBackAsPurchaseInvoices) {
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, false);
    AtHq(
        u"insert into stock_db (Nr, LMStockNo, Description, CostPrice, SalesPrice, BranchNo) "
        u"values (1, 'PEN1', 'Pen', "
        "2, 5.7, null), (2, 'NEW1', 'New \"thing\"', 3, 8, null), (3, 'INK1', 'Ink', 4, 9, null)"_s);
    AtHq(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, GLDebNo, TestField, ClientName, "
         u"InvDate) values "
         "(50, 7, 3, 'OrdrC', 'S001', '2026/12/13 09:00:00', 'Paper Co', 20261213), (51, 8, 3, "
         "'OrdrC', '', "
         "'2026/12/13 09:05:00', 'No creditor', 20261213)"_s);
    AtHq(u"insert into invoiceitem_db (Nr, LinkId, Description, LMStockNo, StockNo, Qty, "
         u"CostPrice, Price) values "
         "(1, 50, 'Pen', 'PEN1', 1, 10, 2, 5.7), (2, 50, 'Free text', '', 0, 1, 0, 0), (3, 50, "
         "'New thing', 'NEW1', 2, "
         "4, 3, 8), (4, 50, 'Ink black', 'INK1', 3, 2, 4, 9), (5, 50, 'Ink blue', 'INK1', 3, 3, 4, "
         "9), (6, 50, 'Ghost', "
         "'GHOST', 9, 1, 1, 1)"_s);
    // The branch has the pen twice.
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, Qty, BranchNo) values "
                       u"('PEN1', 'Pen', 3, null), "
                       "('PEN1', 'Pen', 4, null), ('INK1', 'Ink', 0, null)"_s);
    auto send = [this] {
        return RunAction(prompts, [&] {
            SendToHq run(*data, prompts, progress);
            TDataForm hq;
            ASSERT_TRUE(OpenHqConnection(hq, *data, prompts, u"no head office"_s));
            run.Invoices(hq);
            run.Orders(hq);
        });
    };
    auto note = [this] {
        return rowsOf(
            data->Connection,
            u"select d.InvNo, d.InvClose, d.GLDebNo, i.Description, i.Qty, "
            "ifnull(s.LMStockNo, concat('StockNo ', i.StockNo)), ifnull(s.Qty, '-') from "
            "invoice_db d join invoiceitem_db i on i.LinkId = d.Nr left join stock_db s on "
            "s.Nr = i.StockNo where d.InvClose like 'GRN%' order by i.Nr"_s);
    };
    ASSERT_TRUE(send());
    // One order fetched (not the one without a creditor); the pen's two
    // rows made one of 7; the new thing made with 0; free text and a code
    // neither side has without a stock number.
    const QStringList fetched{
        u"7|GRNO|S001|Pen|10.00|PEN1|7.00"_s,      u"7|GRNO|S001|Free text|1.00|StockNo 0|-"_s,
        u"7|GRNO|S001|New thing|4.00|NEW1|0.00"_s, u"7|GRNO|S001|Ink black|2.00|INK1|0.00"_s,
        u"7|GRNO|S001|Ink blue|3.00|INK1|0.00"_s,  u"7|GRNO|S001|Ghost|1.00|StockNo 0|-"_s};
    EXPECT_EQ(note(), fetched);
    EXPECT_EQ(HqRows(u"select Nr, SyncHQ is not null from invoice_db order by Nr"_s),
              (QStringList{u"50|1"_s, u"51|0"_s}));
    // Fetched again (its mark lost): the open note replaced, not doubled.
    AtHq(u"update invoice_db set SyncHQ = null where Nr = 50"_s);
    ASSERT_TRUE(send());
    EXPECT_EQ(note(), fetched);

    // Received: 0 pens, 4 new things, 1 and 3 ink, the note closed.
    test::ExecOnTestDb(
        u"update invoiceitem_db set Price2 = case Description when 'Pen' then 0 when 'New thing' "
        u"then 4 "
        "when 'Ink black' then 1 when 'Ink blue' then 3 else 1 end, CostPrice = 2.5"_s);
    test::ExecOnTestDb(u"update invoice_db set InvClose = 'GRNC' where InvClose = 'GRNO'"_s);
    // A second fetch now leaves the received note alone.
    AtHq(u"update invoice_db set SyncHQ = null where Nr = 50"_s);
    ASSERT_TRUE(send());
    EXPECT_EQ(note().size(), fetched.size());
    // Delivered: an open purchase invoice of the note's lines, the order's
    // lines set to what was received (the two ink lines told apart by
    // their descriptions).
    auto delivered = [] {
        return HqRows(u"select d.InvClose, d.InvBy, d.InvNo, count(i.Nr) from invoice_db d left "
                      u"join invoiceitem_db i "
                      "on i.LinkId = d.Nr where d.InvClose = 'PurcO' group by d.Nr"_s) +
               HqRows(
                   u"select Description, Qty, CostPrice from invoiceitem_db where LinkId = 50 order by Nr"_s) +
               // The purchase invoice's lines as its close takes them: what
               // was received, no branch stock number.
               HqRows(u"select i.Qty, i.StockNo from invoiceitem_db i join invoice_db d on d.Nr = "
                      u"i.LinkId where "
                      "d.InvClose = 'PurcO' order by i.Nr"_s);
    };
    const QStringList expected{u"PurcO|anna|7|6"_s,
                               u"Pen|0|2.5"_s,
                               u"Free text|1|2.5"_s,
                               u"New thing|4|2.5"_s,
                               u"Ink black|1|2.5"_s,
                               u"Ink blue|3|2.5"_s,
                               u"Ghost|1|2.5"_s,
                               u"0|0"_s,
                               u"1|0"_s,
                               u"4|0"_s,
                               u"1|0"_s,
                               u"3|0"_s,
                               u"1|0"_s};
    EXPECT_EQ(delivered(), expected);
    // Delivered twice (its mark lost): the open purchase invoice replaced.
    test::ExecOnTestDb(u"update invoice_db set SyncHQ = null"_s);
    AtHq(u"update invoice_db set SyncHQ = 20261213 where Nr = 50"_s);
    ASSERT_TRUE(send());
    EXPECT_EQ(delivered(), expected);
    prompts.VerifyAllAnswered();
}

TEST_F(TransfersTest, TheRequisitionChainCutAnywhereThenRunAgainGivesOneCleanRun) {
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, false);
    // Two orders to fetch, and a received note of a third to deliver.
    auto reset = [this] {
        for (const char* table : {"invoiceitem_db", "invoice_db", "stock_db"}) {
            AtHq(u"delete from "_s + QString::fromLatin1(table));
            test::ExecOnTestDb(u"delete from "_s + QString::fromLatin1(table));
        }
        AtHq(u"insert into stock_db (Nr, LMStockNo, Description, CostPrice, BranchNo) values (1, "
             u"'PEN1', 'Pen', 2, "
             "null), (2, 'INK1', 'Ink', 4, null)"_s);
        AtHq(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, GLDebNo, TestField, "
             u"ClientName) values (50, 7, 3, "
             "'OrdrC', 'S1', 'a', 'One'), (51, 8, 3, 'OrdrC', 'S1', 'b', 'Two'), (52, 9, 3, "
             "'OrdrC', 'S1', 'c', "
             "'Three')"_s);
        AtHq(u"insert into invoiceitem_db (LinkId, Description, LMStockNo, StockNo, Qty, "
             u"CostPrice) values (50, 'Pen', "
             "'PEN1', 1, 10, 2), (50, 'Ink', 'INK1', 2, 5, 4), (51, 'Ink', 'INK1', 2, 3, 4), (52, "
             "'Pen', 'PEN1', 1, 6, "
             "2)"_s);
        AtHq(u"update invoice_db set SyncHQ = 20261201 where Nr = 52"_s);
        test::ExecOnTestDb(u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, TestField, "
                           u"ShiftSet) values (90, 9, "
                           "3, 'GRNC', 'c', '')"_s);
        test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Description, LMStockNo, Qty, "
                           u"Price2, CostPrice) values "
                           "(90, 'Pen', 'PEN1', 6, 5, 2.5)"_s);
    };
    auto phases = [this](test::KeepingPrompts& said) {
        return RunAction(said, [&] {
            SendToHq run(*data, said, progress);
            TDataForm hq;
            if (!OpenHqConnection(hq, *data, said, u"no head office"_s)) return;
            run.Invoices(hq);
            run.Orders(hq);
        });
    };
    auto state = [this] {
        return rowsOf(
                   data->Connection,
                   u"select d.InvNo, d.InvClose, d.TestField, i.Description, i.Qty, "
                   "ifnull(s.LMStockNo, '-'), d.SyncHQ is not null from invoice_db d join "
                   "invoiceitem_db i on i.LinkId = d.Nr left join stock_db s on s.Nr = i.StockNo "
                   "order by d.InvNo, i.Description"_s) +
               rowsOf(data->Connection,
                      u"select LMStockNo, Qty from stock_db order by LMStockNo"_s) +
               HqRows(u"select d.InvNo, d.InvClose, d.SyncHQ is not null, i.Description, i.Qty, "
                      u"i.CostPrice from "
                      "invoice_db d join invoiceitem_db i on i.LinkId = d.Nr order by d.InvNo, "
                      "d.InvClose, "
                      "i.Description"_s);
    };
    QStringList clean;
    CutAndRunAgain(40, reset, phases, state, &clean);
    EXPECT_TRUE(clean.contains(u"9|PurcO|0|Pen|5|2.5"_s)) << clean.join(u'\n').toStdString();
}

} // namespace
