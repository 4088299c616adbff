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

} // namespace zelko
