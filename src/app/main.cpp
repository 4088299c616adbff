// ZelkoPOS: start-up in the classic order: the data module, the main window
// (creation step), the extraction window, then the showing step.

#include "app/AppWindows.h"
#include "app/MainForm.h"
#include "app/MainLogic.h"
#include "core/DataForm2.h"
#include "core/ExtractBuffer.h"
#include "core/ui/ExtractForm.h"
#include "core/ui/GuardedApplication.h"
#include "core/ui/QtPrompts.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    zelko::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(zelko::MainLogic::kAppTitle);
    QApplication::setApplicationVersion(QStringLiteral(ZELKO_VERSION));

    zelko::TDataForm2 dataForm2;
    zelko::QtPrompts prompts;
    QMainWindow* mainWindow = nullptr;
    zelko::AppWindows windows(dataForm2, prompts, mainWindow);
    zelko::MainLogic logic(dataForm2, prompts, windows);
    logic.Create(QApplication::applicationFilePath());

    zelko::TMainForm form(logic);
    mainWindow = &form;
    prompts.SetParent(&form);

    zelko::ExtractBuffer extract;
    zelko::TExtractForm extractForm(extract, prompts, &form);

    if (!form.Start()) return 1;
    form.showMaximized();
    return app.exec();
}
