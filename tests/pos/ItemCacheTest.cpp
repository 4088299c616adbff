// The till's cache of items follows the server: a first fill in pages,
// then only the items changed or added since; it finds items as the till's
// scan does, and a cache that cannot be read is made anew.

#include "core/Helpers.h"
#include "pos/ItemCache.h"
#include "pos/PosFixture.h"

#include <QDate>
#include <sqlite3.h>
#include <QFile>
#include <QThread>
#include <functional>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class ItemCacheTest : public test::PosFixture {
protected:
    QString path() const { return tmp.path() + u"/items.db"_s; }
    // Follows until nothing more waits; the steps taken.
    int followAll(ItemCache& cache, int page) {
        int steps = 1;
        while (cache.Follow(data->Connection, page)) ++steps;
        return steps;
    }
    QString today() const { return QString::number(DateToInt(QDate::currentDate())); }
};

TEST_F(ItemCacheTest, TheFirstFillTakesTheOwnStockInPagesAndFindsAsTheScanDoes) {
    for (int i = 1; i <= 23; ++i)
        addStock({u"Item %1"_s.arg(i), u"B%1"_s.arg(i), 10 + i / 100.0, 4.5, double(i)});
    addStock({u"Second with B7"_s, u"b7"_s, 99});
    const int fitting = addStock({u"Fitting"_s, u"FIT"_s, 30, 0, 0, 0, true, u"LM-9"_s});
    exec(u"insert into stock_db (Description, Barcode, BranchNo) values ('Branch item', 'BR1', 4)"_s);

    ItemCache cache(path());
    EXPECT_FALSE(cache.Filled());
    EXPECT_EQ(followAll(cache, 10), 3);
    EXPECT_TRUE(cache.Filled());
    EXPECT_EQ(cache.Count(), 25); // a branch's item is no item of this till

    const std::optional<CachedItem> b7 = cache.Find(u"Barcode"_s, u"b7"_s);
    ASSERT_TRUE(b7);
    EXPECT_EQ(b7->description, u"Item 7"_s); // the first by Nr, in any case
    EXPECT_EQ(b7->salesPrice, 1007);
    EXPECT_EQ(b7->costPrice, 450);
    EXPECT_EQ(b7->qty, 700);
    EXPECT_FALSE(cache.Find(u"Barcode"_s, u"BR1"_s));
    EXPECT_FALSE(cache.Find(u"Barcode"_s, u"B7 "_s));
    const std::optional<CachedItem> fit = cache.Find(u"LMStockNo"_s, u"lm-9"_s);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->nr, fitting);
    EXPECT_TRUE(fit->nonStock);

    // An offline sale lowers what the till last saw; not of a non-stock item.
    cache.TakeOff(b7->nr, 250);
    cache.TakeOff(fitting, 100);
    EXPECT_EQ(cache.ByNr(b7->nr)->qty, 450);
    EXPECT_EQ(cache.ByNr(fitting)->qty, 0);
}

// The offline stock search: descriptions starting with the typed text, in
// any case, in order; wildcards and characters beyond the basic plane are
// taken as they are.
TEST_F(ItemCacheTest, TheSearchFindsDescriptionsByTheirStartInAnyCase) {
    for (const QString& d : {u"milk 1l"_s, u"Milk 2l"_s, u"MILKSHAKE"_s, u"Mi\U0001F95B jug"_s, u"Bread"_s,
                             u"Mi%x"_s, u"Semi milk"_s})
        addStock({d, d.left(5)});
    ItemCache cache(path());
    followAll(cache, 100);
    auto found = [&](const QString& start, int limit = 50) {
        QStringList names;
        for (const CachedItem& i : cache.Search(start, limit)) names << i.description;
        return names.join(u'|');
    };
    EXPECT_EQ(found(u"mil"_s), u"milk 1l|Milk 2l|MILKSHAKE"_s);
    EXPECT_EQ(found(u"MI"_s, 2), u"Mi%x|milk 1l"_s);
    EXPECT_EQ(found(u"Mi\U0001F95B"_s), u"Mi\U0001F95B jug"_s);
    EXPECT_EQ(found(u"Mi%"_s), u"Mi%x"_s);
    EXPECT_EQ(found(u"%"_s), QString());
    EXPECT_EQ(found(QString()).count(u'|'), 6); // nothing typed: all, in order

    // The search is a range of the description's index, ordered by it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* plan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "explain query plan select Nr from item where Description >= 'a' collate nocase "
                                     "and Description < 'b' collate nocase order by Description collate nocase, Nr limit 50",
                                 -1, &plan, nullptr),
              SQLITE_OK);
    QString steps;
    while (sqlite3_step(plan) == SQLITE_ROW) steps += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))) + u';';
    sqlite3_finalize(plan);
    sqlite3_close(db);
    EXPECT_TRUE(steps.contains(u"INDEX item_description (Description>? AND Description<?)"_s)) << steps.toStdString();
    EXPECT_FALSE(steps.contains(u"TEMP B-TREE"_s)) << steps.toStdString();
}

TEST_F(ItemCacheTest, ARefreshTakesOnlyWhatChangedOrWasAddedSince) {
    for (int i = 1; i <= 30; ++i) addStock({u"Item %1"_s.arg(i), u"B%1"_s.arg(i), 10});
    exec(u"update stock_db set DateChanged = 20200101"_s);
    ItemCache cache(path());
    followAll(cache, 100);
    // Changed today (prices typed in the stock window), changed long ago
    // behind the cache's back (not seen: not changed since), and added.
    exec(u"update stock_db set SalesPrice = 12.50, DateChanged = "_s + today() + u" where Nr in (3, 17, 29)"_s);
    exec(u"update stock_db set SalesPrice = 99, DateChanged = 20200101 where Nr = 5"_s);
    addStock({u"New"_s, u"NEW1"_s, 7.25});
    addStock({u"Newer"_s, u"NEW2"_s, 8});

    // Pages of two: the added items, then today's changes in (DateChanged, Nr) order.
    EXPECT_EQ(followAll(cache, 2), 3);
    EXPECT_EQ(cache.Count(), 32);
    for (const int nr : {3, 17, 29}) EXPECT_EQ(cache.ByNr(nr)->salesPrice, 1250) << nr;
    EXPECT_EQ(cache.ByNr(5)->salesPrice, 1000);
    EXPECT_EQ(cache.Find(u"Barcode"_s, u"NEW1"_s)->salesPrice, 725);

    // Today's changes go on being seen: the next round starts at today.
    exec(u"update stock_db set Description = 'Renamed', DateChanged = "_s + today() + u" where Nr = 4"_s);
    followAll(cache, 100);
    EXPECT_EQ(cache.ByNr(4)->description, u"Renamed"_s);
}

TEST_F(ItemCacheTest, TheFollowerFillsOnAThreadOfItsOwnAndTakesWhatChangesAfter) {
    for (int i = 1; i <= 30; ++i) addStock({u"Item %1"_s.arg(i), u"B%1"_s.arg(i), 10});
    ItemCache reader(path()); // the till's own look-ups, beside the follower's writes
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) QThread::msleep(20);
        return done();
    };
    {
        ItemCacheFollower follower(path(), data->Connection, std::chrono::milliseconds(20), 7);
        ASSERT_TRUE(waitFor([&] { return follower.Filled(); })) << follower.LastError().toStdString();
        EXPECT_EQ(reader.Count(), 30);
        addStock({u"Added"_s, u"NEW"_s, 3});
        EXPECT_TRUE(waitFor([&] { return reader.Find(u"Barcode"_s, u"NEW"_s).has_value(); }));
        EXPECT_TRUE(follower.LastError().isEmpty());
    }
    EXPECT_EQ(reader.Count(), 31);
}

TEST_F(ItemCacheTest, ACacheThatCannotBeReadIsMadeAnew) {
    addStock({u"Item"_s, u"B1"_s, 10});
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x')); // no database at all
    }
    ItemCache cache(path());
    EXPECT_EQ(cache.Count(), 0);
    followAll(cache, 100);
    EXPECT_EQ(cache.Find(u"Barcode"_s, u"B1"_s)->description, u"Item"_s);
}

} // namespace
