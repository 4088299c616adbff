#pragma once
// A branch (the test database on the test server) and its head office (a
// database of the same name on a private server of the test's own), the
// branch reaching head office through a relay that can slow the link down
// or cut it.

#include "core/Connection.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Statement.h"
#include "hq/BranchAccounts.h"
#include "support/PrivateServer.h"
#include "support/ProcessRun.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <functional>
#include <memory>

namespace zelko::test {

struct StepProgress : Progress {
    void SetCaption(const QString& c) override { captions.append(c); }
    void SetMaximum(int m) override { maxima.append(m); }
    void SetPosition(int) override {}
    void SetText(const QString& t) override { text = t; }
    void Show() override {}
    void Hide() override {}
    QStringList captions;
    QList<int> maxima;
    QString text;
};

class HqTest : public DbTest {
protected:
    static void SetUpTestSuite() { StartHq(false); }
    // tls: head office offers TLS with a certificate of a private CA (hqCa)
    // and refuses connections without it (require_secure_transport).
    static void StartHq(bool tls) {
        // The private server's account may make the test's databases.
        qputenv("ZELKO_DB_SCRATCH", "1");
        server = new PrivateServer;
        if (tls) hqCa = server->MakeTls(true);
        server->Start();
        // The relay beside it: the server's own address moved by 100 in its
        // second number, so it is this process's too.
        QStringList parts = server->Host().split(QLatin1Char('.'));
        const int second = parts[1].toInt();
        parts[1] = QString::number(second < 156 ? second + 100 : second - 100);
        relay = new Relay(parts.join(QLatin1Char('.')), server->Host());
        hqHost = server->Host();
    }
    static void TearDownTestSuite() {
        delete relay;
        delete server;
        relay = nullptr;
        server = nullptr;
    }
    void SetUp() override {
        DbTest::SetUp();
        CreateFreshDatabaseOn(hqHost, TestDatabaseName());
        AtHq(QStringLiteral("insert into branch_db (Nr, Name) values (3, 'Mall')"));
        if (relay) {
            relay->Restore();
            relay->SetDelay(0);
        }
        SettingsFile& s = *data->Settings;
        const ServerInfo info = TestServer();
        s.WriteString(QStringLiteral("Login"), QStringLiteral("DataBase"), TestDatabaseName());
        s.WriteString(QStringLiteral("Login"), QStringLiteral("UserName"), info.user);
        s.WriteString(QStringLiteral("Login"), QStringLiteral("Password"),
                      EncodePassword(info.password));
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQAddress"), relay ? relay->Host() : hqHost);
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("BranchNo"),
                      QStringLiteral("3"));
        hqPassword = info.password;
        if (kBranchAccount) UseBranchAccount(3);
    }
    // The password the branch gives head office (its own account's when it has one).
    void SetHqPassword(const QString& password) {
        if (kBranchAccount)
            data->Settings->WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQPassword"),
                                        EncodePassword(password));
        else
            data->Settings->WriteString(QStringLiteral("Login"), QStringLiteral("Password"),
                                        EncodePassword(password));
    }
    // The branch logs in to head office with the account head office's
    // Branch Setup made for it, as the settings lines it gave.
    void UseBranchAccount(int branch) {
        const BranchAccount account = MakeAccountAtHq(branch);
        SettingsFile& s = *data->Settings;
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQUserName"), account.user);
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQPassword"),
                      EncodePassword(account.password));
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQDataBase"), account.user);
        hqPassword = account.password;
    }
    static BranchAccount MakeAccountAtHq(int branch) {
        DbConnection admin(QStringLiteral("hq-admin"));
        const ServerInfo info = TestServer();
        if (!admin.Open(hqHost, TestDatabaseName(), info.user, info.password))
            throw std::runtime_error(admin.LastError().toStdString());
        const BranchAccount account = MakeBranchAccount(admin, branch);
        admin.Close();
        return account;
    }
#ifdef ZELKO_HQ_BRANCH_ACCOUNT
    // Every run of the suite with a branch's own account at head office.
    static constexpr bool kBranchAccount = true;
#else
    static constexpr bool kBranchAccount = false;
#endif
    // A statement at head office.
    static void AtHq(const QString& sql) { ExecOnHost(hqHost, TestDatabaseName(), sql); }
    static QStringList HqRows(const QString& sql) {
        return RowsOnHost(hqHost, TestDatabaseName(), sql);
    }
    // Everything a send leaves at head office, without its own numbers.
    static QStringList HqState() {
        QStringList out;
        for (const char* sql :
             {"select d.InvNo, d.BranchNo, d.InvClose, d.ClientName, d.InvTotal, ifnull(c.`User`, "
              "d.CUSet), "
              "ifnull(c.`TimeStamp`, '') from invoice_db d left join cashup_db c on c.Nr = d.CUSet "
              "and d.CUSet <> 0 "
              "order by d.BranchNo, d.InvClose, d.InvNo",
              "select d.InvNo, d.InvClose, i.Description, i.Qty, i.Price, ifnull(s.LMStockNo, "
              "'-'), "
              "ifnull(s.BranchNo, '-') from invoiceitem_db i join invoice_db d on d.Nr = i.LinkId "
              "left join stock_db s "
              "on s.Nr = i.StockNo order by d.InvNo, d.InvClose, i.Description, i.Qty",
              "select LMStockNo, ifnull(BranchNo, '-'), Qty, BranchMainStockNo is not null from "
              "stock_db order by "
              "BranchNo, LMStockNo",
              "select `User`, `TimeStamp`, TotalInvoices, CountCashTotal from cashup_db order by "
              "`User`, `TimeStamp`",
              "select Description, Ammount, LinkID, BranchNo, BranchTransNr from trans_db order by "
              "BranchTransNr"})
            out += HqRows(QString::fromLatin1(sql)) << QStringLiteral("--");
        return out;
    }

    // A run from reset() measured once whole (*clean: what state() then
    // shows), then `trials` times cut by the relay at a random point (a
    // third at a random byte, a third at a statement's end, where the
    // statement arrives and its answer is lost, a third at the end of one of
    // head office's answer packets, where a result loses its rows, the link
    // back at once) and run
    // again: each rerun succeeds and leaves state() as the whole run did.
    // `afterCut` sees how each cut run ended, before the rerun.
    void
    CutAndRunAgain(int trials, const std::function<void()>& reset,
                   const std::function<bool(KeepingPrompts&)>& run,
                   const std::function<QStringList()>& state, QStringList* clean,
                   const std::function<void(bool finished, const KeepingPrompts&)>& afterCut = {}) {
        reset();
        const long long before = relay->BytesUp();
        const long long beforeDown = relay->BytesDown();
        KeepingPrompts first;
        ASSERT_TRUE(run(first)) << first.messages.join(QLatin1Char('\n')).toStdString();
        const long long whole = relay->BytesUp() - before;
        const long long wholeDown = relay->BytesDown() - beforeDown;
        *clean = state();
        auto endsWithin = [](const std::vector<long long>& all, long long from, long long size) {
            std::vector<long long> ends;
            for (const long long end : all)
                if (end > from && end < from + size) ends.push_back(end - from);
            return ends;
        };
        const std::vector<long long> ends = endsWithin(relay->PacketEnds(), before, whole + 1);
        const std::vector<long long> downEnds =
            endsWithin(relay->DownPacketEnds(), beforeDown, wholeDown);
        ASSERT_GT(ends.size(), 5u);
        ASSERT_GT(downEnds.size(), 5u);
        auto any = [](const std::vector<long long>& v) {
            return v[QRandomGenerator::global()->bounded(int(v.size()))];
        };
        for (int trial = 0; trial < trials; ++trial) {
            reset();
            const int kind = trial % 3;
            const long long at = kind == 0   ? QRandomGenerator::global()->bounded(whole)
                                 : kind == 1 ? any(ends)
                                             : any(downEnds);
            if (kind == 2)
                relay->CutDownAfter(at, true); // the link drops once and is back
            else
                relay->CutAfter(at);
            KeepingPrompts cut, again;
            const bool finished = run(cut);
            if (afterCut) afterCut(finished, cut);
            relay->Restore();
            ASSERT_TRUE(run(again)) << again.messages.join(QLatin1Char('\n')).toStdString();
            ASSERT_EQ(state(), *clean)
                << "cut after " << at << " of " << (kind == 2 ? wholeDown : whole)
                << (kind == 2 ? " bytes down: " : " bytes up: ")
                << cut.messages.join(QLatin1Char('\n')).toStdString();
        }
    }

    // The same run cut at the end of every packet of head office's answers
    // in turn (where a result loses its rows: after its columns, between
    // two rows), the link dropping once there and coming back at once (so
    // a short read would go on as if whole), each cut run followed by a run
    // again that must leave state() as one whole run does; `afterCut` sees
    // each cut run before it.
    void CutAtEveryAnswerPacket(const std::function<void()>& reset,
                                const std::function<bool(KeepingPrompts&)>& run,
                                const std::function<QStringList()>& state,
                                const std::function<void(bool finished, const KeepingPrompts&)>& afterCut = {}) {
        reset();
        const long long before = relay->BytesDown();
        KeepingPrompts first;
        ASSERT_TRUE(run(first)) << first.messages.join(QLatin1Char('\n')).toStdString();
        const long long whole = relay->BytesDown() - before;
        const QStringList clean = state();
        std::vector<long long> ends;
        for (const long long end : relay->DownPacketEnds())
            if (end > before && end < before + whole) ends.push_back(end - before);
        ASSERT_GT(ends.size(), 5u);
        for (const long long at : ends) {
            reset();
            relay->CutDownAfter(at, true);
            KeepingPrompts cut, again;
            const bool finished = run(cut);
            if (afterCut) afterCut(finished, cut);
            relay->Restore();
            ASSERT_TRUE(run(again)) << again.messages.join(QLatin1Char('\n')).toStdString();
            ASSERT_EQ(state(), clean) << "cut after " << at << " of " << whole << " bytes down: "
                                      << cut.messages.join(QLatin1Char('\n')).toStdString();
        }
    }

    static inline PrivateServer* server = nullptr;
    // Head office's server as the tests reach it (a cluster's node that stays up).
    static inline QString hqHost;
    static inline QString hqCa;
    QString hqPassword; // the branch's password at head office
    static inline Relay* relay = nullptr;
    StepProgress progress;
};

} // namespace zelko::test
