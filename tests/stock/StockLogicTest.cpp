/*
 * Tests StockLogic against a test database: adding, editing and saving stock items, the
 * user-rights and settings gates, deleting and clearing, sorting by column titles, the HQ quantity
 * left after transfers, pushing prices to the Ledgermate books, closing over an edit, and whether
 * every sort order of the stock view is served by an index. Each fixture test logs in with rights
 * 5 and builds a StockLogic over the fixture's data, its prompt recorder and a window stub. The
 * prompt recorder expects each message or yes/no question in the order queued. Tests drive the
 * logic, then check the stock dataset's state string ("Insert", "Browse", "Edit"), the view flags,
 * and row counts read with a separate query.
 */
#include "core/Helpers.h"
#include "core/UserAction.h"
#include "accounting/Books.h"
#include "core/Statement.h"
#include "stock/StockLogic.h"
#include "stock/StockView.h"
#include "stock/StockFixture.h"

#include <QDate>
#include <QDir>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// The message a command shows when the logged-in user's rights are too low; the tests queue it
// once for each refused command.
const QString kPermission = u"You don't have permission to go in here!"_s;
// The question asked before ClearAllHQStock and before ClearAllStock.
const QString kSure = u"Are you sure you want to Delete ALL THE STOCK!!!!"_s;

// Opens no real window; the counters show whether a command got past its rights check to the point
// of opening its window.
struct NoWindows : StockWindows {
    void OpenStockSearch() override { ++search; }
    void OpenFullBarcodeList() override { ++barcodeList; }
    void OpenItemLabels(bool) override {}
    void OpenImportStock() override {}
    int search = 0, barcodeList = 0;
};

class StockLogicTest : public test::StockFixture {
protected:
    // Rights 5 is the level the delete and clear commands need: the test lowers rights to 4 to see
    // them refused.
    void SetUp() override {
        StockFixture::SetUp();
        LoginAs(u"boss"_s, 5);
        logic = std::make_unique<StockLogic>(*data, prompts, windows);
    }
    // Query3 is closed and cleared first so no earlier statement stays in it. The where text is
    // appended as it stands, so callers pass a whole "where ..." clause; with none, every row
    // counts, including the branch rows that the stock view hides.
    int count(const QString& where = QString()) {
        Dataset& q = data->Query3;
        q.Close();
        q.SqlClear();
        q.SqlAdd(u"select count(*) as n from stock_db "_s + where);
        q.Open();
        return q.Integer(u"n"_s);
    }
    NoWindows windows;
    std::unique_ptr<StockLogic> logic;
};

// Traces: "Blue pen",57 gives "BL57"; "A pen",8 gives "A8" because the second character is a blank
// that is dropped rather than replaced by the next letter; "q" has only one character and gives
// "Q400"; an accented letter is upper-cased too.
TEST(MakeLMStockNo, FirstTwoCharactersUpperCasedWithoutBlanksThenNr) {
    struct Case {
        QString description;
        int nr;
        QString expected;
    } cases[] = {{u"Blue pen"_s, 57, u"BL57"_s}, {u"A pen"_s, 8, u"A8"_s},  {u"ab cd"_s, 12, u"AB12"_s},
                 {u" x-ray"_s, 3, u"X3"_s},      {u"q"_s, 400, u"Q400"_s}, {u"\u00e9clair"_s, 5, u"\u00c9C5"_s},
                 // a character outside the basic plane is taken whole, never halved
                 {u"A\U0001F600 smile"_s, 50, u"A\U0001F60050"_s}, {u"\U0001F600\U0001F601x"_s, 2, u"\U0001F600\U0001F6012"_s}};
    // Each case is checked on its own, so a failure names the case's values.
    for (const Case& c : cases) EXPECT_EQ(StockLogic::MakeLMStockNo(c.description, c.nr), c.expected);
}

// Open locks the view; Insert unlocks it, focuses the description and puts the dataset into
// Insert. Save fills the defaults checked here and locks the view again.
TEST_F(StockLogicTest, InsertAndSaveGiveDefaultsAndAGeneratedStockNumber) {
    logic->Open();
    EXPECT_TRUE(logic->view().locked);
    logic->Insert();
    EXPECT_FALSE(logic->view().locked);
    EXPECT_TRUE(logic->view().focusDescription);
    EXPECT_EQ(data->StockState, u"Insert"_s);
    Dataset& s = data->StockTable;
    s.SetValue(u"Description"_s, u"ab cd"_s);
    ASSERT_TRUE(logic->Save());
    EXPECT_TRUE(logic->view().locked);
    EXPECT_EQ(data->StockState, u"Browse"_s);
    const int nr = s.Integer(u"Nr"_s);
    // The number is built from the Nr the save produced, so "ab cd" with Nr 1 becomes "AB1".
    EXPECT_EQ(s.Text(u"LMStockNo"_s), u"AB"_s + QString::number(nr));
    const int today = DateToInt(QDate::currentDate());
    EXPECT_EQ(s.Integer(u"DateCreated"_s), today);
    EXPECT_EQ(s.Integer(u"DateChanged"_s), today);
    EXPECT_DOUBLE_EQ(s.Number(u"AlertQty"_s), 1);
    EXPECT_EQ(s.Text(u"NonStockItem"_s), u"False"_s);
    EXPECT_EQ(s.Text(u"Changed"_s), u"N"_s);
    EXPECT_TRUE(s.IsNull(u"BranchNo"_s));
    // Checks the row in the database itself, not just the dataset's copy.
    EXPECT_EQ(count(u"where LMStockNo = 'AB"_s + QString::number(nr) + u"'"_s), 1);
}

// A description of only blanks counts as none. Save returns false, stays in Insert with focus on
// the description, and stores nothing; the same record then saves once it has text.
TEST_F(StockLogicTest, AnItemWithoutADescriptionIsNotStored) {
    logic->Open();
    logic->Insert();
    data->StockTable.SetValue(u"Description"_s, u"  "_s);
    prompts.ExpectMessage(u"Type the item's description: an item without one cannot be found or sold."_s);
    EXPECT_FALSE(logic->Save());
    EXPECT_EQ(data->StockState, u"Insert"_s);
    EXPECT_TRUE(logic->view().focusDescription);
    EXPECT_EQ(count(), 0);
    data->StockTable.SetValue(u"Description"_s, u"Tea"_s);
    EXPECT_TRUE(logic->Save());
    EXPECT_EQ(count(), 1);
    // Fails if a queued message was never shown.
    prompts.VerifyAllAnswered();
}

// On an empty stock file there is no record to edit, so Edit starts Insert instead and leaves the
// view unlocked.
TEST_F(StockLogicTest, EditOnAnEmptyStockFileStartsANewItem) {
    logic->Open();
    logic->Edit();
    EXPECT_EQ(data->StockState, u"Insert"_s);
    EXPECT_FALSE(logic->view().locked);
    data->StockTable.SetValue(u"Description"_s, u"First item"_s);
    EXPECT_TRUE(logic->Save());
    EXPECT_EQ(count(), 1);
}

// A save after Edit with no change stores nothing: LMStockNo stays empty and DateChanged keeps the
// date set directly. Only a save that stores a change fills an empty LMStockNo ("Blue pen" gives
// "BL" plus its Nr) and stamps today; an existing "KEEP1" is kept.
TEST_F(StockLogicTest, StockNumberOnlyAtASaveThatStoresAChange) {
    const int without = addItem(u"Blue pen"_s);
    const int with = addItem(u"Red pen"_s, {}, 1, u"KEEP1"_s);
    // A past date, so a stamp of today by Save can be told apart.
    test::ExecOnTestDb(u"update stock_db set DateChanged = 20200101"_s);
    logic->Open();
    Dataset& s = data->StockTable;

    ASSERT_TRUE(s.Locate(u"Nr"_s, without));
    logic->Edit();
    ASSERT_TRUE(logic->Save()); // nothing changed: nothing stored, still locked
    EXPECT_TRUE(logic->view().locked);
    EXPECT_EQ(s.Text(u"LMStockNo"_s), QString());
    EXPECT_EQ(s.Integer(u"DateChanged"_s), 20200101);

    logic->Edit();
    // logic->Edit alone does not put the dataset into editing, so the test does that itself before
    // changing a field.
    s.Edit(); // the first typed change puts the record into editing
    s.SetValue(u"Qty"_s, 4);
    ASSERT_TRUE(logic->Save());
    EXPECT_EQ(s.Text(u"LMStockNo"_s), u"BL"_s + QString::number(without));
    EXPECT_EQ(s.Integer(u"DateChanged"_s), DateToInt(QDate::currentDate()));

    ASSERT_TRUE(s.Locate(u"Nr"_s, with));
    logic->Edit();
    s.Edit();
    s.SetValue(u"Qty"_s, 9);
    ASSERT_TRUE(logic->Save());
    EXPECT_EQ(s.Text(u"LMStockNo"_s), u"KEEP1"_s);
}

// The server refuses the out-of-range quantity. RunAction shows the server's error as a message
// and returns false. The record stays in Insert and unlocked, so correcting Qty and saving again
// succeeds.
TEST_F(StockLogicTest, AStoreErrorKeepsTheRecordOpenForCorrection) {
    logic->Open();
    logic->Insert();
    data->StockTable.SetValue(u"Description"_s, u"ok"_s);
    data->StockTable.SetValue(u"Qty"_s, 123456789.0); // too large for decimal(8,2)
    prompts.ExpectMessageStartingWith(u"Out of range value"_s);
    EXPECT_FALSE(RunAction(prompts, [this] { logic->Save(); }));
    EXPECT_EQ(data->StockState, u"Insert"_s);
    EXPECT_FALSE(logic->view().locked);
    data->StockTable.SetValue(u"Qty"_s, 5);
    EXPECT_TRUE(logic->Save());
}

// With LMStockEnable on, Insert, Edit and Save each show the gate message once, which is why three
// are queued. No state change follows and no row is added, but DeleteStockItem still asks and
// deletes.
TEST_F(StockLogicTest, LedgermateStockGateRefusesInsertEditSaveButNotDelete) {
    const int nr = addItem(u"Pen"_s, u"1"_s, 2);
    data->Settings->WriteBool(u"LMSetup"_s, u"LMStockEnable"_s, true);
    logic->Open();
    for (int i = 0; i < 3; ++i) prompts.ExpectMessage(u"Do stock in Ledgermate!"_s);
    logic->Insert();
    logic->Edit();
    EXPECT_FALSE(logic->Save());
    EXPECT_TRUE(logic->view().locked);
    EXPECT_EQ(data->StockState, u"Browse"_s);
    EXPECT_EQ(data->StockTable.RecordCount(), 1);

    prompts.ExpectYesNo(u"Are you sure you want to Delete the selected Stock Item!"_s, true);
    logic->DeleteStockItem();
    EXPECT_EQ(count(u"where Nr = "_s + QString::number(nr)), 0);
}

TEST_F(StockLogicTest, DeleteAndClearCommands) {
    addItem(u"Own 1"_s);
    addItem(u"Own 2"_s);
    // The last argument files this item under branch 4, as the branch count below checks.
    addItem(u"Branch copy"_s, {}, 1, {}, {}, 0, 4);
    logic->Open();
    EXPECT_EQ(data->StockTable.RecordCount(), 2); // branch rows are not shown

    // Answering No deletes nothing, so all three rows remain.
    prompts.ExpectYesNo(u"Are you sure you want to Delete the selected Stock Item!"_s, false);
    logic->DeleteStockItem();
    EXPECT_EQ(count(), 3);

    prompts.ExpectYesNo(kSure, true);
    // Removes only own stock: the branch row survives and the view is left empty.
    logic->ClearAllHQStock();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(u"where BranchNo = 4"_s), 1);
    EXPECT_TRUE(data->StockTable.IsEmpty());

    prompts.ExpectYesNo(kSure, true);
    logic->ClearAllStock();
    EXPECT_EQ(count(), 0);

    // below rights 5 every one of them is refused before any question
    test::ExecOnTestDb(u"update user_db set Rights = 4"_s);
    addItem(u"Again"_s);
    logic->LoadStock();
    // One permission message per command and no yes/no question, so each is refused before asking;
    // the new item survives.
    for (int i = 0; i < 3; ++i) prompts.ExpectMessage(kPermission);
    logic->DeleteStockItem();
    logic->ClearAllHQStock();
    logic->ClearAllStock();
    EXPECT_EQ(count(), 1);
}

// Clicking the same title toggles ascending, then descending, then ascending; a different title
// starts ascending. The current record stays the same across each re-sort. Columns 4, 0 and 10 are
// Qty, Description and Barcode.
TEST_F(StockLogicTest, TitleClicksSortAscendingDescendingAscendingKeepingTheRecord) {
    addItem(u"Banana"_s, u"2"_s, 5);
    const int apple = addItem(u"Apple"_s, u"3"_s, 9);
    addItem(u"Cherry"_s, u"1"_s, 1);
    logic->Open();
    Dataset& s = data->StockTable;
    EXPECT_EQ(s.Text(u"Description"_s), u"Apple"_s); // sorted by Description at opening
    s.Next();                                         // Banana
    const QString expected[] = {u"Qty"_s, u"Qty DESC"_s, u"Qty"_s};
    for (const QString& order : expected) {
        logic->SortByColumn(4); // Qty
        EXPECT_EQ(logic->SortOrder(), order);
        EXPECT_EQ(s.Text(u"Description"_s), u"Banana"_s);
    }
    // After the third click the order is Qty ascending, so Cherry with Qty 1 is row 0.
    EXPECT_EQ(s.ValueAt(0, u"Description"_s).toString(), u"Cherry"_s);
    logic->SortByColumn(0);
    EXPECT_EQ(logic->SortOrder(), u"Description"_s);
    // A second click on Description gives descending order, which again puts Cherry first.
    logic->SortByColumn(0);
    EXPECT_EQ(s.ValueAt(0, u"Description"_s).toString(), u"Cherry"_s);
    s.Locate(u"Nr"_s, apple);
    logic->SortByColumn(10); // Barcode
    EXPECT_EQ(logic->SortOrder(), u"Barcode"_s);
    EXPECT_EQ(s.Integer(u"Nr"_s), apple);
}

// BranchQTY sums the item's quantities on closed transfers only: 2 + 1.5 = 3.5, and the 100 on the
// open transfer is ignored. HQ left is 10 − 3.5 = 6.5, shown as "7". Once HQAddress is set, the HQ
// quantity is hidden and its text left empty.
TEST_F(StockLogicTest, HeadOfficeQuantityLeftAfterClosedTransfers) {
    const int nr = addItem(u"Pen"_s, {}, 10);
    test::ExecOnTestDb(u"insert into stocktrnsfer_db (Nr, Branch_no, Closed) values (1, 2, 'True'), "
                       "(2, 2, 'False'), (3, 3, 'True')"_s);
    test::ExecOnTestDb(u"insert into stocktrnsferitem_db (LinkID, StockNo, Qty) values "
                       "(1, "_s + QString::number(nr) + u", 2), (3, "_s + QString::number(nr) +
                       u", 1.5), (2, "_s + QString::number(nr) + u", 100)"_s);
    logic->Open();
    EXPECT_DOUBLE_EQ(logic->BranchQTY(nr), 3.5);
    EXPECT_TRUE(logic->view().hqQtyVisible);
    EXPECT_EQ(logic->view().hqQtyText, u"7"_s); // 6.5 rounded away from zero

    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, u"10.1.1.1"_s);
    logic->Open();
    EXPECT_FALSE(logic->view().hqQtyVisible);
    EXPECT_EQ(logic->view().hqQtyText, QString());
}

// The button is enabled only when LMPath names books that exist. UpdateToLM asks first, then
// checks rights (3 is refused, 4 passes), then looks the item's LMStockNo up in the books.
TEST_F(StockLogicTest, UpdateToLMAsksFirstThenChecksRightsAndFollowsLMPath) {
    logic->Open();
    EXPECT_FALSE(logic->view().updateToLMEnabled); // LMPath empty
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, tmp.path() + u"/nowhere"_s);
    logic->Open();
    EXPECT_FALSE(logic->view().updateToLMEnabled);
    const QString books = tmp.path() + u"/lm"_s;
    Books::Create(books);
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, books);
    addItem(u"Pen"_s);
    test::ExecOnTestDb(u"update stock_db set LMStockNo = 'PE1', SalesPrice = 114, SalesPrice2 = 100, "
                       "ExtraDescr = 'blue'"_s);
    logic->Open();
    EXPECT_TRUE(logic->view().updateToLMEnabled);

    const QString question = u"Are you sure you want to Update to Ledgermate. this will only update "
                             "Description, Extra descr and Sales prices!"_s;
    prompts.ExpectYesNo(question, false);
    logic->UpdateToLM();
    test::ExecOnTestDb(u"update user_db set Rights = 3"_s);
    prompts.ExpectYesNo(question, true).ExpectMessage(kPermission);
    logic->UpdateToLM();
    // Rights 4 passes, but the books have no PE1 yet, so the lookup fails.
    test::ExecOnTestDb(u"update user_db set Rights = 4"_s);
    prompts.ExpectYesNo(question, true)
        .ExpectMessage(u"Ledgermate stock item not found, You can't create a LM stock item from here create a "
                       "purchase invoice"_s);
    logic->UpdateToLM();

    // The books' record: prices without the 14 % VAT, texts copied; an
    // equal price (as two decimals) is left as it is.
    auto record = [&books]() -> QString {
        Books b(books);
        b.Attach({u"Stock.DB"_s});
        const Row r = b.Rows(u"select FSellingPrice1, FSellingPrice2, SDescription, SExtraDesc from Stock.DB"_s).front();
        return QString::number(r.Number(0), 'f', 6) + u' ' + QString::number(r.Number(1), 'f', 6) + u' ' +
               r.Text(2) + u' ' + r.Text(3);
    };
    {
        // The block ends this Books object before UpdateToLM opens the books itself.
        Books b(books);
        b.Attach({u"Stock.DB"_s});
        b.Exec(u"insert into Stock.DB (WStockID, SStockCode, FSellingPrice1, FSellingPrice2, SDescription) "
               "values (1, 'PE1', 1, 87.72, 'old')"_s);
    }
    prompts.ExpectYesNo(question, true);
    logic->UpdateToLM();
    // 114 without 14 % is 100, replacing 1. 100 without 14 % is 87.719…, which is 87.72 at two
    // decimals, the stored value, so that price stays as it was. The description and extra
    // description are copied over "old".
    EXPECT_EQ(record(), u"100.000000 87.720000 Pen blue"_s);
    prompts.ExpectYesNo(question, true);
    logic->UpdateToLM(); // nothing differs: nothing written
    EXPECT_EQ(record(), u"100.000000 87.720000 Pen blue"_s);
}

// While browsing, CloseQuery returns true without asking. Over a changed edit it asks: No keeps
// the edit, and Yes cancels it, restoring "Pen", and allows closing. Close then leaves the state
// "Other state".
TEST_F(StockLogicTest, ClosingOverAnEditAsks) {
    addItem(u"Pen"_s);
    logic->Open();
    EXPECT_TRUE(logic->CloseQuery()); // browsing: no question
    logic->Edit();
    data->StockTable.Edit();
    data->StockTable.SetValue(u"Description"_s, u"Changed"_s);
    prompts.ExpectYesNo(u"Do you want to exit without saving?"_s, false);
    EXPECT_FALSE(logic->CloseQuery());
    EXPECT_EQ(data->StockState, u"Edit"_s);
    prompts.ExpectYesNo(u"Do you want to exit without saving?"_s, true);
    EXPECT_TRUE(logic->CloseQuery());
    EXPECT_EQ(data->StockState, u"Browse"_s);
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"Pen"_s);
    logic->Close();
    EXPECT_EQ(data->StockState, u"Other state"_s);
}

// Rights 2 is refused and opens nothing; at 3 the window opens, so the counter ends at 1.
TEST_F(StockLogicTest, FullBarcodeListNeedsRights3) {
    test::ExecOnTestDb(u"update user_db set Rights = 2"_s);
    prompts.ExpectMessage(kPermission);
    logic->FullBarcodeList();
    test::ExecOnTestDb(u"update user_db set Rights = 3"_s);
    logic->FullBarcodeList();
    EXPECT_EQ(windows.barcodeList, 1);
}

// Fills 6000 rows from the server's sequence table, half of them own stock (BranchNo null). For
// each sort column it opens the own-stock view in that order, then takes keys at the first, middle
// and last positions. Every statement SliceSql builds around a key must, under EXPLAIN, use a
// range or ref access on the column's stock_by_ index or the primary key, with no filesort.
TEST_F(StockLogicTest, EveryOrderOfTheStockViewSeeksAndOrdersByAnIndex) {
    // A few thousand own items and as many rows of branches, every column
    // with repeated values and NULLs.
    test::ExecOnTestDb(u"insert into stock_db (Description, CostPrice, SalesPrice, SalesPrice2, Qty, ModelNo, "
                       "LMStockNo, BranchNo, ExtraDescr, Barcode, DateCreated, DateChanged, NonStockItem) "
                       "select concat('item ', seq % 997), seq % 50, seq % 70, if(seq % 9 = 0, null, seq % 30), "
                       "seq % 13, concat('M', seq % 31), concat('LM', seq), if(seq % 2 = 0, null, seq % 4), "
                       "concat('x', seq % 7), concat('6001', seq), 20260000 + seq % 300, 20260000 + seq % 200, "
                       "if(seq % 11 = 0, 'True', 'False') from seq_1_to_6000"_s);
    // Refreshes the optimizer's statistics after the bulk insert, so EXPLAIN plans against the
    // real row counts.
    test::ExecOnTestDb(u"analyze table stock_db"_s);
    Dataset& stock = data->StockTable;
    for (const QString& column : StockLogic::kSortColumns) {
        SCOPED_TRACE(column.toStdString());
        OpenOwnStock(stock, column);
        const QString col = u'`' + column + u'`';
        const int own = Statement(data->Connection, u"select count(*) from stock_db where BranchNo is null"_s).Value<int>();
        for (const int at : {0, own / 2, own - 1}) {
            SCOPED_TRACE(at);
            // The key is the column value with its Nr, the order the view uses; Nr breaks ties
            // between the repeated values.
            const Row key = *Statement(data->Connection, u"select "_s + col + u", Nr from stock_db where BranchNo is "
                                                                               "null order by "_s + col +
                                                             u", Nr limit 1 offset "_s + QString::number(at))
                                 .First();
            for (const QString& slice : stock.SliceSql(key.Value(0), key.Long(1))) {
                for (const Row& step : Statement(data->Connection, u"explain "_s + slice).Rows()) {
                    // Columns: id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra.
                    const QString type = step.Text(3), index = step.Text(5), extra = step.Text(9);
                    // The union's own few rows, and a range the view's where rules out.
                    if (step.Text(2).startsWith(u"<union"_s) || extra.contains(u"Impossible WHERE"_s)) continue;
                    EXPECT_TRUE(type == u"range" || type == u"ref" || type == u"ref_or_null")
                        << type.toStdString() << " " << slice.toStdString();
                    // The column's index, or the primary key for the rows of
                    // one value past a number.
                    EXPECT_TRUE(index == u"stock_by_"_s + (column == u"BranchNo" ? u"nr"_s : column.toLower()) ||
                                index == u"PRIMARY")
                        << index.toStdString() << " " << slice.toStdString();
                    EXPECT_FALSE(extra.contains(u"filesort"_s)) << extra.toStdString() << " " << slice.toStdString();
                }
            }
        }
    }
}

// The question quotes the typed last digit and the computed check digit. Answering No keeps the
// record in Insert and stores nothing; Yes stores it as typed.
TEST_F(StockLogicTest, AWrongCheckDigitIsAskedAboutWhenTheBarcodeIsTyped) {
    logic->Open();
    logic->Insert();
    Dataset& s = data->StockTable;
    s.SetValue(u"Description"_s, u"Tea"_s);
    s.SetValue(u"Barcode"_s, u"6001234567890"_s);
    const QString question = u"EAN-13 barcode 6001234567890 ends in 0, but its check digit is 9: a "
                             u"scanner will not read it as typed.\n\n"
                             "Save it as typed?"_s;
    prompts.ExpectYesNo(question, false);
    EXPECT_FALSE(logic->Save()); // kept open to correct
    EXPECT_EQ(data->StockState, u"Insert"_s);
    EXPECT_EQ(count(), 0);
    prompts.ExpectYesNo(question, true);
    ASSERT_TRUE(logic->Save());
    EXPECT_EQ(count(u"where Barcode = '6001234567890'"_s), 1);
    // Other changes to the item do not ask again; a right code never asks.
    logic->Edit();
    s.Edit();
    s.SetValue(u"Description"_s, u"Rooibos"_s);
    ASSERT_TRUE(logic->Save());
    logic->Edit();
    s.Edit();
    s.SetValue(u"Barcode"_s, u"6001234567899"_s);
    ASSERT_TRUE(logic->Save());
    EXPECT_EQ(count(u"where Barcode = '6001234567899' and Description = 'Rooibos'"_s), 1);
}

} // namespace
