#include "core/Sql.h"

using namespace Qt::StringLiterals;

namespace zelko {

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

QString SqlLikeEscape(const QString& text) {
    // LIKE reads a backslash as its escape character: first escape the
    // pattern's own backslash, % and _, then escape the whole for the literal.
    QString pattern = text;
    pattern.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return SqlEscape(pattern);
}

QString SqlNumber(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}
QString SqlNumber(qlonglong value) {
    return QString::number(value);
}

QString SqlWithCondition(const QString& select, const QString& condition) {
    // Top-level positions: just after "where", and the start of the tail
    // (order by, group by, having, limit) that the condition goes before.
    qsizetype whereEnd = -1, tail = select.size();
    int depth = 0;
    QChar quote;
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
        const QChar c = select.at(i);
        if (!quote.isNull()) {
            if (c == u'\\' && quote != u'`') ++i;
            else if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0) {
            if (whereEnd < 0 && wordAt(i, u"where")) {
                whereEnd = i + 5;
            } else if ((wordAt(i, u"order") && byAfter(i + 5)) || (wordAt(i, u"group") && byAfter(i + 5)) ||
                       wordAt(i, u"having") || wordAt(i, u"limit")) {
                tail = i;
                break;
            }
        }
    }
    QString head = select.left(tail);
    const QString rest = select.mid(tail);
    while (head.endsWith(u'\n') || head.endsWith(u' ')) head.chop(1);
    if (whereEnd >= 0 && whereEnd < tail)
        head = head.left(whereEnd) + u" ("_s + head.mid(whereEnd).trimmed() + u") and "_s + condition;
    else
        head += u"\nwhere "_s + condition;
    return rest.isEmpty() ? head : head + u'\n' + rest;
}

} // namespace zelko
