#pragma once
// The windows the main window opens. Windows still to come show a note in
// the status bar instead.

#include "app/MainLogic.h"

class QMainWindow;

namespace zelko {

class TDataForm2;
class Prompts;

class AppWindows : public MainWindows {
public:
    AppWindows(TDataForm2& data, Prompts& prompts, QMainWindow*& mainWindow)
        : m_data(data), m_prompts(prompts), m_mainWindow(mainWindow) {}
    void OpenWindow(Command command, const QString& mode) override;
    void StartHousing(const QString& path) override;
    void EndProgram() override;
    void ShowBusy(const QString& text) override;

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
    QMainWindow*& m_mainWindow;
};

} // namespace zelko
