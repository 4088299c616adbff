/*
 * Exercises Dataset against the test database: posting with keys and column defaults read back,
 * navigation and Locate options, edit, cancel and delete, server errors raised as DatabaseError,
 * awkward text through SqlQuote and SqlLikeEscape, scratch queries, Refresh keeping the current
 * record, master and detail following, held datasets that send nothing, raw and prepared reading,
 * and Statement's placeholders. Each dataset's state is read back from the form as text such as
 * Browse, Insert, Edit or Other state. Rows also come from direct inserts, so a test can change
 * data behind a dataset before calling Refresh.
 */
#include "core/DataForm2.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "support/TestDb.h"

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::DbTest;

namespace {

class DatasetTest : public DbTest {
protected:
    // The dataset must already be open; only Description, Barcode and SalesPrice are set, and the
    // other columns take their defaults.
    void addStock(const QString& description, const QString& barcode, double price) {
        Dataset& s = data->StockTable;
        s.Append();
        s.SetValue(u"Description"_s, description);
        s.SetValue(u"Barcode"_s, barcode);
        s.SetValue(u"SalesPrice"_s, price);
        s.Post();
    }
};

TEST_F(DatasetTest, AppendPostsAndReadsBackKeyAndColumnDefaults) {
    Dataset& s = data->StockTable;
    s.Open();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(data->StockState, u"Browse"_s);
    s.Append();
    EXPECT_EQ(data->StockState, u"Insert"_s);
    s.SetValue(u"Description"_s, u"Blue pen"_s);
    s.SetValue(u"SalesPrice"_s, u"12.50"_s); // typed text becomes a number
    s.Post();
    EXPECT_EQ(data->StockState, u"Browse"_s);
    // A key above zero shows that the stored row, with its key, was read back.
    EXPECT_GT(s.Integer(u"Nr"_s), 0);
    EXPECT_DOUBLE_EQ(s.Number(u"SalesPrice"_s), 12.5);
    EXPECT_EQ(s.Text(u"NonStockItem"_s), u"False"_s); // column default read back
    EXPECT_DOUBLE_EQ(s.Number(u"AlertQty"_s), 1);
    EXPECT_TRUE(s.IsNull(u"BranchNo"_s));

    s.Close();
    // Close moves the state text to Other state; reopening reads the posted row from the server.
    EXPECT_EQ(data->StockState, u"Other state"_s);
    s.Open();
    ASSERT_EQ(s.RecordCount(), 1);
    EXPECT_EQ(s.Text(u"Description"_s), u"Blue pen"_s);
}

TEST_F(DatasetTest, NavigationLocateEditCancelDelete) {
    Dataset& s = data->StockTable;
    s.Open();
    addStock(u"Apple"_s, u"111"_s, 1);
    addStock(u"apricot"_s, u"222"_s, 2);
    addStock(u"Banana"_s, u"333"_s, 3);

    s.First();
    EXPECT_TRUE(s.Bof());
    EXPECT_EQ(s.Text(u"Description"_s), u"Apple"_s);
    int seen = 0;
    for (s.First(); !s.Eof(); s.Next())
        ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(s.Text(u"Description"_s), u"Banana"_s); // Eof stays on the last record
    s.Last();
    s.Prior();
    EXPECT_EQ(s.Text(u"Description"_s), u"apricot"_s);

    // The first option ignores case and the second allows a partial key: APR finds apricot only
    // when case is ignored.
    EXPECT_TRUE(s.Locate(u"Description"_s, u"APR"_s, {true, true}));
    EXPECT_EQ(s.Text(u"Barcode"_s), u"222"_s);
    EXPECT_FALSE(s.Locate(u"Description"_s, u"APR"_s, {false, true})); // case matters
    EXPECT_FALSE(s.Locate(u"Barcode"_s, u"33"_s));                     // whole value only
    EXPECT_FALSE(s.Locate(u"Description"_s, u"nana"_s, {true, true}));  // a partial key starts the text
    EXPECT_EQ(s.Text(u"Barcode"_s), u"222"_s);                         // failed locate stays put
    EXPECT_TRUE(s.Locate(u"SalesPrice"_s, 3));
    EXPECT_EQ(s.Text(u"Description"_s), u"Banana"_s);

    s.Edit();
    EXPECT_EQ(data->StockState, u"Edit"_s);
    s.SetValue(u"Description"_s, u"Plantain"_s);
    s.Cancel();
    EXPECT_EQ(s.Text(u"Description"_s), u"Banana"_s);

    s.Edit();
    s.SetValue(u"Description"_s, u"Plantain"_s);
    s.First(); // moving stores the edit
    EXPECT_EQ(data->StockState, u"Browse"_s);
    // Refresh reads from the server again, so finding Plantain shows the edit was stored, not just
    // kept in memory.
    s.Refresh();
    EXPECT_TRUE(s.Locate(u"Description"_s, u"Plantain"_s));

    s.Delete();
    // Delete removes the row from both the cursor and the server: the count is 2 before and after
    // Refresh.
    EXPECT_EQ(s.RecordCount(), 2);
    s.Refresh();
    EXPECT_EQ(s.RecordCount(), 2);
    EXPECT_FALSE(s.Locate(u"Description"_s, u"Plantain"_s));
}

TEST_F(DatasetTest, StoreErrorShowsTheDatabaseMessageAndKeepsTheRecordInEdit) {
    Dataset& s = data->StockTable;
    s.Open();
    s.Append();
    s.SetValue(u"Description"_s, QString(46, u'x')); // column is 45 wide; strict mode refuses
    try {
        s.Post();
        FAIL() << "a too long description must not be stored";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"Data too long"_s)) << e.what();
    }
    // The record stays in Insert after the refusal, so the value can be shortened and posted
    // again.
    EXPECT_EQ(data->StockState, u"Insert"_s);
    s.SetValue(u"Description"_s, QString(45, u'x'));
    s.Post();
    EXPECT_EQ(s.Text(u"Description"_s).size(), 45);
    // FieldWidth gives a text column's declared width, and 0 for a number column such as Qty.
    EXPECT_EQ(s.FieldWidth(u"Description"_s), 45);
    EXPECT_EQ(s.FieldWidth(u"ExtraDescr"_s), 255);
    EXPECT_EQ(s.FieldWidth(u"Qty"_s), 0);
}

TEST_F(DatasetTest, LettersInANumberFieldAreRefusedAndChangeNothing) {
    Dataset& s = data->StockTable;
    s.Open();
    addStock(u"Pen"_s, u"1"_s, 5);
    s.Edit();
    // The refused text throws from SetValue itself, not at Post, and the field keeps 5.
    EXPECT_THROW(s.SetValue(u"SalesPrice"_s, u"12abc"_s), DatabaseError);
    EXPECT_DOUBLE_EQ(s.Number(u"SalesPrice"_s), 5);
    s.Cancel();
}

TEST_F(DatasetTest, QuotesBackslashesAndNonAsciiStoreAndReadBackUnchanged) {
    const QString names[] = {u"O\"Neil"_s, u"12\" Pizza"_s, u"Tom's \\ 100% _x_"_s,
                             u"Zoë Ångström 密"_s, u"\"; drop table stock_db; --"_s};
    Dataset& s = data->StockTable;
    s.Open();
    for (const QString& n : names)
        addStock(n, n.left(30), 1);
    for (const QString& n : names) {
        // through the dataset cursor ...
        s.Refresh();
        EXPECT_TRUE(s.Locate(u"Description"_s, n)) << n.toStdString();
        // ... and through a scratch query with the value placed in the SQL text
        Dataset& q = data->Query1;
        q.Close();
        q.SqlClear();
        q.SqlAdd(u"select Description from stock_db"_s);
        // SqlQuote must turn each name into one literal, so the where clause matches exactly its
        // own row.
        q.SqlAdd(u"where Description = "_s + SqlQuote(n));
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1) << n.toStdString();
        EXPECT_EQ(q.Text(u"Description"_s), n);
    }
    // LIKE with typed wildcards finds only the literal text
    Dataset& q = data->Query2;
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"select count(*) as n from stock_db"_s);
    // SqlLikeEscape makes % and _ literal; only the Tom's name holds this text, and it is also the
    // only name with a backslash.
    q.SqlAdd(u"where Description like \"%"_s + SqlLikeEscape(u"100% _x"_s) + u"%\""_s);
    q.Open();
    EXPECT_EQ(q.Integer(u"n"_s), 1);
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"select count(*) as n from stock_db where Description like \"%"_s +
             SqlLikeEscape(u"\\"_s) + u"%\""_s);
    q.Open();
    EXPECT_EQ(q.Integer(u"n"_s), 1);
}

TEST_F(DatasetTest, ScratchQueryExecutesAndReportsRowsAndErrors) {
    Dataset& q = data->Query1;
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"insert into user_db (UserName, Password, Rights)"_s);
    q.SqlAdd(u"values ("_s + SqlQuote(u"a\"b"_s) + u", \"x\", 3)"_s);
    q.ExecSql();
    // RowsAffected gives the count of the last ExecSql; the update hits only the user just
    // inserted with Rights 3.
    EXPECT_EQ(q.RowsAffected(), 1);
    q.SqlClear();
    q.SqlAdd(u"update user_db set Rights = 4 where Rights = 3"_s);
    q.ExecSql();
    EXPECT_EQ(q.RowsAffected(), 1);
    q.SqlClear();
    q.SqlAdd(u"update no_such_table set x = 1"_s);
    EXPECT_THROW(q.ExecSql(), DatabaseError);
    // a select over two tables is read-only
    q.SqlClear();
    q.SqlAdd(u"select * from user_db, global_db"_s);
    q.Open();
    EXPECT_THROW(q.Edit(), DatabaseError);
}

TEST_F(DatasetTest, StatusCodesCompareCaseSensitively) {
    test::ExecOnTestDb(
        u"insert into invoice_db (InvClose, InvNo) values ('LaybO', 1), ('LAYBO', 2)"_s);
    Dataset& q = data->Query1;
    q.SqlClear();
    q.SqlAdd(u"select InvNo from invoice_db where InvClose = 'LaybO'"_s);
    q.Open();
    // The two codes differ only in case, and just one row matches, so comparing InvClose takes
    // case into account.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Integer(u"InvNo"_s), 1);
}

TEST_F(DatasetTest, RefreshKeepsTheCurrentRecordWhenRowsBeforeItGo) {
    Dataset& s = data->StockTable;
    // SetSql gives the dataset its own order, so RecNo below counts rows in Description order.
    s.SetSql(u"select * from stock_db order by Description"_s);
    s.Open();
    addStock(u"Apple"_s, u"111"_s, 1);
    addStock(u"Banana"_s, u"333"_s, 3);
    addStock(u"Cherry"_s, u"444"_s, 4);
    ASSERT_TRUE(s.Locate(u"Description"_s, u"Banana"_s));
    test::ExecOnTestDb(u"delete from stock_db where Description = 'Apple'"_s);
    s.Refresh();
    EXPECT_EQ(s.Text(u"Description"_s), u"Banana"_s);
    // With Apple gone, Banana is row 0: Refresh finds the current record again instead of keeping
    // its old row number.
    EXPECT_EQ(s.RecNo(), 0);
    // A row put in before it elsewhere: the same record, one line further down.
    test::ExecOnTestDb(u"insert into stock_db (Description) values ('Aardvark')"_s);
    s.Refresh();
    EXPECT_EQ(s.Text(u"Description"_s), u"Banana"_s);
    EXPECT_EQ(s.RecNo(), 1);
    // The record itself deleted elsewhere: the row now in its place.
    test::ExecOnTestDb(u"delete from stock_db where Description = 'Banana'"_s);
    s.Refresh();
    EXPECT_EQ(s.Text(u"Description"_s), u"Cherry"_s);
}

TEST_F(DatasetTest, ADetailShowsOnlyItsMastersLinesWhateverItsSelectSays) {
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose) values (1, 'Open'), (2, 'Open')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Description) values "
                       "(1, 'b'), (1, 'a'), (2, 'c')"_s);
    Dataset& inv = data->InvoiceTable;
    Dataset& lines = data->InvoiceItemTable;
    // An order of its own, and a condition with "or" that must stay whole.
    lines.SetSql(u"select * from invoiceitem_db where Description = 'a' or Description = 'b' "
                 "or Description = 'c' order by Description"_s);
    inv.SetSql(u"select * from invoice_db order by Nr"_s);
    inv.Open();
    lines.Open();
    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < lines.RecordCount(); ++r) out << lines.ValueAt(r, u"Description"_s).toString();
        return out.join(u',');
    };
    // Every line matches the select, yet the detail shows only the current invoice's lines in its
    // own order: a,b for Nr 1, then c for Nr 2.
    EXPECT_EQ(shown(), u"a,b"_s);
    inv.Next();
    EXPECT_EQ(shown(), u"c"_s);
    // A new line takes its master's link.
    lines.Append();
    lines.SetValue(u"Description"_s, u"d"_s);
    lines.Post();
    // Read straight from the table, the new line's LinkId is 2, the invoice that was current when
    // it was appended.
    EXPECT_EQ(Statement(data->Connection, u"select LinkId from invoiceitem_db where Description = 'd'"_s)
                  .Value<int>(),
              2);
}

// The till's sale while the server is away: what is typed stays in memory,
// nothing is sent, and the guard that reads the stored state is not asked.
TEST_F(DatasetTest, AHeldMasterAndDetailKeepTheirChangesInMemoryAndSendNothing) {
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose) values (1, 'Open')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (Nr, LinkId, Description) values (10, 1, 'a'), (11, 1, 'b')"_s);
    Dataset& inv = data->InvoiceTable;
    Dataset& lines = data->InvoiceItemTable;
    inv.SetSql(u"select * from invoice_db order by Nr"_s);
    inv.Open();
    lines.Open();
    ASSERT_EQ(lines.RecordCount(), 2);
    int guards = 0;
    // BeforeStore counts each call, and the test expects none while the datasets are held.
    lines.BeforeStore = [&](Dataset&) { ++guards; };
    QStringList sent;
    // The observer collects every statement text the connection sends; while held it must stay
    // empty.
    data->Connection.SetStatementObserver([&](const QString& text) { sent << text; });
    inv.SetHeld(true);
    lines.SetHeld(true);

    // The sale on screen goes on: a line changed, one deleted, one added.
    lines.First();
    lines.Edit();
    lines.SetValue(u"Qty"_s, 3);
    lines.Post();
    lines.Next();
    lines.Delete();
    lines.Append();
    lines.SetValue(u"Description"_s, u"c"_s);
    lines.Post();
    // A line appended while held gets a key below zero, -1 for the first, and still copies the
    // master's LinkId 1.
    EXPECT_EQ(lines.Integer(u"Nr"_s), -1);
    EXPECT_EQ(lines.Integer(u"LinkId"_s), 1);
    // Neither RefreshRecord nor Refresh reads the server while held: the edited Qty 3 and the new
    // line c remain, and the deleted b stays gone.
    lines.RefreshRecord();
    lines.Refresh();
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(lines.ValueAt(0, u"Qty"_s).toDouble(), 3);
    EXPECT_EQ(lines.ValueAt(1, u"Description"_s).toString(), u"c"_s);

    // A new sale starts with no lines and keys of its own below zero.
    inv.Append();
    inv.SetValue(u"InvClose"_s, u"Open"_s);
    inv.Post();
    EXPECT_LT(inv.Integer(u"Nr"_s), 0);
    EXPECT_EQ(lines.RecordCount(), 0);
    lines.Append();
    lines.SetValue(u"Description"_s, u"d"_s);
    lines.Post();
    EXPECT_EQ(lines.Integer(u"LinkId"_s), inv.Integer(u"Nr"_s));
    // Held keys count down, so the second new line is below -1 and links to the new invoice's
    // negative key.
    EXPECT_LT(lines.Integer(u"Nr"_s), -1);

    EXPECT_TRUE(sent.isEmpty()) << sent.join(u"\n"_s).toStdString();
    EXPECT_EQ(guards, 0);
    data->Connection.SetStatementObserver({});
    // With the observer cleared, the database still holds the two original lines, Nr 10 with its
    // old Qty 1, and the single invoice.
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoiceitem_db"_s).Value<int>(), 2);
    EXPECT_EQ(Statement(data->Connection, u"select Qty from invoiceitem_db where Nr = 10"_s).Value<double>(), 1);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db"_s).Value<int>(), 1);
}

TEST_F(DatasetTest, TheRawReaderAndThePreparedReaderGiveTheSameValues) {
    // Datasets read the client library's rows directly; with bound values
    // they read through Qt's prepared statements. Both must give the same
    // values of the same kinds.
    const QString tricky = u"O'Neil \\ 12\" \u00e9 \U0001F600"_s;
    const QVariant null;
    // The rows hold NULL in several kinds of column, empty text, zeros, large numbers and a
    // barcode with leading zeros that must stay text.
    const QVariantList rows[] = {
        {u"Tea"_s, 12.5, -3.25, null, u"N"_s, u""_s},
        {tricky, 0, 0, 7, null, null},
        {u""_s, 99999999.99, 999999.99, -1, u""_s, u"0012"_s},
    };
    for (const QVariantList& row : rows) {
        Statement add(data->Connection, u"insert into stock_db (Description, CostPrice, Qty, BranchNo, "
                                        "Changed, Barcode) values (?, ?, ?, ?, ?, ?)"_s);
        for (const QVariant& v : row) add.Bind(v);
        add.Execute();
    }
    // The two datasets differ only in the :min parameter that bound sets below.
    Dataset raw(data->Connection.Name(), u"raw"_s);
    raw.SetSql(u"select * from stock_db where Nr > 0 order by Nr"_s);
    raw.Open();
    Dataset bound(data->Connection.Name(), u"bound"_s);
    bound.SetSql(u"select * from stock_db where Nr > :min order by Nr"_s);
    bound.SetParam(u"min"_s, 0);
    bound.Open();
    ASSERT_EQ(raw.RecordCount(), 3);
    ASSERT_EQ(bound.RecordCount(), raw.RecordCount());
    ASSERT_EQ(bound.Fields().size(), raw.Fields().size());
    for (size_t c = 0; c < raw.Fields().size(); ++c) {
        const QString name = raw.Fields()[c].name;
        // Column kinds must match as well as values, checked for each column and row.
        EXPECT_EQ(bound.Fields()[c].type, raw.Fields()[c].type) << name.toStdString();
        for (int r = 0; r < raw.RecordCount(); ++r) {
            const QVariant a = raw.ValueAt(r, int(c)), b = bound.ValueAt(r, int(c));
            EXPECT_EQ(a.isNull(), b.isNull()) << name.toStdString() << ' ' << r;
            EXPECT_EQ(a, b) << name.toStdString() << ' ' << r << ": " << a.toString().toStdString()
                            << " / " << b.toString().toStdString();
        }
    }
    EXPECT_EQ(raw.ValueAt(1, u"Description"_s).toString(), tricky);
    EXPECT_DOUBLE_EQ(raw.ValueAt(0, u"Qty"_s).toDouble(), -3.25);
}

TEST_F(DatasetTest, StatementValuesFillOnlyThePlacesOutsideQuotes) {
    // The three ? outside quotes take the three values in order; the ? inside single and double
    // quotes stay text.
    const std::optional<Row> row =
        Statement(data->Connection, u"select ?, '?', \"it's?\", ?, ?"_s)
            .Bind(u"a'b\\\"c"_s)
            .Bind(QVariant())
            .Bind(0.1)
            .First();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Text(0), u"a'b\\\"c"_s);
    EXPECT_EQ(row->Text(1), u"?"_s);
    EXPECT_EQ(row->Text(2), u"it's?"_s);
    EXPECT_TRUE(row->IsNull(3));
    EXPECT_DOUBLE_EQ(row->Number(4), 0.1);
    // A quote in a comment changes nothing; a "?" there is no place for a value.
    EXPECT_EQ(Statement(data->Connection, u"select ? -- it's a note, not a '?'\n, ?"_s)
                  .Bind(u"a'"_s)
                  .Bind(QChar(u'\\'))
                  .Rows()
                  .front()
                  .Text(1),
              u"\\"_s);
    // Too few or too many values for the places throw DatabaseError when the rows are read.
    EXPECT_THROW(Statement(data->Connection, u"select ?, ?"_s).Bind(1).Rows(), DatabaseError);
    EXPECT_THROW(Statement(data->Connection, u"select ?"_s).Bind(1).Bind(2).Rows(), DatabaseError);
}

TEST_F(DatasetTest, ADetailThatCannotFollowDoesNotHoldTheOtherFollowersBack) {
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose) values (1, 'Open'), (2, 'Open')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Description) values (1, 'a'), (2, 'b'), (2, 'c')"_s);
    Dataset& inv = data->InvoiceTable;
    Dataset& lines = data->InvoiceItemTable;
    Dataset& purchase = data->PurchaseItemTable; // a second detail of the same master
    inv.SetSql(u"select * from invoice_db order by Nr"_s);
    inv.Open();
    lines.Open();
    purchase.Open();
    // The new SQL takes effect on the detail's next read, and the master's move triggers that
    // read.
    lines.SetSql(u"select * from invoiceitem_db where NoSuchColumn = 1"_s); // its next read fails
    EXPECT_THROW(inv.Next(), DatabaseError); // reported once the move is complete
    // Despite the throw, the master reaches Nr 2 and the other follower still reads both lines of
    // invoice 2.
    EXPECT_EQ(inv.Integer(u"Nr"_s), 2);
    EXPECT_EQ(lines.RecordCount(), 0); // no lines of the invoice left behind
    ASSERT_EQ(purchase.RecordCount(), 2);
    EXPECT_EQ(purchase.ValueAt(0, u"LinkId"_s).toInt(), 2);
}

} // namespace
