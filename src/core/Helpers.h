#pragma once
// Small free functions every window uses: integer dates, the stored-password
// shift, biased rounding, running programs, version values, temp dir, spans.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <QVariant>
#include <cstdint>

namespace zelko {

// The process-wide short date format. Start-up sets "yyyy/MM/dd"; the date
// conversions also understand the day-first "dd/MM/yyyy" and "dd/MM/yy".
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);
// Long time format, "HH:mm:ss" after start-up.
QString LongTimeFormat();
void SetLongTimeFormat(const QString& format);

// yyyymmdd as an integer. Throws std::invalid_argument when the formatted date
// is not numeric in the expected places.
int DateToInt(const QDate& date);
int DateToInt(const QDateTime& dateTime);
// The date text of an integer date in the short date format; 0 and
// impossible dates give the empty text.
QString IntToDateText(int yyyymmdd);
// The date of an integer date; an invalid QDate for 0 or impossible dates.
QDate IntToDate(int yyyymmdd);
bool IsValidYMD(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// Stored passwords: every character code shifted by +3 / -3 modulo 256.
// Characters outside the single-byte range are kept as they are.
QString EncodePassword(const QString& text);
QString DecodePassword(const QString& text);

// p * round-half-even((x + 0.001) / p) with p = 10^exponent.
double RoundBiased(std::int8_t exponent, double value);
// Rounds to 2 places, halves away from zero (screen totals).
double RoundMoney(double value);
// An amount in whole cents, so 100.50 - 1 and 99.50 compare equal.
qint64 Cents(double value);
// A typed amount ("900", "12.5", "12.50", "-3"; "." as decimal point, at
// most 2 decimals, no more than decimal(10,2) holds) in cents; nothing when
// the text is no such amount.
std::optional<qint64> ParseCents(const QString& text);
// value × numerator / denominator in whole cents, rounded once, half away
// from zero, on the decimal value (to the millionth) rather than on its
// binary double: 3.75 × 114 / 100 is 4.275 and gives 4.28, never 4.27.
qint64 ScaledCents(double value, qint64 numerator, qint64 denominator);
// The cash a drawer should hold at its cash-up: the cash takings with the
// float, paid in and paid out (none of which are takings), in cents.
constexpr qint64 ExpectedCashCents(qint64 takings, qint64 floatTotal, qint64 paidIn, qint64 paidOut) {
    return takings + floatTotal + paidIn - paidOut;
}

// Starts program with the parameter text (split like a shell command line)
// and waits for it. Returns its exit code, or -1 if it could not be started.
// showMode is accepted for callers' sake; there are no window modes here.
int RunAndWait(const QString& program, const QString& parameters, int showMode = 1);
// Starts a program without waiting; false if it could not be started.
bool StartDetached(const QString& program);

// Version values of a file. The program's own file answers "FileVersion"
// (and "ProductVersion") with the version it was built as; other files carry
// no version information here and give the empty text.
QString FileVersionValue(const QString& filePath, const QString& valueName);

QString StripBlanks(const QString& text);

// The text in double quotes, as the fields of the error logs and reports.
// A stock code as the server compares it (without case and trailing
// blanks): the key codes read back from it are matched by.
QString CodeKey(const QString& code);
inline QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The lines of a text file of the program directory (client.txt,
// footer.txt): UTF-8, CR LF or LF ends; none when the file is missing.
QStringList TextFileLines(const QString& path);

// The system's temporary directory with a trailing separator.
QString TempDir();

// The last day of the date's month at 23:59:59.999.
QDateTime EndOfMonthDate(const QDateTime& date);
// Whole months between two dates (order does not matter), fractions cut off.
int MonthsBetweenDates(const QDateTime& a, const QDateTime& b);

// Money as the screens show it: "R 12.50".
QString FormatMoney(double value);

} // namespace zelko
