#pragma once
#include "app/MainLogic.h"

#include <QString>
#include <vector>

namespace zelko::test {

// Records the windows the main window asked to open.
class RecordingWindows : public MainWindows {
public:
    struct Opened {
        Command command;
        QString mode;
    };
    void OpenWindow(Command command, const QString& mode) override {
        opened.push_back({command, mode});
    }
    void StartHousing(const QString& path) override { housing.push_back(path); }
    void EndProgram() override { ++ended; }
    void ShowBusy(const QString& text) override { busy.push_back(text); }
    void StartBackup() override { ++backups; }
    // Runs the work at once, recording the caption, each step's text and
    // bar, and an empty text when it ends.
    void RunInSteps(const QString& caption, const std::function<void(const StepReport&)>& work) override {
        busy.push_back(caption);
        struct Done {
            std::vector<QString>& busy;
            ~Done() { busy.push_back(QString()); }
        } done{busy};
        work([this](int step, int total, const QString& text) {
            busy.push_back(text);
            bars.emplace_back(step, total);
        });
    }
    std::vector<std::pair<int, int>> bars;
    int backups = 0;
    std::vector<QString> busy;
    std::vector<Opened> opened;
    int ended = 0;
    std::vector<QString> housing;
};

} // namespace zelko::test
