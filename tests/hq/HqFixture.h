#pragma once
// A branch (the test database on the test server) and its head office (a
// database of the same name on a private server of the test's own), the
// branch reaching head office through a relay that can slow the link down
// or cut it.

#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Statement.h"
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
    static void SetUpTestSuite() {
        // The private server's account may make the test's databases.
        qputenv("ZELKO_DB_SCRATCH", "1");
        server = new PrivateServer;
        server->Start();
        // The relay beside it: the server's own address moved by 100 in its
        // second number, so it is this process's too.
        QStringList parts = server->Host().split(QLatin1Char('.'));
        const int second = parts[1].toInt();
        parts[1] = QString::number(second < 156 ? second + 100 : second - 100);
        relay = new Relay(parts.join(QLatin1Char('.')), server->Host());
    }
    static void TearDownTestSuite() {
        delete relay;
        delete server;
        relay = nullptr;
        server = nullptr;
    }
    void SetUp() override {
        DbTest::SetUp();
        CreateFreshDatabaseOn(server->Host(), TestDatabaseName());
        relay->Restore();
        relay->SetDelay(0);
        SettingsFile& s = *data->Settings;
        const ServerInfo info = TestServer();
        s.WriteString(QStringLiteral("Login"), QStringLiteral("DataBase"), TestDatabaseName());
        s.WriteString(QStringLiteral("Login"), QStringLiteral("UserName"), info.user);
        s.WriteString(QStringLiteral("Login"), QStringLiteral("Password"),
                      EncodePassword(info.password));
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQAddress"), relay->Host());
        s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("BranchNo"),
                      QStringLiteral("3"));
    }
    // A statement at head office.
    static void AtHq(const QString& sql) { ExecOnHost(server->Host(), TestDatabaseName(), sql); }
    static QStringList HqRows(const QString& sql) {
        return RowsOnHost(server->Host(), TestDatabaseName(), sql);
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
    // shows), then `trials` times cut by the relay at a random point (every
    // other one at a statement's end, where the statement arrives and its
    // answer is lost) and run again: each rerun succeeds and leaves state()
    // as the whole run did. `afterCut` sees how each cut run ended.
    void
    CutAndRunAgain(int trials, const std::function<void()>& reset,
                   const std::function<bool(KeepingPrompts&)>& run,
                   const std::function<QStringList()>& state, QStringList* clean,
                   const std::function<void(bool finished, const KeepingPrompts&)>& afterCut = {}) {
        reset();
        const long long before = relay->BytesUp();
        KeepingPrompts first;
        ASSERT_TRUE(run(first)) << first.messages.join(QLatin1Char('\n')).toStdString();
        const long long whole = relay->BytesUp() - before;
        *clean = state();
        std::vector<long long> ends;
        for (const long long end : relay->PacketEnds())
            if (end > before && end <= before + whole) ends.push_back(end - before);
        ASSERT_GT(ends.size(), 5u);
        for (int trial = 0; trial < trials; ++trial) {
            reset();
            const long long at = trial % 2
                                     ? ends[QRandomGenerator::global()->bounded(int(ends.size()))]
                                     : QRandomGenerator::global()->bounded(whole);
            relay->CutAfter(at);
            KeepingPrompts cut, again;
            const bool finished = run(cut);
            relay->Restore();
            ASSERT_TRUE(run(again)) << again.messages.join(QLatin1Char('\n')).toStdString();
            ASSERT_EQ(state(), *clean)
                << "cut after " << at << " of " << whole
                << " bytes: " << cut.messages.join(QLatin1Char('\n')).toStdString();
            if (afterCut) afterCut(finished, cut);
        }
    }

    static inline PrivateServer* server = nullptr;
    static inline Relay* relay = nullptr;
    StepProgress progress;
};

} // namespace zelko::test
