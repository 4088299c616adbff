/*
 * Creates menu and toolbar commands whose object names come from their caption or given name, each
 * running the supplied function when triggered or clicked.
 */
#include "core/ui/Commands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace zelko {

QAction* AddMenuCommand(QMenu* menu, const QString& caption, std::function<void()> run) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString(caption).remove(u' ') + u"Action"_s);
    // The menu is the context object, so the connection ends with it.
    QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    return a;
}

QAction* AddToolCommand(QToolBar* bar, const QString& hint, const QString& name, const QIcon& icon,
                        std::function<void()> run, bool withText) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(icon);
    if (withText) {
        b->setText(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        // An icon-only button takes no focus, so clicking it leaves the keyboard focus where it
        // was.
        b->setFocusPolicy(Qt::NoFocus);
    }
    QAction* a = bar->addWidget(b);
    a->setObjectName(name + u"Action"_s);
    QObject::connect(b, &QToolButton::clicked, bar, [run = std::move(run)] { run(); });
    return a;
}

} // namespace zelko
