#pragma once
// The program's QApplication with one last guard: a failure that escaped a
// window's own action handling is shown in a message box and the program
// keeps running, instead of ending on an uncaught exception.

#include <QApplication>

namespace zelko {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zelko
