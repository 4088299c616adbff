// Label printing on a real database: which items each mode labels, the
// number of label rows, the limit, the range, the price, and the stock
// window's single item.
#include "stock/BarcodePrinting.h"

#include "core/Helpers.h"
#include "core/Statement.h"
#include "print/PageWriter.h"
#include "stock/Labels.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each PrintLabels call records the title, paper size and copies, then renders every page of the
// report onto a new RecordingCanvas, so the canvas and paper always describe the latest print
// only.
struct RecordingLabels : LabelWindows {
    void PrintLabels(const QString& title, PagedReport& labels, int copies) override {
        titles << title;
        this->paper = labels.PaperSize();
        this->copies = copies;
        canvas = std::make_unique<RecordingCanvas>();
        canvas->SetPaper(paper);
        PageWriter writer(*canvas);
        RenderAllPages(labels, writer);
    }
    // The name on each label row, in order (two across: once per row).
    QStringList rows() const {
        QStringList names;
        // Pages are counted from 1; only the first text starting with "Item" on a page is taken,
        // so a page that shows its item twice across still gives one name.
        for (int p = 1; p <= canvas->Pages(); ++p) {
            const QStringList texts = canvas->Texts(p);
            for (const QString& t : texts)
                if (t.startsWith(u"Item"_s)) {
                    names << t;
                    break;
                }
        }
        return names;
    }
    QStringList titles;
    QSizeF paper;
    int copies = 0;
    std::unique_ptr<RecordingCanvas> canvas;
};

// Each test logs in as boss and uses its temporary folder as ProgramDir; the EAN-13 test finds the
// layout files there after LabelLayout::Load.
class BarcodePrintingTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        data->ProgramDir = tmp.path();
    }
    // Every item is described as "Item <nr>", has LM stock number "LM<nr>" and a sales price of
    // 12.5, which is why labels show "R 12.50"; NonStockItem is stored as the text "False" or
    // "True".
    void item(int nr, const QString& barcode, double qty, const QString& nonStock = u"False"_s) {
        Statement(data->Connection, u"insert into stock_db (Nr, Description, Barcode, LMStockNo, Qty, NonStockItem, "
                                    "SalesPrice) values (?, ?, ?, ?, ?, ?, 12.5)"_s)
            .Bind(nr).Bind(QString(u"Item "_s + QString::number(nr))).Bind(barcode)
            .Bind(QString(u"LM"_s + QString::number(nr)))
            .Bind(qty).Bind(nonStock)
            .Execute();
    }
    // A new logic is built for each call but writes into the same recorder, so the names returned
    // are those of this print. The range is on only when a from value is given, and a limit of 0
    // passes through unchanged.
    QStringList print(const QString& mode, int limit = 0, const QString& from = {}, const QString& to = {}) {
        BarcodePrintingLogic logic(*data, prompts, labels, mode);
        logic.view().limit = limit;
        logic.view().range = !from.isEmpty();
        logic.view().from = from;
        logic.view().to = to;
        logic.Print();
        return labels.rows();
    }
    RecordingLabels labels;
};

TEST_F(BarcodePrintingTest, TheStockListLabelsStockedItemsWithABarcode) {
    item(1, u"600"_s, 5);                 // 3 rows two across
    item(2, u"601"_s, 5, u"True"_s);      // a non-stock item
    item(3, u"602"_s, 0);                 // none on hand
    item(4, QString(), 5);                // no barcode
    item(5, u"604"_s, 0.4);               // rounds to no row
    item(6, u"605"_s, 1);                 // 1 row
    // Two across, item 1's 5 on hand give 3 rows (2.5 rounded up), item 6's 1 gives one row, and
    // items 2 to 5 give none.
    EXPECT_EQ(print(u"StockA"_s), (QStringList{u"Item 1"_s, u"Item 1"_s, u"Item 1"_s, u"Item 6"_s}));
    EXPECT_EQ(labels.titles.last(), u"Output Options"_s);
    const LabelLayout two = LabelLayout::Default(true);
    EXPECT_EQ(labels.paper, two.RowSize());
    // Each row shows its item twice (two across), with the price.
    EXPECT_EQ(labels.canvas->Texts(1).count(u"R 12.50"_s), 2);
    // Filled marks on the first page are counted as the bars; more than 20 means a barcode was
    // drawn.
    EXPECT_GT(std::count_if(labels.canvas->marks.begin(), labels.canvas->marks.end(),
                            [](const RecordingCanvas::Mark& m) { return m.fill && m.page == 1; }),
              20); // the bars

    // One across: the quantity itself; the LM stock number as the code
    // still lists only items with a barcode; no price when so set.
    data->Settings->WriteString(u"Settings"_s, u"Barcodetype"_s, u"0"_s);
    data->Settings->WriteString(u"Settings"_s, u"Barcodeprice"_s, u"True"_s);
    data->Settings->WriteString(u"LMSetup"_s, u"LMStockNoBarcode"_s, u"True"_s);
    // One across, each unit is a row: 5 for item 1 plus 1 for item 6 gives 6, and the 0.4 item
    // still gives none.
    EXPECT_EQ(print(u"StockA"_s).size(), 6);
    EXPECT_EQ(labels.canvas->Find(u"R 12.50"_s), nullptr);
    EXPECT_EQ(labels.paper, LabelLayout::Default(false).RowSize());
}

TEST_F(BarcodePrintingTest, LabelsThatWouldScanAsAnotherCodeAreNotPrinted) {
    item(1, u"6001234567899"_s, 2);
    item(2, u"600123456789"_s, 2); // a check digit short: another product's code
    BarcodePrintingLogic logic(*data, prompts, labels, u"StockA"_s);
    LabelLayout::Load(tmp.path(), true, nullptr); // the layout files, made once
    // Every .rav and .ini layout file is rewritten in place from Code128 to EAN-13, so the labels
    // are drawn as EAN-13.
    for (const QString& name : QDir(tmp.path()).entryList({u"*.rav"_s, u"*.ini"_s}, QDir::Files)) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll().replace("Symbology=Code128", "Symbology=EAN13");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The 12-digit code would get a check digit and scan as item 1's code. The message must be
    // expected before Print, and the whole print is refused, including item 1's valid label.
    prompts.ExpectMessage(
        u"These items' labels would not scan as their codes, so nothing was printed:\n"
        "Item 2 (600123456789): EAN-13 holds a code of 13 digits; the bars would carry "
        "6001234567899"_s);
    logic.Print();
    EXPECT_TRUE(labels.titles.isEmpty());
}

TEST_F(BarcodePrintingTest, TheLimitAndTheRange) {
    item(1, u"A"_s, 6);
    item(2, u"B"_s, 6);
    item(3, u"B1"_s, 2);
    item(4, u"C"_s, 2);
    // Quantities 6, 6, 2 and 2 give rows 3, 3, 1 and 1. A limit of 4 rows takes item 1's three
    // rows and one row of item 2; without a limit all 8 rows are printed.
    EXPECT_EQ(print(u"StockA"_s, 4, {}, {}),
              (QStringList{u"Item 1"_s, u"Item 1"_s, u"Item 1"_s, u"Item 2"_s}));
    EXPECT_EQ(print(u"StockA"_s).size(), 8);
    // From A to B: B exactly, not B1 or C; the ends are values, not SQL.
    EXPECT_EQ(print(u"StockA"_s, 0, u"A"_s, u"B"_s).size(), 6);
    // A from value that sorts after "B" leaves an empty range rather than matching every item.
    EXPECT_TRUE(print(u"StockA"_s, 0, u"Z' or '1'='1"_s, u"B"_s).isEmpty());
}

TEST_F(BarcodePrintingTest, TheLinesOfASaleOrATransfer) {
    item(1, u"A"_s, 100);
    item(2, u"B"_s, 100);
    test::ExecOnTestDb(u"insert into invoice_db (Nr) values (10)"_s);
    // Line StockNo 99 has no stock item and gives no label. Item 2's 4 give two rows and item 1's
    // 1 gives one row, printed in the order of the lines.
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, StockNo, Qty) values (10, 2, 4), (10, 99, 4), "
                       "(10, 1, 1)"_s);
    Dataset& inv = data->InvoiceTable;
    inv.SetSql(u"select * from invoice_db"_s);
    inv.Open();
    data->InvoiceItemTable.Open();
    EXPECT_EQ(print(u"InvItem"_s), (QStringList{u"Item 2"_s, u"Item 2"_s, u"Item 1"_s}));
    // The range also narrows the sale's lines, here to item 1 ("A").
    EXPECT_EQ(print(u"InvItem"_s, 0, u"A"_s, u"A"_s), (QStringList{u"Item 1"_s}));

    test::ExecOnTestDb(u"insert into stocktrnsfer_db (Nr) values (5)"_s);
    test::ExecOnTestDb(u"insert into stocktrnsferitem_db (LinkID, StockNo, Qty) values (5, 1, 6)"_s);
    data->StockTrnsferTable.SetSql(u"select * from stocktrnsfer_db"_s);
    data->StockTrnsferTable.Open();
    data->StocktrnsferItemTable.Open();
    // The transfer line's 6 units of item 1 give 3 rows two across.
    EXPECT_EQ(print(u"StockT"_s).size(), 3);
}

TEST_F(BarcodePrintingTest, TheStockWindowsItemPrintsOneCopyOrItsQuantity) {
    item(1, u"A"_s, 5);
    item(2, u"B"_s, 0.4);
    Dataset& stock = data->StockTable;
    stock.SetSql(u"select * from stock_db order by Nr"_s);
    stock.Open();
    // With false the current item, item 1, prints one copy; with true its quantity of 5 gives 3
    // copies two across.
    BarcodePrintingLogic::PrintItem(*data, prompts, labels, false);
    EXPECT_EQ(labels.copies, 1);
    EXPECT_EQ(labels.rows(), QStringList{u"Item 1"_s});
    BarcodePrintingLogic::PrintItem(*data, prompts, labels, true);
    EXPECT_EQ(labels.copies, 3);
    // The second item's 0.4 gives no labels: the message is shown and no third print is made.
    stock.Next();
    prompts.ExpectMessage(u"A quantity of 0.4 gives no labels."_s);
    BarcodePrintingLogic::PrintItem(*data, prompts, labels, true);
    EXPECT_EQ(labels.titles.size(), 2);
}

TEST_F(BarcodePrintingTest, SheetsTakeALabelAUnitFromTheStartPlace) {
    item(1, u"A"_s, 5);
    item(2, u"B"_s, 2);
    BarcodePrintingLogic logic(*data, prompts, labels, u"StockA"_s);
    logic.view().sheet = true;
    // On a sheet each unit is one label. Item 1's 5 fill places 21 to 24 on page 1, and its fifth
    // label plus item 2's two labels go on page 2: 7 labels in all.
    logic.view().startAt = 21; // places 21 to 24 left on a used sheet
    logic.Print();
    EXPECT_EQ(labels.paper, LabelLayout::DefaultSheet().paper);
    ASSERT_EQ(labels.canvas->Pages(), 2);
    EXPECT_EQ(labels.canvas->Texts(1).count(u"Item 1"_s), 4);
    EXPECT_EQ(labels.canvas->Texts(2),
              (QStringList{u"A"_s, u"Item 1"_s, u"R 12.50"_s, u"B"_s, u"Item 2"_s, u"R 12.50"_s,
                           u"B"_s, u"Item 2"_s, u"R 12.50"_s}));
    // The limit counts labels; a place the sheet has not is refused.
    logic.view().limit = 3;
    logic.view().startAt = 1;
    logic.Print();
    // With startAt back at 1, a limit of 3 gives 3 labels, counted by their prices.
    EXPECT_EQ(labels.canvas->Texts().count(u"R 12.50"_s), 3);
    // Place 25 is past the sheet's 24, so the print is refused and the titles stay at 2.
    logic.view().startAt = 25;
    prompts.ExpectMessage(u"A sheet holds labels 1 to 24: start at one of them."_s);
    logic.Print();
    EXPECT_EQ(labels.titles.size(), 2);
}

TEST_F(BarcodePrintingTest, ChangedSinceTakesTheItemsChangedOnOrAfterTheDay) {
    // 1,300 items over three days, read in pages that end inside a day.
    test::ExecOnTestDb(
        u"insert into stock_db (Nr, Description, Barcode, Qty, NonStockItem, SalesPrice, "
        u"DateChanged) "
        "select seq, concat('Item ', seq), concat('B', seq), 1, 'False', 1, 20261201 + seq % 3 "
        "from seq_1_to_1300"_s);
    BarcodePrintingLogic logic(*data, prompts, labels, u"StockA"_s);
    logic.view().changedSince = true;
    logic.view().since = QDate(2026, 12, 2);
    logic.view().sheet = true;
    logic.Print();
    QStringList names = labels.canvas->Texts();
    names.removeIf([](const QString& t) { return !t.startsWith(u"Item "_s); });
    // Of the 1,300 items, 433 have seq % 3 equal to 0 and fall on 1 December; the other 867 are on
    // or after the 2nd.
    ASSERT_EQ(names.size(), 867);          // seq % 3 of 1 and 2
    EXPECT_EQ(names.first(), u"Item 1"_s); // the 2nd first, by Nr
    EXPECT_EQ(names.last(), u"Item 1298"_s);
    // No name repeats, so no item is taken twice where one read page ends and the next begins.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 867);
    EXPECT_FALSE(names.contains(u"Item 3"_s));

    // No item changed on or after 4 December, so only the message comes and the earlier print
    // stays the one title.
    logic.view().since = QDate(2026, 12, 4);
    prompts.ExpectMessage(u"No stocked item with a barcode has changed since "_s +
                          QDate(2026, 12, 4).toString(ShortDateFormat()) + u"."_s);
    logic.Print();
    EXPECT_EQ(labels.titles.size(), 1);
}

} // namespace
