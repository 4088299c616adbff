#include "core/ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace zelko {

ProgressWindow::ProgressWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ProgressWindow"));
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_text = new QLabel;
    m_text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    resize(420, 90);
}

void ProgressWindow::SetCaption(const QString& caption) { setWindowTitle(caption); }
void ProgressWindow::SetMaximum(int maximum) { m_bar->setMaximum(std::max(maximum, 1)); }
void ProgressWindow::SetPosition(int position) { m_bar->setValue(position); }

void ProgressWindow::SetText(const QString& text) {
    m_text->setText(text);
    // The run goes on in this thread: the window paints what it has now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::Show() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::Hide() { hide(); }

} // namespace zelko
