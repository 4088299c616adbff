#include "core/ui/ThemeIcon.h"

#include <QApplication>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace zelko {

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback) {
    // Outside a desktop session Qt names no theme (or only hicolor, which
    // holds no action icons): the program's own choice is Adwaita.
    static const bool themed = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                           u"icons"_s, QStandardPaths::LocateDirectory))
            if (!paths.contains(dir)) paths.append(dir);
        QIcon::setThemeSearchPaths(paths);
        const QString current = QIcon::themeName();
        if (current.isEmpty() || current == u"hicolor")
            QIcon::setThemeName(u"Adwaita"_s);
        return true;
    }();
    (void)themed;
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

} // namespace zelko
