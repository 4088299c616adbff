#include "core/Sql.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

TEST(Sql, QuotingEscapesEveryCharacterThatCouldEndTheLiteral) {
    EXPECT_EQ(SqlQuote(u"O\"Neil"_s), u"\"O\\\"Neil\""_s);
    EXPECT_EQ(SqlQuote1(u"it's"_s), u"'it\\'s'"_s);
    EXPECT_EQ(SqlEscape(u"a\\b\nc\r\u001a"_s), u"a\\\\b\\nc\\r\\Z"_s);
    EXPECT_EQ(SqlLikeEscape(u"5%_\\"_s), u"5\\\\%\\\\_\\\\\\\\"_s);
    EXPECT_EQ(SqlNumber(1234.5), u"1234.50"_s);
    EXPECT_EQ(SqlNumber(-0.125, 3), u"-0.125"_s);
}

} // namespace
