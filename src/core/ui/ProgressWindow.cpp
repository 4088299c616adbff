/*
 * Implements Progress as a top-level window with a bar, a text label and a hidden Cancel button.
 * Every setter goes through onOwnThread, so calls from a worker thread are queued to the window's
 * thread. RunCancellable makes the window modal, runs the work on a QThread, and turns a local
 * event loop until that thread finishes. m_cancelled points at the run's flag only while a run is
 * in progress.
 */
#include "core/ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace zelko {

ProgressWindow::ProgressWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ProgressWindow"));
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_text = new QLabel;
    m_text->setAlignment(Qt::AlignCenter);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // Outside RunCancellable there is no flag to set, so the button does nothing.
        if (!m_cancelled) return;
        *m_cancelled = true;
        CancelButton->setEnabled(false);
        m_text->setText(QStringLiteral("Cancelling\u2026"));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    layout->addWidget(CancelButton, 0, Qt::AlignRight);
    resize(420, 90);
}

void ProgressWindow::onOwnThread(std::function<void()> apply) {
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, std::move(apply), Qt::QueuedConnection);
}

void ProgressWindow::SetCaption(const QString& caption) {
    onOwnThread([this, caption] { setWindowTitle(caption); });
}
void ProgressWindow::SetMaximum(int maximum) {
    // A maximum of 0 or less becomes 1, because Qt draws a bar with minimum and maximum both 0 as
    // a busy indicator.
    onOwnThread([this, maximum] { m_bar->setMaximum(std::max(maximum, 1)); });
}
void ProgressWindow::SetPosition(int position) {
    onOwnThread([this, position] { m_bar->setValue(position); });
}

void ProgressWindow::SetText(const QString& text) {
    if (QThread::currentThread() != thread()) {
        // Once Cancel is pressed the window says so, whatever the run reports.
        onOwnThread([this, text] {
            if (!m_cancelled || !*m_cancelled) m_text->setText(text);
        });
        return;
    }
    m_text->setText(text);
    // The run goes on in this thread: the window paints what it has now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool ProgressWindow::RunCancellable(const std::function<void(const std::atomic<bool>& cancelled)>& work) {
    std::atomic<bool> cancelled{false};
    m_cancelled = &cancelled;
    // Modal while it runs: the Cancel is the one thing to press.
    const bool shown = isVisible();
    // Qt ignores a modality change on a visible window, so it is hidden first and shown again.
    hide();
    setWindowModality(Qt::ApplicationModal);
    CancelButton->setEnabled(true);
    CancelButton->show();
    adjustSize();
    show();
    CancelButton->setFocus();
    std::exception_ptr failure;
    QEventLoop loop;
    // An exception from the work is caught on the worker thread and rethrown on the caller's
    // thread once the window has been put back.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(cancelled);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Turns events until the worker's finished signal quits the loop; the queued reports and the
    // Cancel click are handled here.
    loop.exec();
    worker->wait();
    // Reports still on their way are shown before the window is put back.
    QCoreApplication::sendPostedEvents(this);
    m_cancelled = nullptr;
    CancelButton->hide();
    hide();
    setWindowModality(Qt::NonModal);
    if (shown) show();
    // A cancelled run returns false even if the work also threw; that failure is dropped.
    if (cancelled) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

void ProgressWindow::Show() {
    // Centres the window on the primary screen's available area before showing it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::Hide() { hide(); }

} // namespace zelko
