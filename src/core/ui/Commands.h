#pragma once
// Commands of a window's menus and toolbar, built the same way everywhere:
// named for tests and screen readers, wired to the window's action boundary.

#include <QIcon>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QToolBar;

namespace zelko {

// A menu command; its object name is the caption without spaces plus
// "Action" ("Save Invoice" -> "SaveInvoiceAction").
QAction* AddMenuCommand(QMenu* menu, const QString& caption, std::function<void()> run);

// A toolbar button named `name`, its hint as tooltip and accessible name,
// the hint as text beside the icon when withText. Returns the action that
// shows and hides it (a widget in a toolbar is never hidden directly).
QAction* AddToolCommand(QToolBar* bar, const QString& hint, const QString& name, const QIcon& icon,
                        std::function<void()> run, bool withText = false);

} // namespace zelko
