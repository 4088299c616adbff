/*
 * Holds process-wide date and time formats and converts dates to and from yyyymmdd integers
 * through the short-format text. It also provides the single-byte password shift and several
 * rounding and whole-cent calculations. The rest runs or starts outside programs, reads version
 * values and text files, and gives small string, directory and month helpers.
 */
#include "core/Helpers.h"

#include <QFile>

#include <QRegularExpression>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Shared by every caller. DateToInt and IntToDateText read them on each call, so a Set* call
// changes all later conversions.
QString g_shortDateFormat = u"yyyy/MM/dd"_s;
QString g_longTimeFormat = u"HH:mm:ss"_s;

// Throws unless the slice is exactly count characters and parses as an integer. For example,
// "2024/03/07" read from position 6 for 2 gives "03", which is 3.
int digitsAt(const QString& text, qsizetype from, qsizetype count) {
    // Positions are 1-based as in the date rules; anything non-numeric there
    // is a conversion error for the caller.
    const QString part = text.mid(from - 1, count);
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok || part.size() != count)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid date");
    return value;
}
} // namespace

QString ShortDateFormat() {
    return g_shortDateFormat;
}
void SetShortDateFormat(const QString& format) {
    g_shortDateFormat = format;
}
QString LongTimeFormat() {
    return g_longTimeFormat;
}
void SetLongTimeFormat(const QString& format) {
    g_longTimeFormat = format;
}

// Formats the date in the current short format and reads the digits back at fixed places. Any
// format other than the two day-first ones is read as year-first at positions 1, 6 and 9. For 7
// March 2024 in "yyyy/MM/dd", "2024/03/07" gives 2024*10000 + 3*100 + 7 = 20240307.
int DateToInt(const QDate& date) {
    const QString fmt = ShortDateFormat();
    const QString text = QLocale::c().toString(date, fmt);
    int year = 0, month = 0, day = 0;
    if (fmt == u"dd/MM/yyyy") {
        day = digitsAt(text, 1, 2);
        month = digitsAt(text, 4, 2);
        year = digitsAt(text, 7, 4);
    } else if (fmt == u"dd/MM/yy") {
        day = digitsAt(text, 1, 2);
        month = digitsAt(text, 4, 2);
        // For example, 1999 formats as "99" and comes back as 2099.
        year = 2000 + digitsAt(text, 7, 2); // the century is always 20
    } else {
        year = digitsAt(text, 1, 4);
        month = digitsAt(text, 6, 2);
        day = digitsAt(text, 9, 2);
    }
    return year * 10000 + month * 100 + day;
}

int DateToInt(const QDateTime& dateTime) {
    return DateToInt(dateTime.date());
}

// The number must have exactly 8 digits, so years before 1000 give the empty text. For example,
// 20240307 becomes "07/03/2024", "07/03/24" or "2024/03/07" depending on the format.
QString IntToDateText(int yyyymmdd) {
    if (yyyymmdd == 0) return {};
    const QString digits = QString::number(yyyymmdd);
    if (digits.size() != 8) return {};
    const QString y = digits.mid(0, 4), m = digits.mid(4, 2), d = digits.mid(6, 2);
    bool okY = false, okM = false, okD = false;
    const int year = y.toInt(&okY), month = m.toInt(&okM), day = d.toInt(&okD);
    if (!okY || !okM || !okD || yyyymmdd < 0 || year > 9999 || month > 99 || day > 99 ||
        !IsValidYMD(std::uint16_t(year), std::uint16_t(month), std::uint16_t(day)))
        return {};
    const QString fmt = ShortDateFormat();
    if (fmt == u"dd/MM/yyyy") return d + u'/' + m + u'/' + y;
    if (fmt == u"dd/MM/yy") return d + u'/' + m + u'/' + y.mid(2);
    return y + u'/' + m + u'/' + d;
}

QDate IntToDate(int yyyymmdd) {
    if (yyyymmdd <= 0) return {};
    // Splits by arithmetic: 20240307 gives 2024, then 20240307/100%100 = 3 and %100 = 7.
    const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    if (year > 9999 || !IsValidYMD(std::uint16_t(year), std::uint16_t(month), std::uint16_t(day)))
        return {};
    return QDate(year, month, day);
}

bool IsValidYMD(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Uses the Gregorian rule: 2000 is a leap year, 1900 is not, so 29 February 1900 is rejected.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
    return day <= last;
}

namespace {
QString shifted(const QString& text, int by) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Only code units below 256 move, wrapping modulo 256. The +256 keeps a negative shift
        // positive: unit 1 shifted by -3 becomes (1 - 3 + 256) % 256 = 254. Shifting by +3 and
        // then -3 restores each unit.
        if (u < 256) c = QChar(char16_t((u + by + 256) % 256));
    }
    return out;
}
} // namespace

QString EncodePassword(const QString& text) {
    return shifted(text, 3);
}
QString DecodePassword(const QString& text) {
    return shifted(text, -3);
}

double RoundBiased(std::int8_t exponent, double value) {
    // The 0.001 is added before dividing, whatever p is. With exponent 0, 2.5 becomes 2.501 and
    // rounds to 3, where plain half-even would give 2.
    const double p = std::pow(10.0, exponent);
    // nearbyint rounds halves to even under the default rounding mode.
    return p * std::nearbyint((value + 0.001) / p);
}

qint64 Cents(double value) {
    // llround rounds halves away from zero.
    return std::llround(value * 100.0);
}

qint64 ScaledCents(double value, qint64 numerator, qint64 denominator) {
    // The value in millionths is exact for any amount typed or stored with
    // up to six decimals; the rest is integer arithmetic.
    const __int128 scaled = __int128(std::llround(value * 1e6)) * numerator;
    // Millionths per cent times the denominator, which must not be zero. For example, 3.75 gives
    // 3750000 * 114 = 427500000 and perCent is 100 * 10000 = 1000000. The division gives 427 with
    // rest 500000, which is half, so the result is 428.
    const __int128 perCent = __int128(denominator) * 10000;
    __int128 cents = scaled / perCent;
    const __int128 rest = scaled % perCent;
    // Division truncates toward zero and the rest takes the sign of scaled, so a half or more
    // moves the result away from zero in both signs.
    if (2 * (rest < 0 ? -rest : rest) >= perCent) cents += scaled < 0 ? -1 : 1;
    return qint64(cents);
}

std::optional<qint64> ParseCents(const QString& typed) {
    static const QRegularExpression amount(uR"(^\s*(-?)(\d{1,8})(?:\.(\d{0,2}))?\s*$)"_s);
    const QRegularExpressionMatch m = amount.match(typed);
    if (!m.hasMatch()) return std::nullopt;
    const qint64 whole = m.captured(2).toLongLong();
    // Pads the fraction on the right: "12.5" gives "50" and 1250 cents, while "12." gives "00" and
    // 1200 cents. The largest accepted amount is 99999999.99.
    const qint64 fraction = m.captured(3).leftJustified(2, u'0').toLongLong();
    const qint64 cents = whole * 100 + fraction;
    return m.captured(1).isEmpty() ? cents : -cents;
}

double RoundMoney(double value) {
    // Guard against binary noise (2.675 is stored as 2.67499...) before
    // rounding halves away from zero.
    const double scaled = value * 100.0;
    // For example, 2.675 * 100 is 267.4999…; adding 1e-7 makes it 267.5000…, which rounds to 268,
    // so the result is 2.68.
    const double nudged = scaled + (scaled >= 0 ? 1e-7 : -1e-7);
    return std::round(nudged) / 100.0;
}

int RunAndWait(const QString& program, const QString& parameters, int showMode) {
    Q_UNUSED(showMode);
    QProcess process;
    // The child writes straight to this process's own output and error streams.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, QProcess::splitCommand(parameters));
    if (!process.waitForStarted(-1)) return -1;
    // Waits with no timeout and no event loop, so the calling thread blocks until the program
    // ends. A crash gives -1.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

bool StartDetached(const QString& program) {
    // The program starts in its own file's directory.
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

QString FileVersionValue(const QString& filePath, const QString& valueName) {
    // ELF files carry no version resource; only the program's own file knows
    // its version, the one it was built as.
    if (!QCoreApplication::instance()) return {};
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // Canonical paths let a symlink or relative path to the executable match. A missing file has
    // an empty canonical path and never matches. Value names are compared without case.
    if (own.isEmpty() || QFileInfo(filePath).canonicalFilePath() != own) return {};
    if (valueName.compare(u"FileVersion", Qt::CaseInsensitive) == 0 ||
        valueName.compare(u"ProductVersion", Qt::CaseInsensitive) == 0)
        return QStringLiteral(ZELKO_VERSION);
    if (valueName.compare(u"ProductName", Qt::CaseInsensitive) == 0) return u"ZelkoPOS"_s;
    return {};
}

QString StripBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\r' && c != u'\n') out.append(c);
    return out;
}

QString TempDir() {
    QString dir = QDir::toNativeSeparators(QDir::tempPath());
    if (!dir.endsWith(QDir::separator())) dir.append(QDir::separator());
    return dir;
}

QDateTime EndOfMonthDate(const QDateTime& date) {
    const QDate d = date.date();
    // daysInMonth covers leap years: 10 February 2024 gives 29 February 2024 23:59:59.999.
    return QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(23, 59, 59, 999));
}

int MonthsBetweenDates(const QDateTime& a, const QDateTime& b) {
    const double days = std::abs(double(a.msecsTo(b))) / 86400000.0;
    // Uses an average month of 30.4375 days, so 59 days gives 1.94, which is truncated to 1.
    return int(std::trunc(days / 30.4375));
}

QStringList TextFileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // Drops the empty piece after a final newline. An unreadable file gives the same empty list as
    // an empty file.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString FormatMoney(double value) {
    // For example, 12.5 becomes "R 12.50".
    return u"R "_s + QString::number(RoundMoney(value), 'f', 2);
}

QString CodeKey(const QString& code) {
    QString key = code.toCaseFolded();
    // Only trailing spaces are removed; leading ones stay, so "ABC  " becomes "abc".
    while (key.endsWith(u' '))
        key.chop(1);
    return key;
}

} // namespace zelko
