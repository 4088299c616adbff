// The set of books on real SQLite files made by zelko-books: identifiers
// from the counters under their lock, another program holding a file, the
// batches held for a run alone, periods, missing files and bound values.
#include "accounting/Books.h"
#include "core/DatabaseError.h"
#include "core/SettingsFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class BooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.filePath(u"books"_s);
        ASSERT_EQ(tool({u"init"_s, dir, u"anna"_s}), 0);
    }
    int tool(const QStringList& args, QString* output = nullptr) {
        QProcess p;
        p.start(QStringLiteral(ZELKO_BOOKS_TOOL), args);
        p.waitForFinished(30000);
        if (output) *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
    // Another program holding a table file for ms milliseconds.
    void hold(QProcess& other, const QString& file, int ms, bool writing = false) {
        QStringList args{QDir(dir).filePath(file), QString::number(ms)};
        if (writing) args << u"writing"_s;
        other.start(QStringLiteral(ZELKO_HOLD_TOOL), args);
        ASSERT_TRUE(other.waitForReadyRead(10000));
        ASSERT_EQ(other.readLine().trimmed(), "held");
    }
    qlonglong counter(const QString& name) {
        Books books(dir);
        books.Attach({u"Global.DB"_s});
        return books.Value(u"select "_s + name + u" from Global.DB"_s).toLongLong();
    }
    QTemporaryDir tmp;
    QString dir;
};

TEST_F(BooksTest, IdentifiersAreConsecutiveAndTheCounterIsLeftOneAbove) {
    Books books(dir);
    const qlonglong first = books.NextId(u"WNewDocID"_s, false);
    EXPECT_EQ(books.NextId(u"WNewDocID"_s, false), first + 1);
    EXPECT_EQ(counter(u"WNewDocID"_s), first + 2);
    EXPECT_EQ(books.NextId(u"WNewAccountID"_s, true), 9); // after the sample's eight accounts
    EXPECT_THROW(books.NextId(u"WNewDocID = 0; --"_s, false), DatabaseError);
}

TEST_F(BooksTest, AnotherProgramHoldingTheCountersIsWaitedForFiveAttempts) {
    // Let go within the waits of accounts and batches: the identifier comes.
    {
        QProcess other;
        hold(other, u"Global.DB"_s, 250);
        Books books(dir);
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(books.NextId(u"WNewAccountID"_s, true), 9);
        EXPECT_GE(waited.elapsed(), 100);
        other.waitForFinished();
    }
    // Held longer: the run fails and no identifier is taken.
    QProcess other;
    hold(other, u"Global.DB"_s, 1500);
    {
        Books books(dir);
        try {
            books.NextId(u"WNewDocID"_s, false);
            ADD_FAILURE() << "no failure while Global.DB was held";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"The books' counters (Global.DB) are in use"_s)) << e.message().toStdString();
        }
    }
    other.waitForFinished();
    EXPECT_EQ(counter(u"WNewDocID"_s), 1);
}

TEST_F(BooksTest, BatchesAreHeldByOneRunAlone) {
    {
        QProcess other;
        hold(other, u"BatCon.DB"_s, 4000); // longer than a run waits for it
        Books books(dir);
        try {
            books.HoldBatches();
            ADD_FAILURE() << "the run took BatCon.DB from another program";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"The batches of the books (BatCon.DB) are in use"_s)) << e.message().toStdString();
        }
        other.waitForFinished();
    }
    Books books(dir);
    books.HoldBatches();
    books.Exec(u"insert into BatCon.DB (WBatchID, SBatchNumber) values (1, 'POS1')"_s);
    QProcess other;
    other.start(QStringLiteral(ZELKO_HOLD_TOOL), {QDir(dir).filePath(u"BatCon.DB"_s), u"0"_s});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitCode(), 3); // the package cannot have it meanwhile
}

TEST_F(BooksTest, PeriodsMissingFilesAndQuotedTexts) {
    Books books(dir);
    books.Attach({u"Periods.DB"_s, u"Account.DB"_s});
    const QDate firstDay = QDate::fromString(books.Value(u"select DStartDate from Periods.DB where WPeriodID = 1"_s).toString(),
                                             Qt::ISODate);
    EXPECT_EQ(books.PeriodOf(firstDay), 1);
    EXPECT_EQ(books.PeriodOf(firstDay.addMonths(11).addDays(27)), 12);
    EXPECT_EQ(books.PeriodOf(firstDay.addDays(-1)), 0); // outside every period
    EXPECT_EQ(books.PeriodOf(firstDay.addYears(1)), 0);

    books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID) values (?, ?, ?)"_s,
               {u"D\"O'B"_s, u"O\"Brien's Hardware"_s, 99});
    EXPECT_EQ(books.Value(u"select SDescription from Account.DB where SAccountCode = ?"_s, {u"D\"O'B"_s}).toString(),
              u"O\"Brien's Hardware"_s);
    // Wider than the package's column: refused, not cut.
    EXPECT_THROW(books.Exec(u"insert into Account.DB (SAccountCode) values (?)"_s, {u"TOOLONG"_s}), DatabaseError);

    QFile::remove(QDir(dir).filePath(u"Tax.DB"_s));
    Books other(dir);
    try {
        other.Attach({u"Account.DB"_s, u"Tax.DB"_s});
        ADD_FAILURE() << "a missing file was attached";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"The books table file "_s + QDir(dir).filePath(u"Tax.DB"_s) + u" is missing."_s);
    }
    EXPECT_THROW(other.Value(u"select count(*) from Account.DB"_s), DatabaseError); // nothing attached
}

TEST_F(BooksTest, ThePathOfTheSettingsAndTheBooksTool) {
    SettingsFile settings(tmp.filePath(u"zelkopos.ini"_s));
    EXPECT_EQ(Books::PathProblem(settings), u"No Ledgermate path!"_s);
    settings.WriteString(u"LMSetup"_s, u"LMPath"_s, tmp.filePath(u"nowhere"_s));
    EXPECT_EQ(Books::PathProblem(settings), u"Ledgermate path not valid!"_s);
    settings.WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    EXPECT_EQ(Books::PathProblem(settings), QString());

    QString output;
    EXPECT_EQ(tool({u"check"_s, dir}, &output), 0);
    {
        Books books(dir);
        books.Attach({u"TransAct.DB"_s});
        books.Exec(u"insert into TransAct.DB (WTransactionID, WBatchID, WAccountID, WPeriodID, FAmount) values "
                   "(1, 7, 1, 0, 100), (2, 7, 4, 0, -90)"_s);
    }
    EXPECT_EQ(tool({u"check"_s, dir}, &output), 1);
    EXPECT_TRUE(output.contains(u"batch 7 does not balance: 10.00"_s)) << output.toStdString();
    EXPECT_EQ(tool({u"init"_s, dir}, &output), 1); // books are never made twice
    EXPECT_EQ(tool({u"accounts"_s, tmp.filePath(u"nowhere"_s)}, &output), 1);
    EXPECT_TRUE(output.contains(u"does not exist"_s));
}

TEST_F(BooksTest, ARunWaitsForThePackageAndTakesNoWriteLockOnWhatItOnlyReads) {
    Books books(dir);
    books.Attach({u"DocHead.DB"_s});
    books.Attach({u"Account.DB"_s}, true);
    // The package writing a file the run only reads, for longer than a run
    // waits: the run goes on, as it takes no write lock there.
    {
        QProcess package;
        hold(package, u"Account.DB"_s, 4000, true);
        books.Begin();
        EXPECT_EQ(books.Value(u"select count(*) from Account.DB"_s).toInt(), 8);
        books.Exec(u"insert into DocHead.DB (WDocID, SDocNo) values (1, 'N1')"_s);
        books.Commit();
        package.waitForFinished();
    }
    // The package holding a file the run writes, for half a second: waited for.
    QProcess package;
    hold(package, u"DocHead.DB"_s, 500);
    books.Begin();
    books.Exec(u"insert into DocHead.DB (WDocID, SDocNo) values (2, 'N2')"_s);
    books.Commit();
    package.waitForFinished();
    EXPECT_EQ(books.Value(u"select count(*) from DocHead.DB"_s).toInt(), 2);
    EXPECT_THROW(books.Exec(u"insert into Account.DB (WAccountID) values (99)"_s), DatabaseError); // read only
}

} // namespace
