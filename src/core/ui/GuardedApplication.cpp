#include "core/ui/GuardedApplication.h"

#include "core/ui/QtPrompts.h"
#include "core/UserAction.h"

namespace zelko {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    QtPrompts prompts(activeWindow());
    RunAction(prompts, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace zelko
