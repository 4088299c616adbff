/*
 * Turns values into SQL text by escaping them into literals, LIKE patterns and numbers. It also
 * rewrites a select by adding a condition after one scan of its top level. SqlSkipLiteral is the
 * shared scanner that lets that scan step over quoted text and comments, so words inside them are
 * never taken as clauses.
 */
#include "core/Sql.h"

using namespace Qt::StringLiterals;

namespace zelko {

// Each special character becomes two, so O'Neil becomes O\'Neil. The 8 reserved characters only
// cover a few escapes before the string grows.
QString SqlEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\'':
            out += u"\\'"_s;
            break;
        case u'\0':
            out += u"\\0"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case 0x1a:
            out += u"\\Z"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString SqlQuote(const QString& text) {
    return u'"' + SqlEscape(text) + u'"';
}
QString SqlQuote1(const QString& text) {
    return u'\'' + SqlEscape(text) + u'\'';
}

QString LikePattern(const QString& text) {
    // LIKE reads a backslash as its escape character.
    QString pattern = text;
    // Backslashes are doubled first; otherwise the backslashes added before % and _ would be
    // doubled again. "5%_a" gives "5\%\_a".
    pattern.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return pattern;
}

// "50%" first becomes 50\%, then 50\\% in the literal, which the server reads back as the pattern
// 50\%.
QString SqlLikeEscape(const QString& text) {
    // The pattern, then escaped as a whole for the literal.
    return SqlEscape(LikePattern(text));
}

// QString::number ignores the locale: 3.5 gives "3.50".
QString SqlNumber(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}
QString SqlNumber(qlonglong value) {
    return QString::number(value);
}

// Inside ' and " quotes a backslash skips the next character; inside backquotes it does not. A
// doubled quote such as '' ends the literal at its first quote, and the next call starts a new
// literal at the second.
qsizetype SqlSkipLiteral(QStringView sql, qsizetype i) {
    const QStringView rest = sql.mid(i);
    if (rest.startsWith(u"--") || rest.startsWith(u"#")) {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? sql.size() : end;
    }
    if (rest.startsWith(u"/*")) {
        const qsizetype end = sql.indexOf(u"*/", i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    const QChar quote = rest.isEmpty() ? QChar() : rest.front();
    if (quote != u'\'' && quote != u'"' && quote != u'`') return i;
    for (qsizetype j = i + 1; j < sql.size(); ++j) {
        if (sql.at(j) == u'\\' && quote != u'`')
            ++j; // an escaped character
        else if (sql.at(j) == quote)
            return j + 1;
    }
    return sql.size();
}

// depth counts parentheses, so clauses inside subqueries or function calls are ignored.
QString SqlWithCondition(const QString& select, const QString& condition, const QString& orderIfNone) {
    // Top-level positions: just after "where", the start of the tail the
    // condition goes before, and where an order by starts (or would go).
    qsizetype whereEnd = -1, tail = -1, order = -1, afterOrder = -1;
    int depth = 0;
    auto wordAt = [&select](qsizetype i, QStringView word) {
        if (i > 0 && (select.at(i - 1).isLetterOrNumber() || select.at(i - 1) == u'_')) return false;
        if (QStringView(select).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = i + word.size();
        return end >= select.size() || !(select.at(end).isLetterOrNumber() || select.at(end) == u'_');
    };
    auto byAfter = [&](qsizetype i) { // "order" or "group" followed by "by"
        while (i < select.size() && select.at(i).isSpace()) ++i;
        return wordAt(i, u"by");
    };
    for (qsizetype i = 0; i < select.size(); ++i) {
        if (const qsizetype end = SqlSkipLiteral(select, i); end > i) {
            // A line comment to the end: the condition goes before it.
            const bool lineComment = select.at(i) == u'-' || select.at(i) == u'#';
            // Only a line comment that runs to the end sets the tail; a condition appended after
            // it would be commented out.
            if (lineComment && end == select.size() && tail < 0) tail = i;
            i = end - 1;
            continue;
        }
        const QChar c = select.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0) {
            // A where seen after the tail, as in a union's second select, is not used. "select *
            // from t where a=1 or b=2 order by x" becomes "... where (a=1 or b=2) and
            // <condition>", followed by "order by x"; the parentheses keep the "or" from
            // swallowing the added condition.
            if (whereEnd < 0 && tail < 0 && wordAt(i, u"where")) {
                whereEnd = i + 5;
            } else if (wordAt(i, u"order") && byAfter(i + 5)) {
                if (tail < 0) tail = i;
                order = i;
            } else if ((wordAt(i, u"group") && byAfter(i + 5)) || wordAt(i, u"having")) {
                if (tail < 0) tail = i;
            } else if (wordAt(i, u"limit") || wordAt(i, u"for") || wordAt(i, u"lock") ||
                       wordAt(i, u"union")) {
                if (tail < 0) tail = i;
                // afterOrder marks only limit, for, lock and union, so an added order goes after
                // group by and having but before these.
                if (afterOrder < 0) afterOrder = i;
            }
        }
    }
    if (tail < 0) tail = select.size();
    QString head = select.left(tail);
    QString rest = select.mid(tail);
    while (head.endsWith(u'\n') || head.endsWith(u' ')) head.chop(1);
    if (whereEnd >= 0 && whereEnd < tail)
        head = head.left(whereEnd) + u" ("_s + head.mid(whereEnd).trimmed() + u") and "_s + condition;
    else
        head += u"\nwhere "_s + condition;
    if (order < 0 && !orderIfNone.isEmpty()) {
        // The order goes before a limit, locking clause or union of the tail.
        const qsizetype at = afterOrder < 0 ? rest.size() : afterOrder - tail;
        QString before = rest.left(at).trimmed();
        const QString after = rest.mid(at);
        before += (before.isEmpty() ? QString() : u"\n"_s) + u"order by "_s + orderIfNone;
        rest = after.isEmpty() ? before : before + u'\n' + after;
    }
    return rest.isEmpty() ? head : head + u'\n' + rest;
}

} // namespace zelko
