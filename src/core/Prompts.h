#pragma once
// Every message box, question, file dialog and beep goes through Prompts.
// The program shows Qt dialogs (QtPrompts in core/ui); tests answer from a
// script and fail on any prompt they did not expect.

#include <QString>

namespace zelko {

struct FileDialogOptions {
    QString title;         // "Csv Extraction"
    QString filter;        // "Csv Files|*.csv|All Files|*.*" (the classic form)
    QString defaultSuffix; // "csv"
    QString initialName;   // proposed file name, may be empty
    bool confirmOverwrite = true;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // A message box with an OK button.
    virtual void Message(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool YesNo(const QString& text) = 0;
    // Yes/No question in a box titled "Confirm" with No preselected.
    virtual bool ConfirmDefaultNo(const QString& text) { return YesNo(text); }
    // OK/Cancel question; true for OK.
    virtual bool OkCancel(const QString& text) = 0;
    // File dialogs; the empty text when the user cancels.
    virtual QString SaveFileName(const FileDialogOptions& options) = 0;
    virtual QString OpenFileName(const FileDialogOptions& options) = 0;
    virtual void Beep() = 0;
};

} // namespace zelko
