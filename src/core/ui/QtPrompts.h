#pragma once
// The program's prompts: Qt message boxes and file dialogs with the exact texts.

#include "core/Prompts.h"

class QWidget;

namespace zelko {

class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    void Message(const QString& text) override;
    bool YesNo(const QString& text) override;
    bool ConfirmDefaultNo(const QString& text) override;
    bool OkCancel(const QString& text) override;
    QString SaveFileName(const FileDialogOptions& options) override;
    QString OpenFileName(const FileDialogOptions& options) override;
    void Beep() override;

    // "Csv Files|*.csv|All Files|*.*" -> "Csv Files (*.csv);;All Files (*.*)"
    static QString QtFilter(const QString& classicFilter);

private:
    QWidget* m_parent;
};

} // namespace zelko
