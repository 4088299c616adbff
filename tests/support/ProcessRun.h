#pragma once
// Test programs a test kills in the middle of their work: what they say on
// standard output line by line ("step N" after each record, "message: …"),
// prompts that answer Yes and a progress that says its steps; and the
// test's side, which runs such a program and kills it with SIGKILL once it
// said "step <killAtStep>".

#include "core/Progress.h"
#include "core/Prompts.h"

#include <QProcess>
#include <functional>
#include <QString>
#include <csignal>
#include <cstdio>

namespace zelko::test {

inline void Say(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

struct AnsweringPrompts : Prompts {
    void Message(const QString& text) override { Say(QStringLiteral("message: ") + text); }
    bool YesNo(const QString&) override { return true; }
    bool OkCancel(const QString&) override { return true; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
    QString OpenFileName(const FileDialogOptions&) override { return {}; }
    void Beep() override {}
};

struct SteppingProgress : Progress {
    void SetCaption(const QString&) override {}
    void SetMaximum(int) override {}
    void SetPosition(int position) override {
        if (position > 0) Say(QStringLiteral("step ") + QString::number(++steps));
    }
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
    int steps = 0;
};

// Runs the program to its end; when it says "step N" (N = atStep > 0),
// `onStep` runs there, and the program is killed with SIGKILL when it
// returns true. What the program said; `exitCode` is -1 when it was killed.
inline QString RunSayingSteps(const QString& program, const QStringList& args, int atStep,
                              const std::function<bool()>& onStep, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    *exitCode = -2;
    if (!p.waitForStarted()) return {};
    QString said;
    while (p.state() != QProcess::NotRunning) {
        if (!p.canReadLine() && !p.waitForReadyRead(60000)) break;
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            said += line + QLatin1Char('\n');
            if (atStep > 0 && line == QStringLiteral("step ") + QString::number(atStep) && onStep()) {
                ::kill(pid_t(p.processId()), SIGKILL);
                p.waitForFinished(60000);
                *exitCode = -1;
                return said;
            }
        }
    }
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    return said;
}

// The program killed when it says "step killAtStep" (0: never).
inline QString RunUntilStep(const QString& program, const QStringList& args, int killAtStep,
                            int* exitCode) {
    return RunSayingSteps(program, args, killAtStep, [] { return true; }, exitCode);
}

// Prompts that answer Yes and keep every message, for runs whose messages
// depend on where they were stopped.
struct KeepingPrompts : Prompts {
    void Message(const QString& text) override { messages.append(text); }
    bool YesNo(const QString&) override { return true; }
    bool OkCancel(const QString&) override { return true; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
    QString OpenFileName(const FileDialogOptions&) override { return {}; }
    void Beep() override {}
    QStringList messages;
};

} // namespace zelko::test
