#pragma once
// Values placed into SQL text. Statements keep their classic shapes
// ("where InvBy = \"<user>\""), but every value is escaped so that a quote,
// backslash or any other typed text can never change the statement.

#include <QString>
#include <QVariant>

namespace zelko {

// Backslash-escapes \ " ' NUL CR LF and Ctrl-Z, as the server's own escaping
// does (the connection runs without NO_BACKSLASH_ESCAPES).
QString SqlEscape(const QString& text);
// "<escaped>" : a text value between double quotes.
QString SqlQuote(const QString& text);
// '<escaped>' : for the statements that use single quotes.
QString SqlQuote1(const QString& text);
// Escapes a LIKE pattern's own wildcards (% and _) as well, for searches that
// put typed text inside "like \"%<text>%\"".
QString SqlLikeEscape(const QString& text);
// Typed text as a bound LIKE pattern: its wildcards (% and _) and
// backslashes are taken literally.
QString LikePattern(const QString& text);
// A number with "." as decimal separator and no grouping.
QString SqlNumber(double value, int decimals = 2);
QString SqlNumber(qlonglong value);

// The index just after the quoted text ('…', "…", `…`) or comment (-- …,
// # … up to the line's end, /* … */) that starts at i; i when none starts
// there. One left open runs to the end.
qsizetype SqlSkipLiteral(QStringView sql, qsizetype i);

// The select with one more condition: "(<its where>) and <condition>" when
// it has a where, "where <condition>" otherwise, placed before its group
// by, having, order by, limit, for update, lock in share mode or union; and
// with "order by <orderIfNone>" when it has no order of its own. Words
// inside quotes, backquotes, comments or parentheses (subqueries) do not count.
QString SqlWithCondition(const QString& select, const QString& condition,
                         const QString& orderIfNone = {});

} // namespace zelko
