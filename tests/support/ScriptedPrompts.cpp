/*
 * Answers a program's prompts from a script a test builds in advance: the Expect calls queue
 * expectations in order, and each prompt call records its text in shown and takes the next
 * expectation through take. take fails the test on a kind or text mismatch or on an empty queue.
 * Confirm questions may also get standing answers, which are never used up or checked at the end.
 * Leftover expectations fail in VerifyAllAnswered, which the destructor runs too.
 */
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace zelko::test {

namespace {
const char* kindName(ScriptedPrompts::Kind kind) {
    switch (kind) {
    case ScriptedPrompts::Kind::Message:
        return "message";
    case ScriptedPrompts::Kind::YesNo:
        return "Yes/No question";
    case ScriptedPrompts::Kind::Confirm:
        return "Confirm question";
    case ScriptedPrompts::Kind::OkCancel:
        return "OK/Cancel question";
    case ScriptedPrompts::Kind::SaveFile:
        return "save dialog";
    case ScriptedPrompts::Kind::OpenFile:
        return "open dialog";
    }
    // Reached only for a value outside the enumerators, as from a cast.
    return "?";
}
} // namespace

ScriptedPrompts::~ScriptedPrompts() {
    VerifyAllAnswered();
}

ScriptedPrompts& ScriptedPrompts::ExpectMessage(const QString& text) {
    m_queue.push_back({Kind::Message, text, false, {}});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::ExpectMessageStartingWith(const QString& prefix) {
    // The fifth member sets prefix, so take compares with startsWith instead of equality.
    m_queue.push_back({Kind::Message, prefix, false, {}, true});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::ExpectYesNo(const QString& text, bool yes) {
    m_queue.push_back({Kind::YesNo, text, yes, {}});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::ExpectConfirm(const QString& text, bool yes) {
    m_queue.push_back({Kind::Confirm, text, yes, {}});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::AnswerConfirmAlways(const QString& text, bool yes) {
    // insert replaces any earlier answer for the same text; the answer is never removed and serves
    // every later Confirm with that text that is not queued.
    m_standing.insert(text, yes);
    return *this;
}
ScriptedPrompts& ScriptedPrompts::ExpectOkCancel(const QString& text, bool ok) {
    m_queue.push_back({Kind::OkCancel, text, ok, {}});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::ExpectSaveFile(const QString& title, const QString& path) {
    m_queue.push_back({Kind::SaveFile, title, false, path});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::ExpectOpenFile(const QString& title, const QString& path) {
    m_queue.push_back({Kind::OpenFile, title, false, path});
    return *this;
}

const ScriptedPrompts::Expectation* ScriptedPrompts::take(Kind kind, const QString& text) {
    // Recorded before any check, so shown holds unexpected and mismatched prompts too.
    shown.append(text);
    if (m_queue.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << ": \"" << text.toStdString() << "\"";
        return nullptr;
    }
    // Copied out before the pop so the returned pointer stays valid; it points at m_current and
    // changes with the next take. A mismatch still consumes the entry, so later prompts compare
    // with the ones after it.
    m_current = m_queue.front();
    m_queue.pop_front();
    const bool textMatches =
        m_current.prefix ? text.startsWith(m_current.text) : text == m_current.text;
    if (m_current.kind != kind || !textMatches) {
        ADD_FAILURE() << "expected " << kindName(m_current.kind) << " \""
                      << m_current.text.toStdString() << "\" but got " << kindName(kind) << " \""
                      << text.toStdString() << "\"";
        return nullptr;
    }
    return &m_current;
}

void ScriptedPrompts::Message(const QString& text) {
    take(Kind::Message, text);
}

bool ScriptedPrompts::YesNo(const QString& text) {
    const Expectation* e = take(Kind::YesNo, text);
    return e && e->answer;
}

bool ScriptedPrompts::ConfirmDefaultNo(const QString& text) {
    // Compared by exact text: a queued Confirm for this text wins over a standing answer and is
    // consumed as usual.
    const bool queued = !m_queue.empty() && m_queue.front().kind == Kind::Confirm && m_queue.front().text == text;
    if (!queued && m_standing.contains(text)) {
        shown.append(text);
        return m_standing.value(text);
    }
    const Expectation* e = take(Kind::Confirm, text);
    return e && e->answer;
}

bool ScriptedPrompts::OkCancel(const QString& text) {
    const Expectation* e = take(Kind::OkCancel, text);
    return e && e->answer;
}

QString ScriptedPrompts::SaveFileName(const FileDialogOptions& options) {
    lastDialog = options;
    const Expectation* e = take(Kind::SaveFile, options.title);
    // A failed match returns an empty path, the same as a cancelled dialog.
    return e ? e->path : QString();
}

QString ScriptedPrompts::OpenFileName(const FileDialogOptions& options) {
    lastDialog = options;
    const Expectation* e = take(Kind::OpenFile, options.title);
    return e ? e->path : QString();
}

void ScriptedPrompts::VerifyAllAnswered() {
    for (const Expectation& e : m_queue)
        ADD_FAILURE() << "expected " << kindName(e.kind) << " never came: \""
                      << e.text.toStdString() << "\"";
    m_queue.clear();
}

} // namespace zelko::test
