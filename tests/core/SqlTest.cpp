/*
 * Checks the SQL text helpers: escaping for literals and LIKE patterns, numbers with fixed
 * decimals, and SqlWithCondition, which adds a condition to a select without disturbing its tail,
 * quoted text, subqueries or comments.
 */
#include "core/Sql.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

TEST(Sql, QuotingEscapesEveryCharacterThatCouldEndTheLiteral) {
    EXPECT_EQ(SqlQuote(u"O\"Neil"_s), u"\"O\\\"Neil\""_s);
    EXPECT_EQ(SqlQuote1(u"it's"_s), u"'it\\'s'"_s);
    // A backslash, a line feed, a carriage return and character 0x1A each become a two-character
    // backslash sequence.
    EXPECT_EQ(SqlEscape(u"a\\b\nc\r\u001a"_s), u"a\\\\b\\nc\\r\\Z"_s);
    // Each of %, _ and the backslash gets two backslashes in front, so a backslash becomes four.
    EXPECT_EQ(SqlLikeEscape(u"5%_\\"_s), u"5\\\\%\\\\_\\\\\\\\"_s);
    // Two decimals are used unless a count is given.
    EXPECT_EQ(SqlNumber(1234.5), u"1234.50"_s);
    EXPECT_EQ(SqlNumber(-0.125, 3), u"-0.125"_s);
}

// An existing where is wrapped in parentheses before 'and x = 1', so 'a = 1 or b = 2' keeps its
// meaning. Order by, group by, limit, for update and a line comment stay after it, but not inside
// quotes, backticks, parentheses, block comments, or a longer word such as ordered.
TEST(Sql, AConditionGoesBeforeTheTailAndKeepsAnOrWhole) {
    const std::pair<QString, QString> cases[] = {
        {u"select * from t"_s, u"select * from t\nwhere x = 1"_s},
        {u"select * from t order by Nr"_s, u"select * from t\nwhere x = 1\norder by Nr"_s},
        {u"select * from t where a = 1 or b = 2"_s, u"select * from t where (a = 1 or b = 2) and x = 1"_s},
        {u"select * from t\nwhere a = 1\norder by b limit 5"_s,
         u"select * from t\nwhere (a = 1) and x = 1\norder by b limit 5"_s},
        {u"select * from t where a = 'order by' group by c"_s,
         u"select * from t where (a = 'order by') and x = 1\ngroup by c"_s},
        {u"select * from t where a in (select b from u where c = 1 order by c)"_s,
         u"select * from t where (a in (select b from u where c = 1 order by c)) and x = 1"_s},
        {u"select ordered, `limit` from t"_s, u"select ordered, `limit` from t\nwhere x = 1"_s},
        {u"select * from t where a = 1 for update"_s, u"select * from t where (a = 1) and x = 1\nfor update"_s},
        {u"select * from t -- where a = 1"_s, u"select * from t\nwhere x = 1\n-- where a = 1"_s},
        {u"select * from t /* order by b */ where a = 1"_s,
         u"select * from t /* order by b */ where (a = 1) and x = 1"_s},
    };
    for (const auto& [select, expected] : cases)
        EXPECT_EQ(SqlWithCondition(select, u"x = 1"_s), expected) << select.toStdString();
    // An order of its own is kept; without one the default goes before a limit.
    EXPECT_EQ(SqlWithCondition(u"select * from t order by b"_s, u"x = 1"_s, u"Nr"_s),
              u"select * from t\nwhere x = 1\norder by b"_s);
    EXPECT_EQ(SqlWithCondition(u"select * from t limit 5"_s, u"x = 1"_s, u"Nr"_s),
              u"select * from t\nwhere x = 1\norder by Nr\nlimit 5"_s);
    EXPECT_EQ(SqlWithCondition(u"select * from t where a in (select b from u order by b)"_s, u"x = 1"_s, u"Nr"_s),
              u"select * from t where (a in (select b from u order by b)) and x = 1\norder by Nr"_s);
}

} // namespace
