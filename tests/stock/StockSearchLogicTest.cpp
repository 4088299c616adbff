/*
 * Tests StockSearchLogic over the stock fixture. It covers substring search, literal matching of
 * awkward texts, typing jumps, grid character jumps, the program-wide search column and
 * highlighted column, LM stock numbers used as barcodes, title clicks, handing the chosen item to
 * the opener by mode, and row colours from stock and open lay-buy quantities. SearchField and
 * HighlightedColumn are static and shared by every search window. RecordingOpener stands in for
 * the window that opened the search and records each call the logic makes to it.
 */
#include "stock/LayBuyQty.h"
#include "stock/StockFixture.h"
#include "stock/StockSearchLogic.h"
#include "stock/StockView.h"

using namespace Qt::StringLiterals;
using namespace zelko;
using Kind = StockSearchLogic::Kind;
using Colour = StockSearchLogic::Colour;

namespace {

struct RecordingOpener : StockSearchOpener {
    // Records the description of the record that is current when the logic asks for an insert,
    // read through current.
    void InsertProduct() override { inserted.append(current()); }
    // Plays the opener's barcode field; Show reads it in Invoice mode.
    QString BarcodeText() const override { return barcode; }
    void FocusBarcode() override { ++focused; }
    void PurchaseLineAdded() override { ++purchaseLines; }
    std::function<QString()> current;
    QStringList inserted;
    QString barcode;
    int focused = 0, purchaseLines = 0;
};

class StockSearchTest : public test::StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        // SearchField is shared program-wide, so it is cleared to keep one test's column out of
        // the next.
        StockSearchLogic::SearchField().clear();
        opener.current = [this] { return data->StockTable.Text(u"Description"_s); };
        search = std::make_unique<StockSearchLogic>(*data, &opener);
    }
    QString current() { return data->StockTable.Text(u"Description"_s); }
    RecordingOpener opener;
    std::unique_ptr<StockSearchLogic> search;
};

// "pen" matches "Blue Pen", "Open box" and "Pencil" in any case. After the last match Next fails
// and leaves the view on its last record, "Zebra". Next starts after the current record, so
// "Zebra" itself is not found again.
TEST_F(StockSearchTest, ForwardSearchIsASubstringTestInAnyCase) {
    addItem(u"Apple"_s);
    addItem(u"Blue Pen"_s);
    addItem(u"Cup"_s);
    addItem(u"Open box"_s);
    addItem(u"Pencil"_s);
    addItem(u"Zebra"_s);
    openOwnStock(u"Description"_s);
    search->Show();

    EXPECT_TRUE(search->First(Kind::Description, QString())); // empty text: the first record
    EXPECT_EQ(current(), u"Apple"_s);
    EXPECT_TRUE(search->First(Kind::Description, u"pen"_s));
    EXPECT_EQ(current(), u"Blue Pen"_s);
    EXPECT_TRUE(search->Next(Kind::Description, u"pen"_s));
    EXPECT_EQ(current(), u"Open box"_s);
    EXPECT_TRUE(search->Next(Kind::Description, u"pen"_s));
    EXPECT_EQ(current(), u"Pencil"_s);
    EXPECT_FALSE(search->Next(Kind::Description, u"pen"_s)); // no more: the view ends on its last record
    EXPECT_EQ(current(), u"Zebra"_s);
    EXPECT_FALSE(search->Next(Kind::Description, u"zeb"_s)); // past the end nothing is found again
}

// Quotes, an apostrophe, a percent sign, a backslash, an underscore and accents are stored, sorted
// and searched literally.
TEST_F(StockSearchTest, AwkwardTextsStoreSortAndSearch) {
    const QString names[] = {u"12\" Pizza"_s, u"O'Neil's 100% \\ beef"_s, u"Crème brûlée"_s,
                             u"_under_score"_s};
    for (const QString& n : names) addItem(n, n.left(30), 1, {}, u"x "_s + n);
    addItem(u"plain"_s, u"0"_s);
    openOwnStock(u"Description"_s);
    search->Show();
    for (const QString& n : names) {
        EXPECT_TRUE(search->First(Kind::Description, n.mid(2, 6))) << n.toStdString();
        EXPECT_EQ(current(), n);
        search->TypingJump(Kind::Barcode, n.left(4)); // re-sorts by Barcode, then jumps
        EXPECT_EQ(current(), n);
        EXPECT_TRUE(search->First(Kind::Extra, n.right(5)));
        EXPECT_EQ(current(), n);
    }
    EXPECT_TRUE(search->First(Kind::Description, u"CRÈME"_s));
    EXPECT_EQ(current(), u"Crème brûlée"_s);
    // If "%" acted as a wildcard, the first record would match; only the name containing a percent
    // sign does.
    EXPECT_TRUE(search->First(Kind::Description, u"%"_s));
    EXPECT_EQ(current(), names[1]);
}

// TypingJump gets the text as it was before the key, so it jumps one keystroke behind. The first
// call sets SearchField and re-sorts by Description; matching ignores case, so "ABD" finds "abd".
TEST_F(StockSearchTest, TypingJumpsOneKeystrokeBehindAndReSortsAtTheFirstKey) {
    addItem(u"abc"_s, u"3"_s);
    addItem(u"abd"_s, u"1"_s);
    addItem(u"aaa"_s, u"2"_s);
    addItem(u"b"_s, u"0"_s);
    // "b" has barcode "0", so it leads this order.
    search->TitleClick(1); // sorted by Barcode
    EXPECT_EQ(data->StockTable.ValueAt(0, u"Description"_s).toString(), u"b"_s);

    search->TypingJump(Kind::Description, QString()); // key "a": text before it is empty
    EXPECT_EQ(StockSearchLogic::SearchField(), u"Description"_s);
    EXPECT_EQ(search->Order(), u"Description"_s);
    EXPECT_EQ(data->StockTable.ValueAt(0, u"Description"_s).toString(), u"aaa"_s);
    EXPECT_EQ(current(), u"aaa"_s);
    search->TypingJump(Kind::Description, u"a"_s); // key "b" jumps with "a"
    EXPECT_EQ(current(), u"aaa"_s);
    search->TypingJump(Kind::Description, u"ab"_s); // key "c" jumps with "ab"
    EXPECT_EQ(current(), u"abc"_s);
    search->TypingJump(Kind::Description, u"ABD"_s);
    EXPECT_EQ(current(), u"abd"_s);
}

// Jumps to the record whose value in the current SearchField column starts with the character,
// ignoring case: 'x' finds "Xylophone" in ExtraDescr, and 'O' finds "one" in Description.
TEST_F(StockSearchTest, GridCharacterJumpsInTheSearchColumn) {
    addItem(u"one"_s, {}, 1, {}, u"yellow"_s);
    addItem(u"two"_s, {}, 1, {}, u"Xylophone"_s);
    openOwnStock();
    StockSearchLogic::SearchField() = u"ExtraDescr"_s;
    search->GridCharJump(u'x');
    EXPECT_EQ(current(), u"two"_s);
    StockSearchLogic::SearchField() = u"Description"_s;
    search->GridCharJump(u'O');
    EXPECT_EQ(current(), u"one"_s);
}

// Show re-sorts the view by SearchField and reports the focus and the highlighted column:
// Description is 0, Barcode or LMStockNo is 1, ExtraDescr is 3. With LMStockNoBarcode on, the
// barcode search uses LMStockNo, and layBuyLabel follows the lay-buy setting.
TEST_F(StockSearchTest, ShowRestoresTheProgramWideSearchColumn) {
    // The till leaves the view in the order of the numbers: the search
    // sorts it by its own column, so typing seeks on that column's index.
    OpenOwnStock(data->StockTable);
    ASSERT_EQ(data->StockTable.WindowOrderColumn(), u"Nr"_s);
    search->Show();
    EXPECT_EQ(data->StockTable.WindowOrderColumn(), u"Description"_s);
    openOwnStock();
    auto r = search->Show();
    EXPECT_EQ(r.focus, StockSearchLogic::Focus::Description);
    EXPECT_EQ(r.highlight, 0);
    EXPECT_EQ(StockSearchLogic::SearchField(), u"Description"_s);
    EXPECT_FALSE(r.layBuyLabel);

    search->First(Kind::Barcode, QString());
    // a new window, from another opener, starts in the barcode column
    StockSearchLogic other(*data);
    r = other.Show();
    EXPECT_EQ(r.focus, StockSearchLogic::Focus::Barcode);
    EXPECT_EQ(r.highlight, 1);
    EXPECT_EQ(other.Order(), QString()); // the view is not re-opened here

    data->Settings->WriteBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, true);
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
    EXPECT_EQ(other.Column(Kind::Barcode), u"LMStockNo"_s);
    StockSearchLogic::SearchField() = u"lmstockno"_s; // compared without regard to case
    r = other.Show();
    EXPECT_EQ(r.highlight, 1);
    EXPECT_TRUE(r.layBuyLabel);
    StockSearchLogic::SearchField() = u"ExtraDescr"_s;
    EXPECT_EQ(other.Show().highlight, 3);
}

// In Invoice mode, Show searches with the opener's barcode text: "pe" finds "PE22". "b1" finds
// "AB1" without regard to case, and the search column becomes LMStockNo.
TEST_F(StockSearchTest, LMStockNumbersServeAsBarcodesWhenConfigured) {
    addItem(u"first"_s, u"999"_s, 1, u"AB1"_s);
    addItem(u"second"_s, u"111"_s, 1, u"PE22"_s);
    openOwnStock();
    data->Settings->WriteBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, true);
    search->SetMode(u"Invoice"_s);
    opener.barcode = u"pe"_s; // the sale window's barcode field
    search->Show();
    EXPECT_EQ(current(), u"second"_s);
    EXPECT_TRUE(search->First(Kind::Barcode, u"b1"_s));
    EXPECT_EQ(current(), u"first"_s);
    EXPECT_EQ(StockSearchLogic::SearchField(), u"LMStockNo"_s);
}

// A second click on the same title toggles descending; title 2 switches the search column to
// LMStockNo and moves the highlight.
TEST_F(StockSearchTest, TitleClicksToggleDescendingAndMoveTheHighlight) {
    addItem(u"a"_s, u"2"_s);
    addItem(u"b"_s, u"1"_s);
    openOwnStock();
    search->Show();
    search->TitleClick(1);
    EXPECT_EQ(search->Order(), u"Barcode"_s);
    EXPECT_EQ(StockSearchLogic::HighlightedColumn(), 1);
    EXPECT_EQ(data->StockTable.ValueAt(0, u"Description"_s).toString(), u"b"_s);
    search->TitleClick(1);
    EXPECT_EQ(search->Order(), u"Barcode DESC"_s);
    EXPECT_EQ(data->StockTable.ValueAt(0, u"Description"_s).toString(), u"a"_s);
    search->TitleClick(2);
    EXPECT_EQ(StockSearchLogic::SearchField(), u"LMStockNo"_s);
    EXPECT_EQ(StockSearchLogic::HighlightedColumn(), 2);
}

// In Stock mode HandOver returns false and keeps the window open. In Invoice mode it inserts the
// current item, focuses the barcode only when its argument is true, and clears the mode. In
// Purchases mode it starts a line on the purchase document.
TEST_F(StockSearchTest, HandOverByMode) {
    addItem(u"Pen"_s, u"1"_s, 3, u"PE1"_s, u"blue"_s, 114.00);
    addItem(u"Cap"_s, u"2"_s, 3, u"CA2"_s, {}, 10.00);
    openOwnStock();

    search->SetMode(u"Stock"_s);
    EXPECT_FALSE(search->HandOver(true)); // the window stays open

    search->SetMode(u"Invoice"_s);
    EXPECT_TRUE(search->HandOver(false)); // double click: no focus back
    EXPECT_EQ(opener.inserted, QStringList{u"Pen"_s});
    EXPECT_EQ(opener.focused, 0);
    EXPECT_EQ(search->Mode(), QString());
    search->SetMode(u"Invoice"_s);
    EXPECT_TRUE(search->HandOver(true));
    EXPECT_EQ(opener.focused, 1);

    // purchases: a new line on the open purchase document
    test::ExecOnTestDb(u"insert into invoice_db (InvClose, ClientName) values ('PurcO', 'Creditor Name')"_s);
    data->InvoiceTable.Open();
    data->PurchaseItemTable.Open();
    const struct {
        int row;
        double cost;
    } cases[] = {{0, 100.00}, {1, 8.77}};
    for (const auto& c : cases) {
        data->StockTable.MoveTo(c.row);
        search->SetMode(u"Purchases"_s);
        EXPECT_TRUE(search->HandOver(true));
        Dataset& line = data->PurchaseItemTable;
        EXPECT_EQ(data->PurchaseItemState, u"Insert"_s); // left for the purchase window to store
        EXPECT_DOUBLE_EQ(line.Number(u"CostPrice"_s), c.cost);
        EXPECT_EQ(line.Text(u"Description"_s), data->StockTable.Text(u"Description"_s));
        EXPECT_EQ(line.Integer(u"StockNo"_s), data->StockTable.Integer(u"Nr"_s));
        EXPECT_DOUBLE_EQ(line.Number(u"Price"_s), data->StockTable.Number(u"SalesPrice"_s));
        EXPECT_DOUBLE_EQ(line.Number(u"Price2"_s), data->StockTable.Number(u"SalesPrice2"_s));
        EXPECT_EQ(line.Text(u"LMStockNo"_s), data->StockTable.Text(u"LMStockNo"_s));
        EXPECT_DOUBLE_EQ(line.Number(u"Qty"_s), 1);
        // Storing each line lets the next HandOver start a new one.
        line.Post();
    }
    EXPECT_EQ(opener.purchaseLines, 2);
    EXPECT_EQ(data->PurchaseItemTable.ValueAt(0, u"ExtraDescr"_s).toString(), u"blue"_s);
}

// LayBuyQtyForStockCode counts only open lay-buys (LaybO), with codes matched in any case: PR1
// gives 1 + 1 = 2, and the LaybC and Open lines are left out. An unknown code gives 0, and so does
// a code containing quotes.
TEST_F(StockSearchTest, ColoursForOutOfStockAndFullyPromisedItems) {
    addItem(u"promised"_s, {}, 2, u"PR1"_s);
    addItem(u"spare"_s, {}, 3, u"PR1X"_s);
    addItem(u"empty"_s, {}, 0, u"EM1"_s);
    addItem(u"negative"_s, {}, -1, u"NE1"_s);
    addItem(u"no code"_s, {}, 1, QString());
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose) values (1, 'LaybO'), (2, 'LaybO'), "
                       "(3, 'LaybC'), (4, 'Open')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, LMStockNo, Qty) values "
                       "(1, 'PR1', 1), (2, 'pr1', 1), (3, 'PR1', 5), (4, 'PR1', 5), "
                       "(1, 'PR1X', 1), (2, 'PR1X', 1), (1, '', 3), (2, null, 3)"_s);
    EXPECT_DOUBLE_EQ(LayBuyQtyForStockCode(*data, u"PR1"_s), 2); // closed and open sales do not count
    EXPECT_DOUBLE_EQ(LayBuyQtyForStockCode(*data, u"NONE"_s), 0);
    EXPECT_DOUBLE_EQ(LayBuyQtyForStockCode(*data, u"'; drop table stock_db"_s), 0);
    // The search shows the items by description.
    auto colourOf = [this](const QString& item) {
        for (int row = 0; row < data->StockTable.RecordCount(); ++row)
            if (data->StockTable.ValueAt(row, u"Description"_s).toString() == item)
                return search->ColourOf(row);
        ADD_FAILURE() << item.toStdString() << " not shown";
        return Colour::Normal;
    };
    search->Show();
    EXPECT_EQ(colourOf(u"promised"_s), Colour::Normal); // nothing configured

    data->Settings->WriteBool(u"Settings"_s, u"NegQty"_s, true);
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
    search->Show();
    // The lay-buys take the whole quantity, 2 of 2.
    EXPECT_EQ(colourOf(u"promised"_s), Colour::Fuchsia); // Qty 2, 2 on open lay-buys
    EXPECT_EQ(colourOf(u"spare"_s), Colour::Normal);     // Qty 3, 2 on open lay-buys
    EXPECT_EQ(colourOf(u"empty"_s), Colour::Lime);       // nothing on lay-buys: only out of stock
    EXPECT_EQ(colourOf(u"negative"_s), Colour::Lime);
    EXPECT_EQ(colourOf(u"no code"_s), Colour::Normal); // lines without a code promise nothing

    test::ExecOnTestDb(u"update invoice_db set InvClose = 'LaybC' where Nr = 2"_s);
    // Colours are recomputed only after this call; invoice 2 is now closed, so PR1 has 1 promised
    // against a Qty of 2.
    search->InvalidateColours();
    EXPECT_EQ(colourOf(u"promised"_s), Colour::Normal);
}

} // namespace
