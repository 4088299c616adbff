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
    int backups = 0;
    std::vector<QString> busy;
    std::vector<Opened> opened;
    int ended = 0;
    std::vector<QString> housing;
};

} // namespace zelko::test
