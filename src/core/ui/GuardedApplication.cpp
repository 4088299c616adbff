#include "core/ui/GuardedApplication.h"

#include "core/ui/QtPrompts.h"
#include "core/UserAction.h"

#include <exception>

namespace zelko {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Shown the way every action shows its failure; the program goes on.
        QtPrompts prompts(activeWindow());
        RunAction(prompts, [failure = std::current_exception()] { std::rethrow_exception(failure); });
        return false;
    }
}

} // namespace zelko
