// A read whose answer the link cuts is whole or an error, never fewer rows:
// the statement layer and the datasets read through a relay that cuts the
// server's answer at every one of its packets (after the column
// definitions, between rows) and in the middle of each.

#include "core/Dataset.h"
#include "core/Statement.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QStringList>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelko {
namespace {

// The number of rows inserted per test. Each row reader must produce more cut points than this.
constexpr int kRows = 30;

// Runs reads through a relay that counts and cuts the bytes the server sends, with a fresh
// connection from viaRelay for every attempt.
class ResultCutTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        QStringList rows;
        for (int i = 1; i <= kRows; ++i)
            rows.append(u"(%1, 'Item %1', %1)"_s.arg(i));
        // Inserts rows 1 to 30 in one statement, each with Description 'Item n' and Qty n.
        test::ExecOnTestDb(u"insert into stock_db (Nr, Description, Qty) values "_s + rows.join(u','));
        // An address of this process's own, apart from the private servers'
        // (127.100-199) and their relays'.
        const int pid = int(::getpid());
        relay = std::make_unique<test::Relay>(
            u"127.30.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), test::TestServer().host);
    }
    // A data module of its own on the relay.
    std::unique_ptr<TDataForm2> viaRelay() {
        // The counter gives each data module a distinct name, relayed1, relayed2 and so on. A
        // failed open is reported, but the module is still returned.
        auto form = std::make_unique<TDataForm2>(u"relayed%1"_s.arg(++m_forms));
        const test::ServerInfo s = test::TestServer();
        EXPECT_TRUE(form->Connection.Open(relay->Host(), test::TestDatabaseName(), s.user, s.password))
            << form->Connection.LastError().toStdString();
        return form;
    }
    std::unique_ptr<test::Relay> relay;
    int m_forms = 0;
};

TEST_F(ResultCutTest, AReadCutAnywhereInItsAnswerIsAnErrorNeverFewerRows) {
    // Each reader gives what it read as one text.
    struct Reader {
        const char* name;
        std::function<QString(TDataForm2&)> read;
    };
    auto rowsText = [](const std::vector<Row>& rows) {
        QStringList out;
        for (const Row& r : rows)
            out.append(r.Text(0) + u'|' + r.Text(1));
        return out.join(u',');
    };
    auto datasetText = [](Dataset& d) {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next())
            out.append(d.Text(u"Nr"_s) + u'|' + d.Text(u"Description"_s));
        return out.join(u',');
    };
    const std::vector<Reader> readers = {
        {"statement rows",
         [&](TDataForm2& d) {
             return rowsText(Statement(d.Connection, u"select Nr, Description from stock_db order by Nr"_s).Rows());
         }},
        {"statement with a bound value",
         [&](TDataForm2& d) {
             return rowsText(Statement(d.Connection,
                                       u"select Nr, Description from stock_db where Nr > ? order by Nr"_s)
                                 .Bind(0)
                                 .Rows());
         }},
        {"raw rows",
         [&](TDataForm2& d) {
             const RawRows rows =
                 Statement(d.Connection, u"select Nr, Description from stock_db order by Nr"_s).ReadRaw();
             QStringList out;
             for (int r = 0; r < rows.size(); ++r) out.append(rows.Text(r, 0) + u'|' + rows.Text(r, 1));
             return out.join(u',');
         }},
        {"a count",
         [](TDataForm2& d) {
             return QString::number(Statement(d.Connection, u"select count(*) from stock_db"_s).Value<int>(-1));
         }},
        {"dataset",
         [&](TDataForm2& d) {
             d.Query1.SetSql(u"select Nr, Description from stock_db order by Nr"_s);
             d.Query1.Open();
             return datasetText(d.Query1);
         }},
        {"dataset with a parameter",
         [&](TDataForm2& d) {
             d.Query1.SetSql(u"select Nr, Description from stock_db where Nr > :low order by Nr"_s);
             d.Query1.SetParam(u"low"_s, 0);
             d.Query1.Open();
             return datasetText(d.Query1);
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        // The whole answer, and where its packets end.
        QString whole;
        // Offsets into the answer, counted from the bytes already received before the read began.
        std::vector<long long> cuts;
        {
            auto form = viaRelay();
            const long long before = relay->BytesDown();
            whole = reader.read(*form);
            const long long size = relay->BytesDown() - before;
            long long last = 0;
            // Only packet ends strictly inside the answer count, and before each one the middle of
            // a gap wider than one byte is added. Ends at +100, +101 and +250 give cuts at 50,
            // 100, 101, 175 and 250.
            for (const long long end : relay->DownPacketEnds()) {
                if (end <= before || end >= before + size) continue;
                if (end - before - last > 1) cuts.push_back((last + end - before) / 2);
                cuts.push_back(end - before);
                last = end - before;
            }
        }
        ASSERT_FALSE(whole.isEmpty());
        // Row readers must yield more than kRows cut points and the single count more than 3, so a
        // relay that reports few packet ends fails here instead of passing on few cuts.
        ASSERT_GT(cuts.size(), reader.name == std::string("a count") ? 3u : size_t(kRows));
        for (const long long at : cuts) {
            // A new connection is needed each time because the cut one is lost. The cut is set
            // once it is open, the same point from which the first pass counted.
            auto form = viaRelay();
            relay->CutDownAfter(at);
            // Either outcome passes: the full text unchanged, or a DatabaseError marked as a lost
            // connection. Fewer rows or any other error fails.
            try {
                const QString read = reader.read(*form);
                EXPECT_EQ(read, whole) << "a read cut after " << at << " bytes was taken as whole";
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(e.ConnectionLost()) << "cut after " << at << ": " << e.message().toStdString();
            }
            // Lets the next viaRelay connection through uncut.
            relay->Restore();
        }
    }
}

// Decimals the server sends are taken to the cent exactly, whatever their form.
TEST_F(ResultCutTest, RawRowsGiveDecimalsInHundredthsExactly) {
    auto form = viaRelay();
    // Column by column, 22.80 gives 2280, '1.005' rounds to 101, '-1.004' to -100 and 1.5e1 to
    // 1500. Both null and 'x' read as 0.
    const RawRows rows = Statement(form->Connection,
                                   u"select cast(22.80 as decimal(10,2)), cast(-0.5 as decimal(10,2)), 5, "
                                   "'1.005', '-1.004', null, 1.5e1, 'x', cast(-12345678.99 as decimal(10,2))"_s)
                             .ReadRaw();
    ASSERT_EQ(rows.size(), 1);
    const qint64 expected[] = {2280, -50, 500, 101, -100, 0, 1500, 0, -1234567899};
    for (int c = 0; c < rows.columns(); ++c)
        EXPECT_EQ(rows.Hundredths(0, c), expected[c]) << c << ' ' << rows.Bytes(0, c).toByteArray().constData();
    // Zero is ambiguous, so IsNull tells the null in column 5 apart from the unreadable text in
    // column 7.
    EXPECT_TRUE(rows.IsNull(0, 5));
    EXPECT_FALSE(rows.IsNull(0, 7));
}

} // namespace
} // namespace zelko
