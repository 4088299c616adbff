#pragma once
// The progress of a long run: a caption, a bar with a position and a
// maximum, and one line of text ("<done> / <maximum>"). The program shows
// the To do Menu's progress window; tests record the steps.

#include <QString>
#include <atomic>
#include <functional>

namespace zelko {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Runs `work` while the progress shows, with a Cancel button. The
    // window's own runs it off the window's thread, which goes on painting
    // and takes the Cancel; `work` may report through this progress from
    // there. Returns false when Cancel was pressed (`cancelled` turned true
    // and `work` stopped, whatever it threw then); otherwise what `work`
    // throws is thrown here. Others run it where they are called.
    virtual bool RunCancellable(const std::function<void(const std::atomic<bool>& cancelled)>& work) {
        const std::atomic<bool> never{false};
        work(never);
        return true;
    }
};

// A run's progress from start to end: shown with its caption and maximum
// at position 0, one Step per record, hidden when the run ends, also when
// it ends with an error.
class ProgressRun {
public:
    ProgressRun(Progress& progress, const QString& caption, int maximum) : m_progress(progress), m_maximum(maximum) {
        m_progress.SetCaption(caption);
        m_progress.SetMaximum(maximum);
        m_progress.SetPosition(0);
        m_progress.SetText(QString());
        m_progress.Show();
    }
    ~ProgressRun() { m_progress.Hide(); }
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;
    void Step() { StepTo(m_done + 1); }
    // Many records at once: the window repaints once for them.
    void StepTo(int done) {
        m_done = done;
        m_progress.SetPosition(m_done);
        m_progress.SetText(QString::number(m_done) + QStringLiteral(" / ") + QString::number(m_maximum));
    }

private:
    Progress& m_progress;
    int m_maximum;
    int m_done = 0;
};

} // namespace zelko
