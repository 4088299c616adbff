// The replay of a till's journal as a program of its own, so that a test can
// kill it with SIGKILL at any moment of it. Says "replaying" when it starts
// sending, "step <n>" after each sale the journal marked as stored, and
// "message: …" when the replay fails.
//   offline_replay_process DATABASE JOURNAL WORKSTATION
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "pos/OfflineJournal.h"
#include "support/ProcessRun.h"
#include "support/TestServer.h"

#include <QCoreApplication>

using namespace zelko;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    TDataForm2 data(QStringLiteral("local"));
    const test::ServerInfo server = test::TestServer();
    if (!data.Connection.Open(server.host, QString::fromLocal8Bit(argv[1]), server.user, server.password))
        return 2;
    try {
        OfflineJournal journal(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        test::Say(QStringLiteral("replaying"));
        int steps = 0;
        ReplayOfflineSales(data.Connection, journal, [&](const OfflineSale&, qint64) {
            test::Say(QStringLiteral("step ") + QString::number(++steps));
        });
    } catch (const DatabaseError& e) {
        test::Say(QStringLiteral("message: ") + e.message());
        return 1;
    }
    return 0;
}
