// The end of shift for all users as a program of its own, so that a test can
// kill it with SIGKILL in the middle. Says "step N" after each record it
// carried, every message as "message: …" and every error log line as
// "log: …"; answers Yes to the question and cancels the save dialog.
// With "purchases" it sends the waiting purchase invoices instead.
//   end_of_shift_process DATABASE SETTINGS_FILE LOGGED_IN_USER_NR [purchases]
#include "cashup/EndOfShift.h"
#include "core/DataForm2.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "support/ProcessRun.h"
#include "support/TestServer.h"

#include <QCoreApplication>

using namespace zelko;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) return 2;
    TDataForm2 data(QStringLiteral("local"));
    const test::ServerInfo server = test::TestServer();
    if (!data.Connection.Open(server.host, QString::fromLocal8Bit(argv[1]), server.user, server.password)) return 2;
    data.Settings = std::make_unique<SettingsFile>(QString::fromLocal8Bit(argv[2]));
    data.LoggedInUserNr = std::atoi(argv[3]);
    data.LoggedInRights = 5;
    data.LoggedInUser = QStringLiteral("boss");
    test::AnsweringPrompts prompts;
    test::SteppingProgress progress;
    EndOfShift shift(data, prompts, progress);
    const bool purchases = argc == 5 && QByteArray(argv[4]) == "purchases";
    const bool done = RunAction(prompts, [&] {
        if (purchases)
            shift.SendPurchases();
        else
            shift.AllUsers(false);
    });
    for (const QString& line : shift.Log().Lines())
        test::Say(QStringLiteral("log: ") + line);
    return done ? 0 : 1;
}
