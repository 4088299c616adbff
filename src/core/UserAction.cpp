/*
 * Runs one action and returns true when it ends without throwing; a DatabaseError, SettingsError
 * or other std::exception is caught, its message shown through prompts, and false returned.
 */
#include "core/UserAction.h"

#include "core/DatabaseError.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"

namespace zelko {

bool RunAction(Prompts& prompts, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const DatabaseError& e) {
        prompts.Message(e.message());
    } catch (const SettingsError& e) {
        prompts.Message(e.message());
    } catch (const std::exception& e) {
        prompts.Message(QString::fromUtf8(e.what())); // the program's own exceptions carry UTF-8
    }
    return false;
}

} // namespace zelko
