// Head office on a three-node Galera cluster (scripts/galera.sh): the branch
// names the nodes, the send goes on at another node when its node is killed
// in the middle and a second send changes nothing (one clean run), and two
// branches sending to two nodes at once each arrive whole.
#include "core/Connection.h"
#include "hq/HqLink.h"
#include "support/ProcessRun.h"
#include "support/Relay.h"
#include "tests/hq/SendFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class GaleraSendTest : public test::SendToHqTest {
protected:
    static void SetUpTestSuite() {
        qputenv("ZELKO_DB_SCRATCH", "1");
        dir = new QTemporaryDir;
        galera(u"start"_s);
        hqHost = node(2); // the tests read and set up head office at a node never killed
    }
    static void TearDownTestSuite() {
        galera(u"stop"_s);
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        galera(u"start"_s); // a node killed by the test before joins again
        SendToHqTest::SetUp();
        data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, nodes());
    }
    static QString node(int i) { return u"127.0.0.14"_s + QString::number(i); }
    static QString nodes() { return node(1) + u", "_s + node(2) + u", "_s + node(3); }
    static void galera(const QString& command) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"bash"_s, {QStringLiteral(ZELKO_SOURCE_DIR) + u"/scripts/galera.sh"_s, command, u"--nodes"_s,
                            u"3"_s, u"--base"_s, node(1), u"--datadir"_s, dir->path()});
        p.waitForFinished(600000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("galera.sh " + command.toStdString() + ": " + p.readAll().toStdString());
    }
    static void killNode(int i) {
        QFile pid(dir->filePath(u"node"_s + QString::number(i) + u"/mysqld.pid"_s));
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        ::kill(pid_t(pid.readAll().trimmed().toLongLong()), SIGKILL);
    }
    // The send as its own program, on a branch database and settings file.
    QString sendProcess(const QString& database, const QString& settings, int atStep,
                        const std::function<bool()>& onStep, int* exitCode) {
        return test::RunSayingSteps(QStringLiteral(ZELKO_SEND_PROCESS),
                                    {database, settings, QString::number(data->LoggedInUserNr)}, atStep, onStep,
                                    exitCode);
    }
    static inline QTemporaryDir* dir = nullptr;
};

TEST_F(GaleraSendTest, ANodeKilledInTheMiddleOfASendThenSentAgainGivesOneCleanRun) {
    branchDay();
    ASSERT_TRUE(send());
    const QStringList clean = HqState();
    freshHqDay();
    // The send begins at the first node; killed after the second document,
    // the send carries on at another node to its end.
    int exitCode = 0;
    const QString said = sendProcess(test::TestDatabaseName(), tmp.filePath(u"zelkopos.ini"_s), 2,
                                     [] {
                                         killNode(1);
                                         return false;
                                     },
                                     &exitCode);
    EXPECT_EQ(exitCode, 0) << said.toStdString();
    DbConnection first(u"node-1"_s);
    first.SetTimeouts({2, 5, 5});
    const test::ServerInfo info = test::TestServer();
    EXPECT_FALSE(first.Open(node(1), test::TestDatabaseName(), info.user, info.password)); // it was killed
    EXPECT_EQ(unsent(), 0) << said.toStdString();
    EXPECT_EQ(HqState(), clean) << said.toStdString();
    // Sent again with the node still away: nothing more.
    test::ExecOnTestDb(u"update invoice_db set SyncHQ = null"_s);
    test::ExecOnTestDb(u"update cashup_db set SyncHQ = null"_s);
    test::ExecOnTestDb(u"update trans_db set SyncHQ = null"_s);
    const QString again = sendProcess(test::TestDatabaseName(), tmp.filePath(u"zelkopos.ini"_s), 0, {}, &exitCode);
    EXPECT_EQ(exitCode, 0) << again.toStdString();
    EXPECT_EQ(HqState(), clean);
}

// The first node reached through a relay that goes away for good at the end
// of one of the run's statements (the statement done, its answer lost: a
// document's commit among them): the run goes on at another node, the record
// under way done again there, and ends as one clean run.
TEST_F(GaleraSendTest, ANodeGoneAtAnyStatementTheRunEndsAtAnotherAsOneCleanRun) {
    branchDay();
    ASSERT_TRUE(send());
    const QStringList clean = HqState();
    test::Relay first(u"127.100.0.141"_s, node(1));
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, first.Host() + u", "_s + node(2) + u", "_s + node(3));
    auto reset = [&] {
        freshHqDay();
        first.Restore();
    };
    auto phases = [this](test::KeepingPrompts& said) {
        return RunAction(said, [&] {
            SendToHq run(*data, said, progress);
            TDataForm hq;
            if (!OpenHqConnection(hq, *data, said, u"Can't connect to HQ, Please try again later!"_s)) return;
            run.Invoices(hq);
            run.CashUps(hq);
            run.Payments(hq);
        });
    };
    reset();
    const long long before = first.BytesUp();
    test::KeepingPrompts whole;
    ASSERT_TRUE(phases(whole));
    const long long size = first.BytesUp() - before;
    EXPECT_EQ(HqState(), clean);
    std::vector<long long> ends;
    for (const long long end : first.PacketEnds())
        if (end > before && end < before + size) ends.push_back(end - before);
    ASSERT_GT(ends.size(), 20u);
    // Every third statement's end, the last ones (the payments) among them.
    for (std::size_t i = 0; i < ends.size(); i += 3) {
        reset();
        first.CutAfter(ends[i]);
        test::KeepingPrompts said;
        EXPECT_TRUE(phases(said)) << said.messages.join(u'\n').toStdString();
        EXPECT_EQ(said.messages.filter(u"connect"_s, Qt::CaseInsensitive), QStringList()) << "cut after " << ends[i];
        EXPECT_EQ(unsent(), 0) << "cut after " << ends[i];
        ASSERT_EQ(HqState(), clean) << "cut after " << ends[i] << " of " << size;
    }
}

TEST_F(GaleraSendTest, TwoBranchesSendingToTwoNodesAtOnceArriveWhole) {
    branchDay();
    // Branch 2: the same day in a database of its own, sent to another node.
    const QString two = test::TestDatabaseName() + u"_two"_s;
    test::CreateFreshDatabase(two);
    for (const char* table : {"invoice_db", "invoiceitem_db", "stock_db", "cashup_db", "trans_db", "user_db"})
        test::ExecOn(two, u"insert into "_s + QLatin1StringView(table) + u" select * from "_s +
                              test::TestDatabaseName() + u'.' + QLatin1StringView(table));
    test::ExecOn(two, u"update invoice_db set BranchNo = 2 where BranchNo = 3"_s);
    test::ExecOn(two, u"update trans_db set BranchNo = 2 where BranchNo = 3"_s);
    AtHq(u"insert into branch_db (Nr, Name) values (2, 'Station')"_s);
    const QString settingsTwo = tmp.filePath(u"two.ini"_s);
    QFile::copy(tmp.filePath(u"zelkopos.ini"_s), settingsTwo);
    {
        SettingsFile s(settingsTwo);
        s.WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"2"_s);
        s.WriteString(u"BranchSetup"_s, u"HQAddress"_s, node(2));
    }
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, node(1));

    // One after the other, then both at once from the same start.
    auto reset = [&] {
        freshHqDay();
        test::ExecOn(two, u"update invoice_db set SyncHQ = null"_s);
        test::ExecOn(two, u"update cashup_db set SyncHQ = null"_s);
        test::ExecOn(two, u"update trans_db set SyncHQ = null"_s);
    };
    auto run = [&](const QString& database, const QString& settings) {
        int exitCode = 0;
        const QString said = sendProcess(database, settings, 0, {}, &exitCode);
        EXPECT_EQ(exitCode, 0) << said.toStdString();
    };
    reset();
    run(test::TestDatabaseName(), tmp.filePath(u"zelkopos.ini"_s));
    run(two, settingsTwo);
    // The two branches' rows of one document come in either order.
    auto state = [] {
        QStringList rows = HqState();
        rows.sort();
        return rows;
    };
    const QStringList apart = state();
    ASSERT_EQ(HqRows(u"select count(distinct BranchNo) from invoice_db where BranchNo in (2, 3)"_s),
              QStringList{u"2"_s});
    for (int trial = 0; trial < 3; ++trial) {
        reset();
        QProcess a, b;
        for (auto [p, database, settings] : {std::tuple{&a, test::TestDatabaseName(), tmp.filePath(u"zelkopos.ini"_s)},
                                             std::tuple{&b, two, settingsTwo}}) {
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral(ZELKO_SEND_PROCESS),
                     {database, settings, QString::number(data->LoggedInUserNr)});
        }
        for (QProcess* p : {&a, &b}) {
            ASSERT_TRUE(p->waitForFinished(300000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        }
        EXPECT_EQ(state(), apart) << "trial " << trial;
    }
    test::DropDatabase(two);
}

} // namespace
