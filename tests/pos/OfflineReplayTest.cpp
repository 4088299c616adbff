// Sales kept in a till's journal while the server was away are stored on the
// server once each, whatever cuts their replay: a link cut at any packet, the
// program killed at any moment, two tills replaying at once.

#include "core/Statement.h"
#include "pos/OfflineJournal.h"
#include "pos/PosFixture.h"
#include "support/PrivateServer.h"
#include "support/ProcessRun.h"
#include "support/Relay.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class OfflineReplayTest : public test::PosFixture {
protected:
    void SetUp() override {
        PosFixture::SetUp();
        shoes = addStock({u"Shoes"_s, u"100"_s, 250, 100, 20});
        socks = addStock({u"Socks"_s, u"200"_s, 15.5, 5, 40});
        service = addStock({u"Fitting"_s, u"300"_s, 30, 0, 0, 0, true});
    }
    QString journalPath(const QString& name = u"journal"_s) const { return tmp.path() + u'/' + name + u".db"_s; }

    // A sale of these (item, quantity in hundredths) at the items' prices.
    OfflineSale sale(const std::vector<std::pair<int, qint64>>& items, const QString& tender, qint64 first,
                     qint64 second = 0, qint64 serverNr = 0) {
        OfflineSale s;
        s.serverNr = serverNr;
        s.branchNo = 1;
        s.invDate = 20261213;
        s.invBy = u"anna"_s;
        s.invoiceType = tender;
        s.firstTender = first;
        s.secondTender = second;
        for (auto [item, qty] : items) {
            OfflineLine l;
            l.stockNo = item;
            l.description = item == shoes ? u"Shoes"_s : item == socks ? u"Socks 'wool'"_s : u"Fitting"_s;
            l.price = item == shoes ? 25000 : item == socks ? 1550 : 3000;
            l.costPrice = item == shoes ? 10000 : 500;
            l.qty = qty;
            s.total += l.price * qty / 100;
            s.lines.push_back(l);
        }
        return s;
    }
    std::unique_ptr<TDataForm2> connectedVia(const QString& host) {
        auto form = std::make_unique<TDataForm2>(u"till%1"_s.arg(++m_forms));
        const test::ServerInfo s = test::TestServer();
        EXPECT_TRUE(form->Connection.Open(host, test::TestDatabaseName(), s.user, s.password))
            << form->Connection.LastError().toStdString();
        return form;
    }
    // "<InvNo>|<InvClose>|<InvoiceType>|<AmmTendered>|<Premium>|<lines>" of an offline id.
    QString storedSale(const QString& offlineId) {
        return scalar(u"select concat_ws('|', InvNo, InvClose, InvoiceType, AmmTendered, Premium, "
                      "(select group_concat(concat(StockNo, 'x', Qty) order by Nr) from invoiceitem_db l "
                      "where l.LinkId = i.Nr)) from invoice_db i where OfflineId = "_s +
                      SqlQuote(offlineId))
            .toString();
    }
    double qtyOf(int item) { return scalar(u"select Qty from stock_db where Nr = "_s + QString::number(item)).toDouble(); }

    int shoes = 0, socks = 0, service = 0;
    int m_forms = 0;
};

TEST_F(OfflineReplayTest, EachSaleIsStoredOnceNumberedWithItsLinesTenderAndStock) {
    // The sale being rung up when the link went: open on the server with a
    // line the till has since deleted; and one another till closed meanwhile.
    exec(u"insert into invoice_db (Nr, InvClose, InvNo, BranchNo, ClientName) values "
         "(500, 'Open', 0, 1, 'Cash'), (501, 'Close', 77, 1, 'Cash')"_s);
    exec(u"insert into invoiceitem_db (LinkId, StockNo, Qty) values (500, "_s + QString::number(shoes) +
         u", 1), (501, "_s + QString::number(shoes) + u", 1)"_s);

    std::vector<OfflineSale> sales = {
        sale({{shoes, 100}, {socks, 300}}, u"Cash"_s, 30000),
        sale({{socks, 150}}, u"CreditCard"_s, 2325),
        sale({{shoes, 200}, {service, 100}}, u"DoubleCR"_s, 10000, 43000),
        sale({{socks, 100}}, u"Cash"_s, 2000, 0, 500),
        sale({{socks, 100}}, u"Cash"_s, 2000, 0, 501),
    };
    {
        OfflineJournal journal(journalPath(), u"TILL1"_s);
        for (OfflineSale& s : sales) journal.Store(s);
        EXPECT_EQ(sales[0].offlineId, u"TILL1-1"_s);
        EXPECT_EQ(sales[4].offlineId, u"TILL1-5"_s);
        EXPECT_EQ(OfflineJournal::ProvisionalNumber(sales[2].offlineId), u"Offline TILL1-3"_s);
    }
    // The journal outlives the program, and is its owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(journalPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    OfflineJournal journal(journalPath(), u"TILL1"_s);
    ASSERT_EQ(journal.Waiting(), 5);
    ASSERT_EQ(ReplayOfflineSales(data->Connection, journal), 5);
    EXPECT_EQ(journal.Waiting(), 0);

    // Numbered in the journal's order from the shared sequence (past 77).
    const QString s = QString::number(socks), h = QString::number(shoes), f = QString::number(service);
    EXPECT_EQ(storedSale(u"TILL1-1"_s), u"78|Close|Cash|300.00|0.00|"_s + h + u"x1.00,"_s + s + u"x3.00"_s);
    EXPECT_EQ(storedSale(u"TILL1-2"_s), u"79|Close|CreditCard|23.25|0.00|"_s + s + u"x1.50"_s);
    EXPECT_EQ(storedSale(u"TILL1-3"_s),
              u"80|Close|DoubleCR|100.00|430.00|"_s + h + u"x2.00,"_s + f + u"x1.00"_s);
    // The open copy became the sale, its old line gone; the closed one is untouched.
    EXPECT_EQ(scalar(u"select Nr from invoice_db where OfflineId = 'TILL1-4'"_s).toInt(), 500);
    EXPECT_EQ(storedSale(u"TILL1-4"_s), u"81|Close|Cash|20.00|0.00|"_s + s + u"x1.00"_s);
    EXPECT_NE(scalar(u"select Nr from invoice_db where OfflineId = 'TILL1-5'"_s).toInt(), 501);
    EXPECT_EQ(storedSale(u"TILL1-5"_s), u"82|Close|Cash|20.00|0.00|"_s + s + u"x1.00"_s);
    EXPECT_EQ(scalar(u"select concat(InvNo, InvClose, count(*)) from invoice_db i join invoiceitem_db l "
                     "on l.LinkId = i.Nr where i.Nr = 501"_s)
                  .toString(),
              u"77Close1"_s);
    EXPECT_EQ(journal.StoredNumber(u"TILL1-3"_s), 80);
    // The cashier's sales, waiting for her cash-up and the end of shift.
    EXPECT_EQ(scalar(u"select count(*) from invoice_db where OfflineId is not null and InvBy = 'anna' "
                     "and CUSet is null and ShiftSet = '' and InvTotal > 0"_s)
                  .toInt(),
              5);
    // Stock lowered once by what was sold; a non-stock item left alone.
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 20 - 1 - 2);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 40 - 3 - 1.5 - 1 - 1);
    EXPECT_DOUBLE_EQ(qtyOf(service), 0);
    // What the owner's overview reads: the lines' cost (shoes 100.00, socks
    // and fitting 5.00 each), the items' last day; the hour is not known.
    EXPECT_EQ(scalar(u"select group_concat(concat_ws('/', OfflineId, CostTotal, ifnull(CloseTime, '-')) order by "
                     "OfflineId) from invoice_db where OfflineId in ('TILL1-1', 'TILL1-3')"_s)
                  .toString(),
              u"TILL1-1/115.00/-,TILL1-3/205.00/-"_s);
    EXPECT_EQ(scalar(u"select concat_ws('/', (select LastSold from stock_db where Nr = "_s + h +
                     u"), (select ifnull(LastSold, '-') from stock_db where Nr = "_s + f + u"))"_s)
                  .toString(),
              u"20261213/-"_s);

    // Again: nothing more.
    EXPECT_EQ(ReplayOfflineSales(data->Connection, journal), 0);
    EXPECT_EQ(scalar(u"select count(*) from invoice_db where OfflineId is not null"_s).toInt(), 5);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 33.5);
}

TEST_F(OfflineReplayTest, ASaleTheServerRefusesHalfwayLeavesNothingAndWaitsInTheJournal) {
    OfflineJournal journal(journalPath(), u"TILL1"_s);
    OfflineSale first = sale({{shoes, 100}}, u"Cash"_s, 25000);
    journal.Store(first);
    ASSERT_EQ(ReplayOfflineSales(data->Connection, journal), 1);
    // The second's invoice is stored, then its lines are refused.
    OfflineSale second = sale({{socks, 200}, {shoes, 100}}, u"Cash"_s, 28100);
    journal.Store(second);
    test::RefuseOnTestDb(u"invoiceitem_db"_s, u"insert"_s);
    try {
        ReplayOfflineSales(data->Connection, journal);
        ADD_FAILURE() << "a refused sale was taken as stored";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"refused by test"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(journal.Waiting(), 1);
    EXPECT_EQ(scalar(u"select count(*) from invoice_db"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 19);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 40);
    // Allowed again, it is stored with the next number, not one lost to the refusal.
    test::AllowOnTestDb(u"invoiceitem_db"_s, u"insert"_s);
    ASSERT_EQ(ReplayOfflineSales(data->Connection, journal), 1);
    EXPECT_EQ(storedSale(u"TILL1-2"_s), u"2|Close|Cash|281.00|0.00|"_s + QString::number(socks) + u"x2.00,"_s +
                                            QString::number(shoes) + u"x1.00"_s);
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 18);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 38);
}

TEST_F(OfflineReplayTest, ASaleOfVeryManyLinesIsStoredWhole) {
    OfflineJournal journal(journalPath(), u"TILL1"_s);
    OfflineSale s = sale(std::vector<std::pair<int, qint64>>(1201, {socks, 100}), u"Cash"_s, 2000000);
    journal.Store(s);
    ASSERT_EQ(ReplayOfflineSales(data->Connection, journal), 1);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 1201);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 40 - 1201);
}

TEST_F(OfflineReplayTest, AJournalMadeAnewNeverTakesAnotherSaleForItsOwn) {
    {
        OfflineJournal first(journalPath(u"lost"_s), u"TILL1"_s);
        OfflineSale s = sale({{shoes, 100}}, u"Cash"_s, 25000);
        first.Store(s);
        ASSERT_EQ(ReplayOfflineSales(data->Connection, first), 1);
    }
    // The till's disk was replaced: a new journal gives the same first id
    // to another sale. It is stored as a sale of its own under a free id.
    OfflineJournal fresh(journalPath(u"fresh"_s), u"TILL1"_s);
    OfflineSale s = sale({{socks, 200}}, u"Cash"_s, 3100);
    fresh.Store(s);
    ASSERT_EQ(s.offlineId, u"TILL1-1"_s);
    ASSERT_EQ(ReplayOfflineSales(data->Connection, fresh), 1);
    EXPECT_EQ(storedSale(u"TILL1-2"_s), u"2|Close|Cash|31.00|0.00|"_s + QString::number(socks) + u"x2.00"_s);
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 19);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 38);
    // Once online, a new journal starts above the server's ids.
    CatchUpOfflineIds(data->Connection, fresh);
    OfflineSale next = sale({{socks, 100}}, u"Cash"_s, 1550);
    fresh.Store(next);
    EXPECT_EQ(next.offlineId, u"TILL1-3"_s);

    // A journal of a later version of the program is left alone.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(journalPath(u"later"_s)).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "pragma user_version = 9", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    try {
        OfflineJournal later(journalPath(u"later"_s), u"TILL1"_s);
        ADD_FAILURE() << "a later journal was opened";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"later version of the program"_s)) << e.message().toStdString();
    }
}

TEST_F(OfflineReplayTest, ALinkCutAtAnyPacketOfTheReplayNeverDoublesOrLosesASale) {
    const int pid = int(::getpid());
    test::Relay relay(u"127.31.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), test::TestServer().host);
    // Every sale's statements have one length: ids, numbers and rows of as
    // many digits each time.
    OfflineJournal journal(journalPath(), u"T"_s);
    journal.CatchUp(9);
    exec(u"alter table invoice_db auto_increment = 1000"_s);
    exec(u"insert into invoice_db (InvClose, InvNo) values ('Close', 100)"_s);
    auto replayOne = [&](long long cutAfter) -> bool {
        OfflineSale s = sale({{shoes, 100}, {socks, 200}}, u"Cash"_s, 28100);
        journal.Store(s);
        auto till = connectedVia(relay.Host());
        Statement(till->Connection, u"select 1"_s).Execute(); // no check of an idle link in what follows
        relay.CutAfter(cutAfter);
        try {
            ReplayOfflineSales(till->Connection, journal);
            return true;
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.ConnectionLost()) << e.message().toStdString();
            return false;
        }
    };
    // Where the statements of one sale's replay end.
    std::vector<long long> ends;
    {
        OfflineSale s = sale({{shoes, 100}, {socks, 200}}, u"Cash"_s, 28100);
        journal.Store(s);
        auto till = connectedVia(relay.Host());
        Statement(till->Connection, u"select 1"_s).Execute();
        const long long before = relay.BytesUp();
        ASSERT_EQ(ReplayOfflineSales(till->Connection, journal), 1);
        for (const long long end : relay.PacketEnds())
            if (end > before) ends.push_back(end - before);
    }
    // begin, the id under lock, the number (two), the invoice, its lines,
    // two stock updates and the commit: the last is the commit, cut after it
    // is sent and before its answer comes.
    ASSERT_GE(ends.size(), 8u);
    int sales = 1;
    for (const long long end : ends) {
        SCOPED_TRACE(end);
        ++sales;
        EXPECT_FALSE(replayOne(end));
        relay.Restore();
        if (end == ends.back()) {
            // The commit reached the server and its answer was lost: the
            // sale is stored there, and still waits in the journal.
            int stored = 0;
            for (int i = 0; i < 100 && stored != sales; ++i, QThread::msleep(20))
                stored = scalar(u"select count(*) from invoice_db where OfflineId is not null"_s).toInt();
            EXPECT_EQ(stored, sales);
            EXPECT_EQ(journal.Waiting(), 1);
        }
        // The next action, on a link that works again, finishes the replay.
        auto till = connectedVia(test::TestServer().host);
        ReplayOfflineSales(till->Connection, journal);
        EXPECT_EQ(journal.Waiting(), 0);
        EXPECT_EQ(scalar(u"select count(*) from invoice_db where OfflineId is not null"_s).toInt(), sales);
        EXPECT_EQ(scalar(u"select max(InvNo) from invoice_db"_s).toInt(), 100 + sales);
        EXPECT_EQ(scalar(u"select count(distinct InvNo) from invoice_db where OfflineId is not null"_s).toInt(), sales);
        EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 2 * sales);
        EXPECT_DOUBLE_EQ(qtyOf(shoes), 20 - sales);
        EXPECT_DOUBLE_EQ(qtyOf(socks), 40 - 2 * sales);
    }
}

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) QThread::msleep(10);
    return done();
}

TEST_F(OfflineReplayTest, TheReplayerWaitsForTheServerAndStoresWhatWaitsOnceItAnswers) {
    {
        OfflineJournal journal(journalPath(), u"TILL1"_s);
        for (int i = 0; i < 3; ++i) {
            OfflineSale s = sale({{shoes, 100}}, u"Cash"_s, 25000);
            journal.Store(s);
        }
    }
    const int pid = int(::getpid());
    test::Relay link(u"127.34.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), test::TestServer().host);
    auto till = connectedVia(link.Host());
    link.CutAfter(0);
    OfflineReplayer replayer(journalPath(), u"TILL1"_s, till->Connection, std::chrono::milliseconds(20));
    ASSERT_TRUE(waitFor([&] { return replayer.Tries() >= 2; }));
    EXPECT_EQ(replayer.Waiting(), 3);
    EXPECT_TRUE(replayer.LastError().contains(u"cannot be reached"_s)) << replayer.LastError().toStdString();
    // The till sells on meanwhile, into the same journal.
    {
        OfflineJournal journal(journalPath(), u"TILL1"_s);
        OfflineSale s = sale({{socks, 100}}, u"Cash"_s, 1550);
        journal.Store(s);
    }
    link.Restore();
    replayer.Nudge();
    ASSERT_TRUE(waitFor([&] { return replayer.Waiting() == 0; })) << replayer.LastError().toStdString();
    EXPECT_EQ(replayer.Stored(), 4);
    EXPECT_EQ(scalar(u"select count(distinct InvNo) from invoice_db where OfflineId like 'TILL1-%'"_s).toInt(), 4);
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 17);
}

TEST_F(OfflineReplayTest, TwoReplaysOfOneJournalAtOnceStoreEachSaleOnce) {
    {
        OfflineJournal journal(journalPath(), u"TILL1"_s);
        for (int i = 0; i < 30; ++i) {
            OfflineSale s = sale({{shoes, 100}, {socks, 100}}, u"Cash"_s, 26550);
            journal.Store(s);
        }
    }
    // The till's own replay and a cash-up's, say: the id's unique index
    // stops the second insert of a sale, which is then looked at again.
    {
        OfflineReplayer one(journalPath(), u"TILL1"_s, data->Connection, std::chrono::milliseconds(10));
        OfflineReplayer two(journalPath(), u"TILL1"_s, data->Connection, std::chrono::milliseconds(10));
        ASSERT_TRUE(waitFor([&] { return one.Waiting() == 0 && two.Waiting() == 0; }))
            << one.LastError().toStdString() << two.LastError().toStdString();
    }
    EXPECT_EQ(scalar(u"select concat(count(*), ' ', count(distinct InvNo), ' ', count(distinct OfflineId)) "
                     "from invoice_db"_s)
                  .toString(),
              u"30 30 30"_s);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 60);
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 20 - 30);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 40 - 30);
}

// The replay program run on a journal; `killAfterMs` >= 0 kills it that
// long (and up to a millisecond more) after it started sending.
struct ReplayRun {
    QString said;
    bool killed = false; // before it ended
};
ReplayRun runReplay(const QString& journal, const QString& workstation, int killAfterMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZELKO_OFFLINE_REPLAY_PROCESS), {test::TestDatabaseName(), journal, workstation});
    if (!p.waitForStarted()) return {u"not started"_s};
    QString said;
    while (p.state() != QProcess::NotRunning && !said.contains(u"replaying"_s)) {
        if (!p.waitForReadyRead(60000)) break;
        said += QString::fromUtf8(p.readAll());
    }
    if (killAfterMs >= 0) {
        QThread::usleep(ulong(killAfterMs) * 1000 + QRandomGenerator::global()->bounded(1000));
        if (p.state() == QProcess::Running) ::kill(pid_t(p.processId()), SIGKILL);
    }
    p.waitForFinished(120000);
    return {said + QString::fromUtf8(p.readAll()), p.exitStatus() == QProcess::CrashExit};
}

TEST_F(OfflineReplayTest, KilledAtRandomMomentsOfAReplayAndRestartedItStoresWhatOneCleanReplayStores) {
    const QString path = journalPath();
    std::vector<OfflineSale> sales;
    {
        OfflineJournal journal(path, u"TILL1"_s);
        for (int i = 0; i < 50; ++i) {
            OfflineSale s = sale({{shoes, 100}, {socks, 100 + 50 * (i % 3)}}, u"Cash"_s, 30000);
            journal.Store(s);
            sales.push_back(s);
        }
    }
    // Each run is killed a few sales into its work, so twenty of them fall
    // on every part of a sale's replay: its statements, its commit, the mark.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    int killed = 0;
    for (int i = 0; i < 20; ++i) {
        const ReplayRun run = runReplay(path, u"TILL1"_s, int(random.bounded(6)));
        ASSERT_FALSE(run.said.contains(u"message:"_s)) << run.said.toStdString();
        killed += run.killed;
    }
    EXPECT_GE(killed, 15) << "the runs ended before they were killed";
    const ReplayRun last = runReplay(path, u"TILL1"_s, -1);
    ASSERT_FALSE(last.killed || last.said.contains(u"message:"_s)) << last.said.toStdString();

    OfflineJournal journal(path, u"TILL1"_s);
    EXPECT_EQ(journal.Waiting(), 0);
    // One clean replay: 1 to 50 in the journal's order, each with its lines.
    EXPECT_EQ(scalar(u"select group_concat(InvNo order by InvNo) = group_concat(cast(substring(OfflineId, 7) "
                     "as unsigned) order by InvNo) and count(*) = 50 and min(InvNo) = 1 and max(InvNo) = 50 "
                     "from invoice_db"_s)
                  .toInt(),
              1);
    EXPECT_EQ(scalar(u"select count(*) from invoiceitem_db"_s).toInt(), 100);
    for (const OfflineSale& s : sales)
        EXPECT_EQ(journal.StoredNumber(s.offlineId), s.seq) << s.offlineId.toStdString();
    qint64 socksSold = 0;
    for (const OfflineSale& s : sales) socksSold += s.lines[1].qty;
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 20 - 50);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 40 - socksSold / 100.0);
}

TEST_F(OfflineReplayTest, TwoTillsReplayingAtOnceGetDistinctNumbersAndLowerStockOncePerSale) {
    for (const QString& ws : {u"TILL1"_s, u"TILL2"_s}) {
        OfflineJournal journal(journalPath(ws), ws);
        for (int i = 0; i < 20; ++i) {
            // Items in both orders, so the two tills meet on their rows.
            OfflineSale s = i % 2 ? sale({{socks, 100}, {shoes, 100}}, u"Cash"_s, 30000)
                                  : sale({{shoes, 100}, {socks, 100}}, u"CreditCard"_s, 26550);
            journal.Store(s);
        }
    }
    QProcess a, b;
    for (auto [p, ws] : {std::pair{&a, u"TILL1"_s}, std::pair{&b, u"TILL2"_s}}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(ZELKO_OFFLINE_REPLAY_PROCESS), {test::TestDatabaseName(), journalPath(ws), ws});
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString said = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(u"step 20"_s)) << said.toStdString();
    }
    EXPECT_EQ(scalar(u"select concat(count(*), ' ', count(distinct InvNo), ' ', min(InvNo), ' ', max(InvNo)) "
                     "from invoice_db"_s)
                  .toString(),
              u"40 40 1 40"_s);
    EXPECT_DOUBLE_EQ(qtyOf(shoes), 20 - 40);
    EXPECT_DOUBLE_EQ(qtyOf(socks), 40 - 40);
}

} // namespace

namespace {

// The shop's server itself killed in the middle of a replay and started
// again on its data (commits on disk, as a shop runs it): each sale once.
TEST(OfflineReplayServerTest, TheServerKilledInAReplayAndRestartedOnItsDataHoldsEachSaleOnce) {
    test::PrivateServer server(true);
    server.Start();
    TDataForm2 data(u"private-replay"_s);
    data.Connection.SetTimeouts({2, 5, 5});
    ASSERT_TRUE(data.Connection.Open(server.Host(), u"zelko"_s, u"zelko"_s, u"zelko"_s))
        << data.Connection.LastError().toStdString();
    Statement(data.Connection, u"insert into stock_db (Nr, Description, Barcode, Qty, NonStockItem) values "
                               "(1, 'Tea', 'T1', 1000, 'False'), (2, 'Cup', 'C1', 1000, 'False')"_s)
        .Execute();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"journal.db"_s);
    constexpr int kSales = 400;
    {
        OfflineJournal journal(path, u"K1"_s);
        for (int i = 0; i < kSales; ++i) {
            OfflineSale s;
            s.invDate = 20261213;
            s.invBy = u"anna"_s;
            s.invoiceType = u"Cash"_s;
            for (auto [item, qty] : {std::pair{1, 100}, std::pair{2, 200}}) {
                OfflineLine l;
                l.stockNo = item;
                l.price = 500;
                l.qty = qty;
                s.lines.push_back(l);
                s.total += 5 * qty;
            }
            s.firstTender = s.total;
            journal.Store(s);
        }
    }
    {
        OfflineReplayer replayer(path, u"K1"_s, data.Connection, std::chrono::milliseconds(100));
        OfflineJournal watch(path, u"K1"_s);
        ASSERT_TRUE(waitFor([&] { return watch.Waiting() <= kSales - 20; })) << replayer.LastError().toStdString();
        server.Kill();
        EXPECT_GT(watch.Waiting(), 0);
        server.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return replayer.Waiting() == 0; }, 60000))
            << replayer.LastError().toStdString();
    }
    DbConnection check(u"private-check"_s);
    ASSERT_TRUE(check.Open(server.Host(), u"zelko"_s, u"zelko"_s, u"zelko"_s));
    EXPECT_EQ(Statement(check, u"select concat_ws('|', count(*), count(distinct OfflineId), count(distinct InvNo)) "
                               "from invoice_db where InvClose = 'Close'"_s)
                  .Value<QString>(),
              u"%1|%1|%1"_s.arg(kSales));
    EXPECT_EQ(Statement(check, u"select count(*) from invoiceitem_db"_s).Value<int>(), 2 * kSales);
    EXPECT_EQ(Statement(check, u"select group_concat(Qty order by Nr) from stock_db"_s).Value<QString>(),
              u"%1.00,%2.00"_s.arg(1000 - kSales).arg(1000 - 2 * kSales));
}

} // namespace
