/*
 * Checks the free helper functions: date text and integer conversions under a changing short date
 * format, the character shift on passwords, cent rounding, blank stripping, month spans, and
 * running programs and reading their version values. The short date format is process-wide, so
 * each test that changes it does so through FormatGuard.
 */
#include "core/Helpers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Sets the process-wide short date format for one scope. The destructor always restores
// yyyy/MM/dd, not whatever format was set before, so every test starts and ends on that one.
struct FormatGuard {
    explicit FormatGuard(const QString& f) { SetShortDateFormat(f); }
    ~FormatGuard() { SetShortDateFormat(u"yyyy/MM/dd"_s); }
};

// The integer is yyyymmdd whatever the display format, and the time part is dropped, so 23:59 on 1
// Dec 2024 still gives 20241201.
TEST(DateToInt, SameIntegerUnderEveryShortDateFormat) {
    for (const QString& fmt : {u"yyyy/MM/dd"_s, u"dd/MM/yyyy"_s, u"dd/MM/yy"_s}) {
        FormatGuard guard(fmt);
        EXPECT_EQ(DateToInt(QDate(2024, 1, 31)), 20240131) << fmt.toStdString();
        EXPECT_EQ(DateToInt(QDateTime(QDate(2024, 12, 1), QTime(23, 59))), 20241201);
    }
}

// With a two-digit format the year comes back as 20yy: 1999 prints as 99 and reads back as 2099,
// which gives 20990131.
TEST(DateToInt, TwoDigitYearsAlwaysTakeCentury20) {
    FormatGuard guard(u"dd/MM/yy"_s);
    EXPECT_EQ(DateToInt(QDate(1999, 1, 31)), 20990131);
}

TEST(DateToInt, NonNumericFormattedDateIsAConversionError) {
    FormatGuard guard(u"yyyy-MMM-dd"_s); // "2024-Jan-31": month not numeric
    EXPECT_THROW(DateToInt(QDate(2024, 1, 31)), std::invalid_argument);
}

// Each case sets its own format. An empty QString means the integer was refused: zero, negative,
// seven digits, or a date the calendar lacks.
TEST(IntToDateText, FormatsAndRejects) {
    struct Case {
        int value;
        QString format, expected;
    };
    const Case cases[] = {
        {20240131, u"yyyy/MM/dd"_s, u"2024/01/31"_s},
        {20240131, u"dd/MM/yyyy"_s, u"31/01/2024"_s},
        {20240131, u"dd/MM/yy"_s, u"31/01/24"_s},
        {0, u"yyyy/MM/dd"_s, QString()},
        {20230229, u"yyyy/MM/dd"_s, QString()}, // not a leap year
        {20240229, u"yyyy/MM/dd"_s, u"2024/02/29"_s},
        {20240231, u"yyyy/MM/dd"_s, QString()},
        {20241301, u"yyyy/MM/dd"_s, QString()},
        {2024013, u"yyyy/MM/dd"_s, QString()}, // too few digits
        {-20240101, u"yyyy/MM/dd"_s, QString()},
    };
    for (const Case& c : cases) {
        FormatGuard guard(c.format);
        EXPECT_EQ(IntToDateText(c.value), c.expected) << c.value << " " << c.format.toStdString();
    }
}

TEST(IsValidYMD, Calendar) {
    EXPECT_TRUE(IsValidYMD(2000, 2, 29));  // divisible by 400
    EXPECT_FALSE(IsValidYMD(1900, 2, 29)); // divisible by 100
    EXPECT_TRUE(IsValidYMD(1, 1, 1));
    EXPECT_TRUE(IsValidYMD(9999, 12, 31));
    EXPECT_FALSE(IsValidYMD(0, 1, 1));
    EXPECT_FALSE(IsValidYMD(10000, 1, 1));
    EXPECT_FALSE(IsValidYMD(2024, 0, 1));
    EXPECT_FALSE(IsValidYMD(2024, 4, 31));
    EXPECT_FALSE(IsValidYMD(2024, 1, 0));
}

// Each character moves up by 3 modulo 256, so 'a' becomes 'd' and 0xFE wraps to 0x01. The loop
// also requires that the length stays the same and that characters above 0xFF come back unchanged.
TEST(Passwords, ShiftAndRoundTrip) {
    EXPECT_EQ(EncodePassword(QString()), QString());
    EXPECT_EQ(EncodePassword(u"abc"_s), u"def"_s);
    EXPECT_EQ(DecodePassword(u"def"_s), u"abc"_s);
    // modulo 256 at the top of the single-byte range
    EXPECT_EQ(EncodePassword(QString(QChar(0xFE))), QString(QChar(0x01)));
    for (const QString& t :
         {u"secret"_s, u"O\"Neil's pass\\word"_s, u"\u00fd\u00fe\u00ff\u0001"_s, u"Zoë 密码"_s}) {
        EXPECT_EQ(DecodePassword(EncodePassword(t)), t);
        EXPECT_EQ(EncodePassword(t).size(), t.size());
    }
}

// A fixed amount is added before rounding. At exponent -2, 2.0049 reaches 2.01 but 2.0039 stays at
// 2.00. At exponent 0, 2.4995 goes up but 2.4985 does not.
TEST(RoundBiased, CentsWithBias) {
    EXPECT_DOUBLE_EQ(RoundBiased(-2, 2.005), 2.01);
    EXPECT_DOUBLE_EQ(RoundBiased(-2, 2.0049), 2.01);
    EXPECT_DOUBLE_EQ(RoundBiased(-2, 2.0039), 2.00);
    EXPECT_DOUBLE_EQ(RoundBiased(-2, 12.345), 12.35);
    EXPECT_DOUBLE_EQ(RoundBiased(0, 2.4995), 3.0); // the bias is added whatever the exponent
    EXPECT_DOUBLE_EQ(RoundBiased(0, 2.4985), 2.0);
}

TEST(RoundMoney, HalvesAwayFromZero) {
    EXPECT_DOUBLE_EQ(RoundMoney(0.495), 0.50);
    EXPECT_DOUBLE_EQ(RoundMoney(2.675), 2.68);
    EXPECT_DOUBLE_EQ(RoundMoney(-2.675), -2.68);
    EXPECT_EQ(FormatMoney(1234.5), u"R 1234.50"_s);
}

TEST(ScaledCents, EveryHalfCentRoundsAwayFromZero) {
    // Every price x.xx5 away from a whole cent once taxed at 14 %: one
    // rounding on the decimal value, never a cent low from the binary one.
    int checked = 0;
    // Only prices ending in .25 or .75 make cents*114 end in 50, so 4000 of the 200000 values are
    // checked. For 25 cents, milli is 2850 and want is 29, the 0.285 rounded up.
    for (qint64 cents = 1; cents <= 200000; ++cents) {
        const qint64 milli = cents * 114; // the taxed price in 1/10,000
        if (milli % 100 != 50) continue;
        ++checked;
        const qint64 want = (milli + 50) / 100;
        ASSERT_EQ(ScaledCents(double(cents) / 100.0, 114, 100), want) << cents;
        ASSERT_EQ(ScaledCents(-double(cents) / 100.0, 114, 100), -want) << cents;
    }
    EXPECT_GT(checked, 1000);
    // 375 * 114 = 42750, exactly half a cent, so 4.275 goes up to 428.
    EXPECT_EQ(ScaledCents(3.75, 114, 100), 428);
    EXPECT_EQ(ScaledCents(1.2345, 1, 1), 123);  // below the half
    EXPECT_EQ(ScaledCents(99999999.99, 114, 100), 11399999999);
}

TEST(StripBlanks, RemovesSpacesAndLineBreaksOnly) {
    EXPECT_EQ(StripBlanks(u" B l\r\nue\tpen "_s), u"Blue\tpen"_s);
    EXPECT_EQ(StripBlanks(QString()), QString());
}

// The end of a month is its last millisecond, and February 2024 ends on the 29th. Months are whole
// days over 30.4375, truncated: 60 days give 1.97 and so 1, and 30 days give 0.
TEST(DateSpans, EndOfMonthAndMonthsBetween) {
    EXPECT_EQ(EndOfMonthDate(QDateTime(QDate(2024, 2, 10), QTime(8, 0))),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
    EXPECT_EQ(EndOfMonthDate(QDateTime(QDate(2023, 12, 31), QTime())),
              QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999)));
    const QDateTime jan1(QDate(2024, 1, 1), QTime());
    EXPECT_EQ(MonthsBetweenDates(jan1, QDateTime(QDate(2024, 1, 31), QTime())), 0);
    EXPECT_EQ(MonthsBetweenDates(jan1, QDateTime(QDate(2024, 2, 1), QTime())), 1);  // 31 days
    EXPECT_EQ(MonthsBetweenDates(jan1, QDateTime(QDate(2024, 3, 1), QTime())), 1);  // 60 days
    EXPECT_EQ(MonthsBetweenDates(QDateTime(QDate(2024, 3, 1), QTime()), jan1), 1);  // either order
    EXPECT_EQ(MonthsBetweenDates(jan1, QDateTime(QDate(2025, 1, 1), QTime())), 12); // 366/30.4375
}

TEST(TempDir, EndsWithSeparator) {
    EXPECT_TRUE(TempDir().endsWith(u'/'));
}

// The exit code 7 shows the quoted part reaches sh as one argument. A program that cannot be
// started gives -1.
TEST(RunAndWait, ExitCodeOrMinusOne) {
    EXPECT_EQ(RunAndWait(u"/bin/sh"_s, u"-c \"exit 7\""_s), 7);
    EXPECT_EQ(RunAndWait(u"/bin/true"_s, QString()), 0);
    EXPECT_EQ(RunAndWait(u"/nonexistent/program"_s, QString()), -1);
}

TEST(FileVersionValue, OwnProgramOnly) {
    const QString own = QCoreApplication::applicationFilePath();
    EXPECT_EQ(FileVersionValue(own, u"FileVersion"_s), QStringLiteral(ZELKO_VERSION));
    EXPECT_EQ(FileVersionValue(own, u"NoSuchValue"_s), QString());
    EXPECT_EQ(FileVersionValue(u"/bin/sh"_s, u"FileVersion"_s), QString());
    EXPECT_EQ(FileVersionValue(u"/nonexistent"_s, u"FileVersion"_s), QString());
}

} // namespace
