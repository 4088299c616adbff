// Stock from the books: each stock record becomes or updates head office's
// item of its code (prices with the 14 %, the model number from the last
// brackets, quantities to the cent), only what differs is written, a
// code's duplicates become one item that the open documents' lines follow,
// branch rows stay as they are, and a run stopped by an error keeps the
// thousands it committed.
#include "accounting/StockFromBooks.h"

#include "accounting/Books.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "support/TestDb.h"

#include <QDate>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

struct NoProgress : Progress {
    void SetCaption(const QString& c) override { caption = c; }
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void SetText(const QString& t) override { text = t; }
    void Show() override {}
    void Hide() override {}
    QString caption, text;
};

class StockFromBooksTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir = tmp.filePath(u"books"_s);
        Books::Create(dir);
        data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
        today = DateToInt(QDate::currentDate());
    }
    // code, description, extra, barcode, cost, price1, price2, reorder, on hand
    void record(const QString& code, const QString& description, double cost, double price,
                double qty, const QString& barcode = {}, double reorder = 1) {
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, SExtraDesc, "
                   u"SBarCodeNumber, FUnitCost, "
                   "FSellingPrice1, FSellingPrice2, FReorderQty, FQtyOnHand) values ((select "
                   "ifnull(max(WStockID), 0) "
                   "+ 1 from Stock.DB), ?, ?, 'extra', ?, ?, ?, 0, ?, ?)"_s,
                   {code, description, barcode, cost, price, reorder, qty});
    }
    StockSyncCounts run() {
        prompts.ExpectMessage(u"Finished with Sync"_s);
        return StockFromBooks(*data, prompts, progress);
    }
    // Every item of the code: "BranchNo Description ModelNo Cost Price Qty Start DateChanged".
    QString items(const QString& code) {
        QStringList out;
        for (const Row& r :
             Statement(
                 data->Connection,
                 u"select ifnull(BranchNo, '-'), Description, ModelNo, CostPrice, SalesPrice, "
                 "Qty, StartingQty, DateChanged = ?, NonStockItem, Changed from stock_db where "
                 "LMStockNo = ? order by Nr"_s)
                 .Bind(today)
                 .Bind(code)
                 .Rows()) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i)
                f.append(i >= 3 && i <= 6 ? QString::number(r.Number(i), 'f', 2) : r.Text(i));
            out.append(f.join(u' '));
        }
        return out.join(u" | "_s);
    }
    QString dir;
    int today = 0;
    NoProgress progress;
};

TEST_F(StockFromBooksTest, ModelNumbersFromTheLastBrackets) {
    struct Case {
        QString description;
        std::optional<QString> model;
    };
    const Case cases[] = {{u"Kettle (KT-200)"_s, u"KT-200"_s},
                          {u"Pot (big) (P-7)"_s, u"P-7"_s},
                          {u"Odd ) order ("_s, u""_s},
                          {u"Plain"_s, std::nullopt},
                          {u"Only (open"_s, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ModelNoOf(c.description), c.model) << c.description.toStdString();
}

TEST_F(StockFromBooksTest, NewItemsChangedItemsAndASecondRunThatWritesNothing) {
    record(u"KT1"_s, u"Kettle (KT-200)"_s, 50, 100, 3.456);
    record(u"SAME"_s, u"Same item"_s, 10, 20, 4);
    record(u"START"_s, u"Start differs"_s, 10, 20, 4);
    record(u"PRICE"_s, u"Price differs"_s, 10, 20, 4);
    test::ExecOnTestDb(
        u"insert into stock_db (LMStockNo, Description, ExtraDescr, Barcode, ModelNo, CostPrice, "
        u"SalesPrice, "
        "SalesPrice2, AlertQty, Qty, StartingQty, DateChanged, BranchNo) values "
        "('SAME', 'Same item', 'extra', '', 'M', 11.40, 22.80, 0, 1, 4, 4, 20200101, null), "
        "('START', 'Start differs', 'extra', '', 'M', 11.40, 22.80, 0, 1, 4, 9, 20200101, null), "
        "('PRICE', 'Price differs', 'extra', '', 'M', 11.40, 22.79, 0, 1, 4, 4, 20200101, null), "
        "('PRICE', 'A branch item', 'extra', '', 'M', 1, 1, 0, 1, 1, 1, 20200101, 3)"_s);
    const StockSyncCounts counts = run();
    EXPECT_EQ(progress.caption, u"Syncing LM Stock"_s);
    EXPECT_EQ(progress.text, u"4 / 4"_s);
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.changed, 2);
    // 50.00 and 100.00 in the books: 57.00 and 114.00 with the tax; the
    // quantity to the cent; the whole description kept.
    EXPECT_EQ(items(u"KT1"_s), u"- Kettle (KT-200) KT-200 57.00 114.00 3.46 3.46 1 False N"_s);
    EXPECT_EQ(items(u"SAME"_s), u"- Same item M 11.40 22.80 4.00 4.00 0 False "_s);
    EXPECT_EQ(items(u"START"_s), u"- Start differs M 11.40 22.80 4.00 4.00 1 False "_s);
    EXPECT_EQ(
        items(u"PRICE"_s),
        u"- Price differs M 11.40 22.80 4.00 4.00 1 False  | 3 A branch item M 1.00 1.00 1.00 1.00 0 False "_s);

    // Nothing differs now: the second run writes nothing, dates included.
    test::ExecOnTestDb(u"update stock_db set DateChanged = 20200101"_s);
    const StockSyncCounts again = run();
    EXPECT_EQ(again.created + again.changed + again.replaced, 0);
    EXPECT_EQ(Statement(data->Connection,
                        u"select count(*) from stock_db where DateChanged <> 20200101"_s)
                  .Value<int>(),
              0);
}

TEST_F(StockFromBooksTest, CodesAsTheServerComparesThemRecordOrderAndRecordsNoItemHolds) {
    // The item's code written with an accent and in other letters: the same
    // item to the server, so it is brought up to date, not doubled.
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, CostPrice, SalesPrice, Qty, "
                       "NonStockItem, Changed, BranchNo) values ('cafe1 ', 'Cafe', 1, 1, 1, 'False', "
                       "'N', null)"_s);
    record(u"CAFÉ1"_s, u"Café"_s, 10, 3.75, 2);
    // A code with a quote, a backslash and a tab goes to the server as itself.
    record(u"Q\"1\\\tX"_s, u"Odd"_s, 1, 1, 1);
    // Numbered out of the file's order: the later number is applied last.
    {
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, FUnitCost, "
                   "FSellingPrice1, FQtyOnHand) values (90, 'TWICE', 'Second', 1, 1, 1), "
                   "(80, 'TWICE', 'First', 1, 1, 1), (85, 'HUGE', 'Too many', 1, 1, 1e12)"_s);
    }
    prompts.ExpectMessage(u"Stock code HUGE (record 85): its quantity on hand 1000000000000.00 is "
                          "beyond what an item holds; skipped."_s);
    const StockSyncCounts counts = run();
    EXPECT_EQ(counts.read, 5);
    // 3.75 with the 14 % is 4.275: 4.28.
    EXPECT_EQ(items(u"CAFE1"_s), u"- Café  11.40 4.28 2.00 2.00 1 False N"_s);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from stock_db"_s).Value<int>(), 3);
    EXPECT_EQ(items(u"Q\"1\\\tX"_s), u"- Odd  1.14 1.14 1.00 1.00 1 False N"_s);
    EXPECT_EQ(items(u"TWICE"_s), u"- Second  1.14 1.14 1.00 1.00 1 False N"_s);
    EXPECT_EQ(items(u"HUGE"_s), QString());
}

TEST_F(StockFromBooksTest, ADamagedFileIsReadToItsEndAndItsBadRecordsCounted) {
    // Record numbers kept as text, more than a thousand of them, and forty
    // quantities no item holds: every record is read once, the run ends,
    // the first thirty bad ones are named and the rest counted.
    {
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Exec(u"begin"_s);
        for (int i = 0; i < 1001; ++i)
            books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, FUnitCost, FSellingPrice1, "
                       "FQtyOnHand) values ('x', ?, 'Text numbered', 1, 1, 1)"_s,
                       {u"T%1"_s.arg(i)});
        for (int i = 0; i < 40; ++i)
            books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, FUnitCost, FSellingPrice1, "
                       "FQtyOnHand) values (?, ?, 'Huge', 1, 1, 1e12)"_s,
                       {i, u"H%1"_s.arg(i)});
        books.Exec(u"commit"_s);
    }
    prompts.ExpectMessageStartingWith(u"Stock code H0 (record 0)"_s);
    const StockSyncCounts counts = run();
    ASSERT_GE(prompts.shown.size(), 2);
    const QString said = prompts.shown[prompts.shown.size() - 2];
    EXPECT_EQ(counts.read, 1041);
    EXPECT_EQ(counts.created, 1001);
    EXPECT_EQ(said.count(u'\n'), 30) << said.toStdString();
    EXPECT_TRUE(said.endsWith(u"… and 10 more."_s)) << said.toStdString();
}

TEST_F(StockFromBooksTest, AnotherItemWithTheCodeIsReplacedAndOpenLinesFollow) {
    record(u"DUP"_s, u"Doubled"_s, 10, 20, 5);
    test::ExecOnTestDb(u"insert into stock_db (Nr, LMStockNo, Description, BranchNo) values (10, "
                       u"'DUP', 'one', null), "
                       "(11, 'dup', 'two', null), (12, 'DUP', 'branch', 4)"_s);
    test::ExecOnTestDb(
        u"insert into invoice_db (Nr, InvClose) values (1, 'Open'), (2, 'Close'), (3, 'PurcO'), "
        "(4, 'LaybO')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (Nr, LinkId, StockNo) values (1, 1, 10), (2, "
                       u"2, 11), (3, 3, 11), "
                       "(4, 4, 10), (5, 1, 12)"_s);
    const StockSyncCounts counts = run();
    EXPECT_EQ(counts.replaced, 2);
    EXPECT_EQ(
        items(u"DUP"_s),
        u"4 branch  0.00 0.00 0.00 0.00 0 False  | - Doubled  11.40 22.80 5.00 5.00 1 False N"_s);
    const int made =
        Statement(data->Connection,
                  u"select Nr from stock_db where LMStockNo = 'DUP' and BranchNo is null"_s)
            .Value<int>();
    // Lines of open sales, purchases and lay-buys follow the new item; a
    // closed sale keeps its history; a branch item's line is not touched.
    QStringList lines;
    for (const Row& r :
         Statement(data->Connection, u"select StockNo from invoiceitem_db order by Nr"_s).Rows())
        lines.append(r.Int(0) == made ? u"new"_s : r.Text(0));
    EXPECT_EQ(lines.join(u' '), u"new 11 new new 12"_s);
    // A second run finds one item.
    EXPECT_EQ(run().replaced, 0);
}

TEST_F(StockFromBooksTest, AnErrorKeepsTheThousandsCommittedAndTheRerunFinishes) {
    {
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Begin();
        for (int i = 1; i <= 1500; ++i)
            books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, FSellingPrice1, "
                       u"FQtyOnHand) values "
                       "(?, ?, 'Item', 10, 1)"_s,
                       {i, u"S%1"_s.arg(i)});
        books.Commit();
    }
    test::ExecOnTestDb(
        u"create trigger refuse_one before insert on stock_db for each row if new.LMStockNo = "
        "'S1200' then signal sqlstate '45000' set message_text = 'refused by test'; end if"_s);
    prompts.ExpectMessageStartingWith(
        u"Stock Sync didn't finish, with an error, Please Try Again or contact "
        "support!"_s);
    RunAction(prompts, [&] { StockFromBooks(*data, prompts, progress); });
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from stock_db"_s).Value<int>(), 1000);
    test::ExecOnTestDb(u"drop trigger refuse_one"_s);
    test::ExecOnTestDb(u"update stock_db set DateChanged = 20200101"_s);
    const StockSyncCounts counts = run();
    EXPECT_EQ(counts.created, 500);
    EXPECT_EQ(counts.changed, 0);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from stock_db"_s).Value<int>(), 1500);
    prompts.VerifyAllAnswered();
}

} // namespace
