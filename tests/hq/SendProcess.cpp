// "Send Transactions to HQ" as a program of its own, its phases on the
// settings' head office, so that a test can kill it with SIGKILL in the
// middle. Says "step N" after each record it delivered and every message
// as "message: …"; answers Yes to every question.
//   send_to_hq_process DATABASE SETTINGS_FILE LOGGED_IN_USER_NR
#include "core/DataForm2.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "hq/HqLink.h"
#include "hq/SendToHq.h"
#include "support/ProcessRun.h"
#include "support/TestServer.h"

#include <QCoreApplication>

using namespace zelko;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    TDataForm2 data(QStringLiteral("local"));
    const test::ServerInfo server = test::TestServer();
    if (!data.Connection.Open(server.host, QString::fromLocal8Bit(argv[1]), server.user,
                              server.password))
        return 2;
    data.Settings = std::make_unique<SettingsFile>(QString::fromLocal8Bit(argv[2]));
    data.LoggedInUserNr = std::atoi(argv[3]);
    data.LoggedInRights = 5;
    data.LoggedInUser = QStringLiteral("anna");
    test::AnsweringPrompts prompts;
    test::SteppingProgress progress;
    const bool done = RunAction(prompts, [&] {
        SendToHq run(data, prompts, progress);
        TDataForm hq;
        if (!OpenHqConnection(hq, data, prompts, QStringLiteral("Can't connect to HQ")))
            return;
        run.Invoices(hq);
        run.CashUps(hq);
        run.Payments(hq);
        run.Orders(hq);
    });
    return done ? 0 : 1;
}
