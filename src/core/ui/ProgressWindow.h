#pragma once
// The progress window of long runs: modeless, centred, a smooth bar and one
// line of text. It paints after every step. A run that can be cancelled
// (RunCancellable) goes on a thread of its own while the window, modal
// then, shows a Cancel button; its reports reach the window on its own
// thread.

#include "core/Progress.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelko {

class ProgressWindow : public QWidget, public Progress {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    void SetCaption(const QString& caption) override;
    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void SetText(const QString& text) override;
    void Show() override;
    void Hide() override;
    bool RunCancellable(const std::function<void(const std::atomic<bool>& cancelled)>& work) override;

    QPushButton* CancelButton = nullptr;

private:
    // Runs `apply` on the window's thread: now when called there, else soon.
    void onOwnThread(std::function<void()> apply);
    QProgressBar* m_bar;
    QLabel* m_text;
    std::atomic<bool>* m_cancelled = nullptr;
};

} // namespace zelko
