#pragma once
// The progress window of long runs: modeless, centred, a smooth bar and one
// line of text, no cancel button. It paints after every step.

#include "core/Progress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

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

private:
    QProgressBar* m_bar;
    QLabel* m_text;
};

} // namespace zelko
