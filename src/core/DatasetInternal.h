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

// Windowed views: rows fetched at a time, the most held, and how near an
// end of the rows held the cursor may come before more are fetched.
inline constexpr int kWindowPage = 100;
inline constexpr int kWindowMax = 400;
inline constexpr int kWindowMargin = 50;

} // namespace zelko::datasetinternal
