// ZelkoPOS: start-up in the classic order: the data module, the main window
// (creation step), the extraction window, then the showing step.

#include "app/AppWindows.h"
#include "app/MainForm.h"
#include "app/MainLogic.h"
#include "backup/DailyBackup.h"
#include "core/SettingsFile.h"
#include "core/DataForm2.h"
#include "core/ExtractBuffer.h"
#include "core/ui/ExtractForm.h"
#include "core/ui/GuardedApplication.h"
#include "core/ui/QtPrompts.h"

#include <QApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    // The daily backup a timer asks for (or, with --backup-now, one made
    // at once): no window, the result on the output, 0 when it was made.
    if (argc > 1 && (qstrcmp(argv[1], "--backup") == 0 || qstrcmp(argv[1], "--backup-now") == 0)) {
        QCoreApplication app(argc, argv);
        const zelko::BackupResult r =
            zelko::ScheduledBackup(zelko::SettingsFile::PathForProgram(QCoreApplication::applicationFilePath()),
                                   qstrcmp(argv[1], "--backup-now") == 0);
        std::fprintf(r.ok ? stdout : stderr, "%s\n", r.message.toLocal8Bit().constData());
        return r.ok ? 0 : 1;
    }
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
