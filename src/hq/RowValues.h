#pragma once
// A read row's values as head office and the branch exchange them: a text
// as stored and empty for none, a number and 0 for none.

#include "core/Statement.h"

#include <QVariant>

namespace zelko {

inline QVariant TextOrEmpty(const Row& r, int i) {
    const QString t = r.Text(i);
    return t.isNull() ? QStringLiteral("") : t;
}
inline QVariant NumberOrZero(const Row& r, int i) {
    return r.IsNull(i) ? QVariant(0) : r.Value(i);
}

} // namespace zelko
