#pragma once
// Prompts for tests: every prompt is recorded; questions and dialogs are
// answered from a queue of expectations. A prompt that was not expected, or
// an expectation left over at the end, fails the test.

#include "core/Prompts.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>

namespace zelko::test {

class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Message, YesNo, Confirm, OkCancel, SaveFile, OpenFile };

    ~ScriptedPrompts() override;

    // Expect a message box with exactly this text.
    ScriptedPrompts& ExpectMessage(const QString& text);
    // A message whose text begins with prefix (texts carrying a system reason).
    ScriptedPrompts& ExpectMessageStartingWith(const QString& prefix);
    ScriptedPrompts& ExpectYesNo(const QString& text, bool yes);
    // A Yes/No question titled "Confirm" with No preselected.
    ScriptedPrompts& ExpectConfirm(const QString& text, bool yes);
    // A standing answer to such a question wherever it comes, unless an
    // expectation for it is next in the queue.
    ScriptedPrompts& AnswerConfirmAlways(const QString& text, bool yes);
    ScriptedPrompts& ExpectOkCancel(const QString& text, bool ok);
    // Expect a file dialog with this title, answered with path ("" = cancel).
    ScriptedPrompts& ExpectSaveFile(const QString& title, const QString& path);
    ScriptedPrompts& ExpectOpenFile(const QString& title, const QString& path);

    void Message(const QString& text) override;
    bool YesNo(const QString& text) override;
    bool ConfirmDefaultNo(const QString& text) override;
    bool OkCancel(const QString& text) override;
    QString SaveFileName(const FileDialogOptions& options) override;
    QString OpenFileName(const FileDialogOptions& options) override;
    void Beep() override { ++beeps; }

    // Fails the current test when expectations are left; clears them.
    void VerifyAllAnswered();

    QStringList shown; // every prompt text in order
    FileDialogOptions lastDialog;
    int beeps = 0;

private:
    struct Expectation {
        Kind kind;
        QString text;
        bool answer = false;
        QString path;
        bool prefix = false;
    };
    const Expectation* take(Kind kind, const QString& text);
    std::deque<Expectation> m_queue;
    QHash<QString, bool> m_standing;
    Expectation m_current;
};

} // namespace zelko::test
