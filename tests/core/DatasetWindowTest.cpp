// Windowed datasets against the server's own order: whatever the column,
// the direction, the ties and the NULLs, walking, locating and searching a
// window at a time must meet exactly the rows "order by <column>, Nr" gives.
#include "core/Schema.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "support/TestDb.h"

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::DbTest;

namespace {

constexpr int kItems = 1100; // well over the rows a window holds

class DatasetWindowTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Descriptions repeat (ties broken by Nr), differ in case and are
        // sometimes NULL; quantities too. Branch copies never show.
        QStringList rows;
        for (int i = 1; i <= kItems + 60; ++i) {
            const QString description =
                i % 23 == 0 ? u"NULL"_s
                            : SqlQuote((i % 2 ? u"Item "_s : u"item "_s) + QString::number(i % 37));
            const QString qty = i % 31 == 0 ? u"NULL"_s : QString::number(i % 50 - 5);
            const QString branch = i > kItems ? u"2"_s : u"NULL"_s;
            rows.append(u"("_s + description + u", "_s + qty + u", "_s + branch + u")"_s);
        }
        Statement(data->Connection, u"insert into stock_db (Description, Qty, BranchNo) values "_s +
                                        rows.join(u", "_s))
            .Execute();
    }

    // The server's order of the own stock.
    std::vector<qlonglong> expected(const QString& order) {
        std::vector<qlonglong> nrs;
        for (const Row& row : Statement(data->Connection, u"select Nr from stock_db where BranchNo is "
                                                          "null order by "_s + order)
                                  .Rows())
            nrs.push_back(row.Long(0));
        return nrs;
    }

    Dataset& openWindowed(const QString& column, bool descending) {
        Dataset& s = data->StockTable;
        s.Close();
        s.SetSql(u"select * from stock_db\nwhere BranchNo is null"_s);
        s.SetWindowOrder(column, descending);
        s.Open();
        return s;
    }

    static qlonglong nr(const Dataset& s) { return s.Value(u"Nr"_s).toLongLong(); }
};

TEST_F(DatasetWindowTest, WalkingBothWaysMeetsEveryRowInTheServersOrderHoldingFewRows) {
    struct Case {
        QString column;
        bool descending;
        QString order;
    };
    const Case cases[] = {
        {u"Description"_s, false, u"Description, Nr"_s},
        {u"Description"_s, true, u"Description desc, Nr desc"_s},
        {u"Qty"_s, false, u"Qty, Nr"_s},
        {u"Qty"_s, true, u"Qty desc, Nr desc"_s},
        {u"Nr"_s, true, u"Nr desc"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order.toStdString());
        const std::vector<qlonglong> want = expected(c.order);
        ASSERT_EQ(int(want.size()), kItems);
        Dataset& s = openWindowed(c.column, c.descending);
        std::vector<qlonglong> forward;
        int most = 0;
        for (s.First(); !s.Eof(); s.Next()) {
            forward.push_back(nr(s));
            most = std::max(most, s.RecordCount());
        }
        EXPECT_EQ(forward, want);
        EXPECT_LE(most, 500);
        EXPECT_DOUBLE_EQ(s.Position(), 1.0);

        std::vector<qlonglong> backward;
        for (s.Last(); !s.Bof(); s.Prior()) backward.push_back(nr(s));
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, want);
        EXPECT_DOUBLE_EQ(s.Position(), 0.0);
    }
}

TEST_F(DatasetWindowTest, LocateFindsTheFirstMatchOfAllAndTheNeighboursFollow) {
    const std::vector<qlonglong> want = expected(u"Description desc, Nr desc"_s);
    Dataset& s = openWindowed(u"Description"_s, true);
    auto indexOf = [&want](qlonglong nr) {
        return int(std::find(want.begin(), want.end(), nr) - want.begin());
    };
    // A prefix in any case: descending, "item 2…" starts at the highest "Item 29".
    ASSERT_TRUE(s.Locate(u"Description"_s, u"ITEM 2"_s, {true, true}));
    EXPECT_EQ(s.Text(u"Description"_s).toLower(), u"item 29"_s);
    const int at = indexOf(nr(s));
    for (int i = 1; i <= 3; ++i) {
        s.Next();
        EXPECT_EQ(nr(s), want[at + i]);
    }
    // The first of the tie comes first: nothing before it has the text.
    for (int i = 0; i < at; ++i) {
        const QString d = Statement(data->Connection, u"select Description from stock_db where Nr = ?"_s)
                              .Bind(want[i])
                              .Value<QString>({});
        EXPECT_FALSE(d.startsWith(u"item 2"_s, Qt::CaseInsensitive)) << i;
    }
    // By key, far from the rows held; the row before it follows too.
    ASSERT_TRUE(s.Locate(u"Nr"_s, want[900]));
    EXPECT_EQ(nr(s), want[900]);
    s.Prior();
    EXPECT_EQ(nr(s), want[899]);
    // Case matters when asked: no description starts with "ITEM".
    EXPECT_FALSE(s.Locate(u"Description"_s, u"ITEM"_s, {false, true}));
    EXPECT_FALSE(s.Locate(u"Description"_s, u"no such item"_s, {true, true}));
    // Wildcards are typed text, not patterns.
    EXPECT_FALSE(s.Locate(u"Description"_s, u"item_"_s, {true, true}));
}

TEST_F(DatasetWindowTest, ForwardSearchGoesOnFromTheCurrentRecordToTheLastMatch) {
    // "7" stands in items 7, 17, 27 and 37: groups far apart in the order.
    std::vector<qlonglong> matches;
    for (const Row& row :
         Statement(data->Connection, u"select Nr from stock_db where BranchNo is null and "
                                     "Description like '%7%' order by Description, Nr"_s)
             .Rows())
        matches.push_back(row.Long(0));
    ASSERT_GT(matches.size(), 10u);
    Dataset& s = openWindowed(u"Description"_s, false);
    std::vector<qlonglong> found;
    while (s.FindForward(u"Description"_s, u"7"_s)) {
        found.push_back(nr(s));
        const qlonglong before = nr(s);
        s.Next();
        if (nr(s) == before) break; // the last record
    }
    EXPECT_EQ(found, matches);
    EXPECT_FALSE(s.FindForward(u"Description"_s, u"50%"_s));
}

TEST_F(DatasetWindowTest, APlaceAmongAllAndEditingFarFromTheStart) {
    const std::vector<qlonglong> want = expected(u"Qty, Nr"_s);
    Dataset& s = openWindowed(u"Qty"_s, false);
    s.MoveToPosition(0.5);
    // The rows are counted for a place among all: the very middle.
    const auto at = std::find(want.begin(), want.end(), nr(s)) - want.begin();
    EXPECT_EQ(at, std::llround(0.5 * (kItems - 1)));
    EXPECT_DOUBLE_EQ(s.Position(), double(at) / (kItems - 1));
    s.Next();
    EXPECT_EQ(nr(s), want[at + 1]);

    // A record far from the start is edited, stored and re-read in place.
    s.Edit();
    s.SetValue(u"Description"_s, u"Far pen"_s);
    s.Post();
    const qlonglong edited = nr(s);
    EXPECT_EQ(Statement(data->Connection, u"select Description from stock_db where Nr = ?"_s)
                  .Bind(edited)
                  .Value<QString>({}),
              u"Far pen"_s);
    s.Refresh();
    EXPECT_EQ(nr(s), edited);
    EXPECT_EQ(s.Text(u"Description"_s), u"Far pen"_s);
    s.Delete();
    EXPECT_EQ(nr(s), want[at + 2]);
}

TEST_F(DatasetWindowTest, AnOlderDatabaseIsBroughtUpToDateOnceAndAgainWhenCutShort) {
    auto indexes = [this] {
        return Statement(data->Connection,
                         u"select count(distinct INDEX_NAME) from information_schema.STATISTICS "
                         "where TABLE_SCHEMA = database() and TABLE_NAME = 'stock_db' and "
                         "INDEX_NAME like 'stock\\_by\\_%'"_s)
            .Value<int>(0);
    };
    ASSERT_EQ(SchemaVersion(data->Connection), LatestSchemaVersion());
    EXPECT_EQ(UpgradeSchema(data->Connection), 0);
    EXPECT_EQ(indexes(), 14);
    // As a version 1 database, with one index made already before a cut.
    Statement(data->Connection, u"drop table schema_version"_s).Execute();
    Statement(data->Connection, u"alter table stock_db drop index stock_by_qty, drop index stock_by_barcode"_s)
        .Execute();
    ASSERT_EQ(SchemaVersion(data->Connection), 1);
    EXPECT_EQ(UpgradeSchema(data->Connection), LatestSchemaVersion() - 1);
    EXPECT_EQ(indexes(), 14);
    EXPECT_EQ(SchemaVersion(data->Connection), LatestSchemaVersion());
}

} // namespace
