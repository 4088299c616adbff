#pragma once
// Pieces the Dataset units share; not for use outside src/core/Dataset*.cpp.

#include <QMetaType>
#include <QString>

namespace zelko::datasetinternal {

inline bool isTextType(QMetaType::Type t) {
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

inline QString backquoted(const QString& name) {
    return QLatin1Char('`') + name + QLatin1Char('`');
}

// The name of the bound value that links a detail to its master.
inline constexpr char16_t kLinkParam[] = u"zelko_detail_link";

} // namespace zelko::datasetinternal
