#include "core/ui/ThemeIcon.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace zelko {

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback) {
    // Outside a desktop session Qt names no theme (or only hicolor, which
    // holds no action icons): the program's own choice is Adwaita.
    static const bool themed = [] {
        const QString current = QIcon::themeName();
        if (current.isEmpty() || current == u"hicolor")
            QIcon::setThemeName(u"Adwaita"_s);
        return true;
    }();
    (void)themed;
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

} // namespace zelko
