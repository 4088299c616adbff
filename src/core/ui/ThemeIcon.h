#pragma once
// Icons from the desktop's freedesktop icon theme (Adwaita, installed by
// scripts/setup.sh), by their standard names, with the style's own icon as
// the fallback where the theme is missing.

#include <QIcon>
#include <QStyle>

namespace zelko {

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback);

} // namespace zelko
