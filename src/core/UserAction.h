#pragma once
// The boundary of a user action: the one place a failure is reported. A
// window runs each action (a button, a key, a menu command) through
// RunAction; the logic below it throws DatabaseError and SettingsError and
// never shows the same failure twice.
//
//     connect(button, &QPushButton::clicked, this,
//             [this] { RunAction(m_prompts, [this] { m_logic.Save(); }); ApplyView(); });

#include <functional>

namespace zelko {

class Prompts;

// Runs action; a failure that reaches here is shown once through prompts
// (the database's or the settings file's own message). False when one was.
bool RunAction(Prompts& prompts, const std::function<void()>& action);

} // namespace zelko
