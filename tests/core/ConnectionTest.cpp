// Lost connections, nesting transactions and rows put back on rollback,
// against the shared test server and a private one that is stopped,
// restarted and frozen under a connected program.

#include "core/Registry.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "core/UserAction.h"
#include "support/PrivateServer.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace zelko {
namespace {

QString idOf(TDataForm2& d) {
    return QString::number(Statement(d.Connection, u"select CONNECTION_ID()"_s).Value<qlonglong>());
}

class ConnectionTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"anna"_s, 4);
        test::ExecOnTestDb(u"insert into stock_db (Nr, Description, Qty) values (1, 'Tea', 10), "
                           "(2, 'Milk', 20)"_s);
    }
    double storedQty(int nr) {
        return Statement(data->Connection, u"select Qty from stock_db where Nr = ?"_s)
            .Bind(nr)
            .Value<double>(-1);
    }
};

TEST_F(ConnectionTest, IdleLimitAndKilledConnectionComeBackWithTheirSessionSettings) {
    Statement(data->Connection, u"set session wait_timeout = 2"_s).Execute();
    QThread::msleep(3000); // the server drops the idle connection
    EXPECT_EQ(data->CurrentRights(), 4);

    data->StockTable.Open();
    test::ExecOnTestDb(u"KILL "_s + idOf(*data));
    // Right after the kill, with no idle check: the read runs once more.
    EXPECT_EQ(data->CurrentRights(), 4);
    // Opened datasets stay usable, and the new session is strict again.
    data->StockTable.Refresh();
    EXPECT_EQ(data->StockTable.RecordCount(), 2);
    const QString mode = Statement(data->Connection, u"select @@session.sql_mode"_s).Value<QString>();
    EXPECT_TRUE(mode.contains(u"STRICT_ALL_TABLES"_s)) << mode.toStdString();

    // A write that counts down is never run twice: either it ran once, or the
    // cashier is told it may not have been stored.
    test::ExecOnTestDb(u"KILL "_s + idOf(*data));
    try {
        Statement(data->Connection, u"update stock_db set Qty = Qty - 1 where Nr = 1"_s).Execute();
        EXPECT_EQ(storedQty(1), 9);
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"it may not have been stored"_s)) << e.message().toStdString();
        EXPECT_EQ(storedQty(1), 10);
    }
}

TEST_F(ConnectionTest, ACountingWriteLostWhileItRunsIsNeverRunAgain) {
    // The connection is killed while the server works on the write: it did
    // not happen, and the program says so instead of sending it once more.
    const QString id = idOf(*data);
    std::thread killer([&] {
        auto other = NewDataForm(u"killer"_s);
        QThread::msleep(500);
        Statement(other->Connection, u"KILL "_s + id).Execute();
    });
    try {
        Statement(data->Connection,
                  u"update stock_db set Qty = Qty - 1 where Nr = 1 and sleep(3) = 0"_s)
            .Execute();
        ADD_FAILURE() << "the lost write was reported as stored";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"it may not have been stored"_s))
            << e.message().toStdString();
    }
    killer.join();
    EXPECT_EQ(storedQty(1), 10); // not taken off at all, and never twice
}

TEST_F(ConnectionTest, LostInsideATransactionUndoesTheWorkOnceAndTheNextActionWorks) {
    Dataset& stock = data->StockTable;
    stock.SetSql(u"select * from stock_db order by Nr"_s);
    stock.Open();
    {
        Transaction work(data->Connection);
        stock.Edit();
        stock.SetValue(u"Qty"_s, 99);
        stock.Post();
        test::ExecOnTestDb(u"KILL "_s + idOf(*data));
        try {
            Statement(data->Connection, u"update stock_db set Qty = 0 where Nr = 2"_s).Execute();
            FAIL() << "a statement on a lost transaction ran";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"The connection to the database server at "_s)) << e.message().toStdString();
        }
        // Nothing of the lost work runs on the new connection on its own.
        EXPECT_THROW(Statement(data->Connection, u"update stock_db set Qty = 0 where Nr = 2"_s).Execute(),
                     DatabaseError);
        EXPECT_THROW(work.Commit(), DatabaseError);
    }
    EXPECT_EQ(stock.Number(u"Qty"_s), 10); // the row in memory is the stored one again
    EXPECT_EQ(storedQty(1), 10);
    EXPECT_EQ(storedQty(2), 20);
}

TEST_F(ConnectionTest, TransactionsNestAndOnlyTheOutermostCommits) {
    auto other = NewDataForm(u"other"_s);
    auto seenByOther = [&] {
        return Statement(other->Connection, u"select count(*) from notes_db"_s).Value<int>();
    };
    {
        Transaction outer(data->Connection);
        {
            Transaction inner(data->Connection);
            Statement(data->Connection, u"insert into notes_db (Description) values ('a')"_s).Execute();
            inner.Commit();
        }
        EXPECT_EQ(seenByOther(), 0); // the inner commit committed nothing
        outer.Commit();
    }
    EXPECT_EQ(seenByOther(), 1);
    {
        Transaction outer(data->Connection);
        {
            Transaction inner(data->Connection);
            Statement(data->Connection, u"insert into notes_db (Description) values ('b')"_s).Execute();
        } // left without Commit: the whole work is undone
        EXPECT_THROW(outer.Commit(), DatabaseError);
    }
    EXPECT_EQ(seenByOther(), 1);
}

TEST_F(ConnectionTest, RollbackPutsTheDatasetRowsBackAsStored) {
    Dataset& stock = data->StockTable;
    stock.SetSql(u"select * from stock_db order by Nr"_s);
    stock.Open();
    auto rows = [&] {
        QStringList out;
        for (int r = 0; r < stock.RecordCount(); ++r)
            out << stock.ValueAt(r, u"Description"_s).toString() + u'=' +
                       QString::number(stock.ValueAt(r, u"Qty"_s).toDouble());
        return out.join(u',');
    };
    const QString before = rows();
    {
        Transaction work(data->Connection);
        stock.First();
        stock.Edit();
        stock.SetValue(u"Qty"_s, 1);
        stock.Post(); // changed
        stock.Append();
        stock.SetValue(u"Description"_s, u"Jam"_s);
        stock.Post(); // added
        stock.Locate(u"Nr"_s, 2);
        stock.Delete(); // removed
        stock.First();
        stock.Edit();
        stock.SetValue(u"Description"_s, u"half typed"_s); // an edit left open in the work
    } // rolled back
    EXPECT_FALSE(stock.Editing());
    EXPECT_EQ(rows(), before);
    stock.Refresh();
    EXPECT_EQ(rows(), before);
}

// --------------------------------------------------------- a private server

TEST(PrivateServerTest, RestartDownAndFrozenServerEachGiveOneMessageAndComeBack) {
    SetRegistryFile(QDir::tempPath() + u"/zelko-private-registry.ini"_s);
    test::PrivateServer server;
    server.Start();
    TDataForm2 data(u"private"_s);
    data.Connection.SetTimeouts({2, 2, 2});
    ASSERT_TRUE(data.Connection.Open(server.Host(), u"zelko"_s, u"zelko"_s, u"zelko"_s))
        << data.Connection.LastError().toStdString();
    Statement(data.Connection, u"delete from user_db"_s).Execute();
    Statement add(data.Connection, u"insert into user_db (UserName, Password, Rights) values ('ann', '', 4)"_s);
    add.Execute();
    data.LoggedInUserNr = add.LastInsertId().toInt();
    data.LoggedInRights = 4;

    // The program's account reaches its own database and nothing else.
    EXPECT_THROW(Statement(data.Connection, u"create database zelko_other"_s).Execute(), DatabaseError);
    EXPECT_THROW(Statement(data.Connection, u"select count(*) from mysql.user"_s).Value<int>(), DatabaseError);

    // A restart between two sales.
    server.Stop();
    server.Start();
    EXPECT_EQ(data.CurrentRights(), 4);

    // Down: one message per action, naming the server, never a refusal.
    server.Stop();
    test::ScriptedPrompts prompts;
    prompts.ExpectMessageStartingWith(u"The database server at "_s + server.Host() +
                                      u" cannot be reached: "_s);
    EXPECT_FALSE(RunAction(prompts, [&] {
        if (auto refusal = Refusal(Command::PointOfSale, data.Rights())) prompts.Message(*refusal);
        data.StockTable.Open();
        Statement(data.Connection, u"select 1"_s).Execute();
    }));
    prompts.VerifyAllAnswered();
    EXPECT_EQ(prompts.shown.size(), 1);

    // Back on the next action once the server is.
    server.Start();
    QThread::msleep(1600);
    EXPECT_EQ(data.CurrentRights(), 4);

    // Frozen: the read timeout ends the wait, then the next action works.
    QThread::msleep(1100); // idle: the connection is checked first
    server.Freeze();
    try {
        data.CurrentRights();
        ADD_FAILURE() << "a frozen server answered";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"The database server at "_s)) << e.message().toStdString();
    }
    server.Thaw();
    QThread::msleep(1600);
    EXPECT_EQ(data.CurrentRights(), 4);
}

// The link encrypted and its server verified against the CA named: the
// server's own CA gives an encrypted connection; another CA's, a certificate
// for another address, or a server that offers no encryption gives none.
TEST(PrivateServerTest, WithACaFileTheLinkIsEncryptedAndAServerOfAnotherCaIsRefused) {
    test::PrivateServer server;
    const QString ca = server.MakeTls();
    server.Start();
    auto connect = [&](const QString& caFile, QString* error = nullptr) {
        DbConnection c(u"tls"_s);
        c.SetTimeouts({3, 5, 5});
        c.SetCaFile(caFile);
        const bool ok = c.Open(server.Host(), u"zelko"_s, u"zelko"_s, u"zelko"_s);
        if (error) *error = c.LastError();
        return ok ? c.Cipher() : QString();
    };
    EXPECT_FALSE(connect(ca).isEmpty());
    EXPECT_FALSE(connect(QString()).isEmpty()); // no CA named: encrypted all the same, not verified

    // A CA of its own, that signed nothing of this server's.
    QTemporaryDir dir;
    const QString other = dir.filePath(u"other-ca.pem"_s);
    ASSERT_EQ(QProcess::execute(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                                               u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=Other CA"_s, u"-keyout"_s,
                                               dir.filePath(u"other-key.pem"_s), u"-out"_s, other}),
              0);
    QString error;
    EXPECT_TRUE(connect(other, &error).isEmpty());
    EXPECT_TRUE(error.contains(u"certificate"_s)) << error.toStdString();

    // The right CA, but reached at an address its certificate does not name
    // (a relay in between, as a server pretending to be head office would be).
    const qint64 pid = QCoreApplication::applicationPid();
    test::Relay relay(u"127.35.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), server.Host());
    DbConnection c(u"tls-name"_s);
    c.SetTimeouts({3, 5, 5});
    c.SetCaFile(ca);
    EXPECT_FALSE(c.Open(relay.Host(), u"zelko"_s, u"zelko"_s, u"zelko"_s));
    EXPECT_EQ(c.LastError(), u"the server's certificate is not for "_s + relay.Host());

    // A server that offers no encryption is refused when a CA is named.
    server.Stop();
    ASSERT_TRUE(QFile::remove(QFileInfo(ca).dir().filePath(u"server-cert.pem"_s)));
    server.Start();
    EXPECT_TRUE(connect(ca, &error).isEmpty());
    EXPECT_EQ(error, u"the server at "_s + server.Host() + u" offers no encryption"_s);
    EXPECT_TRUE(connect(QString(), &error).isEmpty()); // no CA named: a plain link, made
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

} // namespace
} // namespace zelko
