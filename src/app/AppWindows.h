#pragma once
// The windows the main window opens. Windows still to come show a note in
// the status bar instead.

#include "app/MainLogic.h"
#include "pos/ui/TillWindows.h"

#include <memory>

class QMainWindow;
class QProgressDialog;

namespace zelko {

class TDataForm2;
class Prompts;

class AppWindows : public MainWindows, public TillWindows {
public:
    AppWindows(TDataForm2& data, Prompts& prompts, QMainWindow*& mainWindow);
    ~AppWindows() override;
    void OpenWindow(Command command, const QString& mode) override;
    void StartHousing(const QString& path) override;
    void EndProgram() override;
    void ShowBusy(const QString& text) override;
    void StartBackup() override;
    void RunInSteps(const QString& caption, const std::function<void(const StepReport&)>& work) override;
    void OpenSaleLayBuy(InvoiceLogic& sale, QWidget* till) override;
    void OpenCashMovement(QWidget* till) override;
    void NoSale(QWidget* till) override;

private:
    void showBusy(const QString& text);
    TDataForm2& m_data;
    Prompts& m_prompts;
    QMainWindow*& m_mainWindow;
    // While a backup or restore runs: a window of the program's own that
    // takes every click and key, and cannot be closed before it ends.
    std::unique_ptr<QProgressDialog> m_busy;
};

} // namespace zelko
