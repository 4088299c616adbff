// The stock import on a real database: the CSV reader (quotes, commas and
// line breaks inside fields, a byte-order mark, CR LF), the rows in
// supplier order with their LM stock numbers, rights, and a file with a
// fault or a store that fails leaving the stock file as it was.
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Statement.h"
#include "stock/StockImport.h"
#include "support/TestDb.h"

#include <QDate>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

struct Steps : Progress {
    void SetCaption(const QString&) override {}
    void SetMaximum(int m) override { maximum = m; }
    void SetPosition(int p) override { position = p; }
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
    int maximum = 0, position = 0;
};

class StockImportTest : public test::DbTest {
protected:
    QString file(const QByteArray& text) {
        const QString path = tmp.filePath(u"stock%1.csv"_s.arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QStringList stock() {
        QStringList rows;
        for (const Row& r : Statement(data->Connection, u"select Nr, LMStockNo, Description, `Group`, Barcode, "
                                                        "ifnull(concat(CostPrice), '-'), ifnull(concat(AlertQty), '-'), NonStockItem, "
                                                        "DateCreated = ? from "
                                                        "stock_db order by Nr"_s)
                                .Bind(DateToInt(QDate::currentDate()))
                                .Rows()) {
            QStringList f;
            for (int i = 1; i < r.size(); ++i) f << r.Text(i);
            rows << f.join(u'|');
        }
        return rows;
    }
    int files = 0;
    Steps progress;
};

TEST_F(StockImportTest, TheReaderKeepsWhatTheFileSays) {
    const QString path =
        file("\xEF\xBB\xBF\"SuppCode\",\"Description\",Plain\r\n"
             "B,\"Widget, large\",\"say \"\"hi\"\"\"\r\n"
             "\r\n"
             "A,\"two\nlines\",x\r\n"
             "   \r\n"
             "D,5\" screen,y\r\n"
             "C,last,\n");
    CsvFile csv;
    QString error;
    ASSERT_TRUE(ReadCsvFile(path, &csv, &error)) << error.toStdString();
    EXPECT_EQ(csv.columns, (QStringList{u"\"SuppCode\""_s, u"\"Description\""_s, u"Plain"_s}));
    ASSERT_EQ(csv.rows.size(), 4u);
    EXPECT_EQ(csv.rows[0], (QStringList{u"B"_s, u"Widget, large"_s, u"say \"hi\""_s}));
    EXPECT_EQ(csv.rows[1], (QStringList{u"A"_s, u"two\nlines"_s, u"x"_s}));
    EXPECT_EQ(csv.rows[2], (QStringList{u"D"_s, u"5\" screen"_s, u"y"_s}));
    EXPECT_EQ(csv.rows[3], (QStringList{u"C"_s, u"last"_s, QString()}));
    // A blank line, a line of blanks and a quote inside a field move no
    // record's line.
    EXPECT_EQ(csv.lines, (std::vector<int>{2, 4, 7, 8}));
}

TEST_F(StockImportTest, RowsGoInInSupplierOrderWithTheirLMStockNumbers) {
    LoginAs(u"boss"_s, 5);
    StockImportLogic logic(*data, prompts, progress);
    ASSERT_TRUE(logic.LoadFile(file("\"MatID\",\"SuppCode\",\"Description\",\"MatlCat\",\"CostPrice1\","
                                    "\"ReorderLevel\",\"Other\"\n"
                                    "600,B,Widget,Tools,12.34567,2,x\n"
                                    "601,A,Apple,Food,1,0.5,y\n"
                                    "602,B,,Misc,,,z\n")));
    prompts.ExpectYesNo(u"Are you sure you want to import the Stock?"_s, true);
    EXPECT_EQ(logic.Import(), 3);
    const QStringList rows = stock();
    ASSERT_EQ(rows.size(), 3);
    const int first = Statement(data->Connection, u"select min(Nr) from stock_db"_s).Value<int>(0);
    EXPECT_EQ(rows, (QStringList{u"AP%1|Apple|Food|601|1.00|0.50|False|1"_s.arg(first),
                                 u"WI%1|Widget|Tools|600|12.35|2.00|False|1"_s.arg(first + 1),
                                 u"%1||Misc|602|-|-|False|1"_s.arg(first + 2)}));
    EXPECT_EQ(progress.position, 3);
    // Again: every row once more, as new items.
    prompts.ExpectYesNo(u"Are you sure you want to import the Stock?"_s, true);
    EXPECT_EQ(logic.Import(), 3);
    EXPECT_EQ(stock().size(), 6);

    // Rights 4 may load and look, not import.
    LoginAs(u"clerk"_s, 4);
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    EXPECT_EQ(logic.Import(), 0);
    EXPECT_EQ(stock().size(), 6);
}

TEST_F(StockImportTest, AFileWithFaultsOrAFailedStoreImportsNothing) {
    LoginAs(u"boss"_s, 5);
    StockImportLogic logic(*data, prompts, progress);
    const QByteArray head = "\"SuppCode\",\"Description\",\"MatlCat\",\"MatID\",\"CostPrice1\",\"ReorderLevel\"\r\n";
    // Numbers as their columns hold them (a reorder level of 999999.999 is
    // 1000000.00), and a row with a field too many or too few.
    ASSERT_TRUE(logic.LoadFile(
        file(head + "A,Pen,x,1,1.5,1\r\nB,Ink,x,2,abc,1\r\nC,Mug,x,3,2,1e9\r\n"
                    "D,Cup,x,4,2,999999.999\r\nE,Jar,x,5,2\r\nF,Lid,x,6,2,1,extra\r\n")));
    prompts.ExpectYesNo(u"Are you sure you want to import the Stock?"_s, true);
    prompts.ExpectMessage(u"Nothing was imported:\nLine 3, \"CostPrice1\": \"abc\" is not a cost.\n"
                          "Line 4, \"ReorderLevel\": \"1e9\" is not a quantity.\n"
                          "Line 5, \"ReorderLevel\": \"999999.999\" is not a quantity.\n"
                          "Line 6, 5 fields where the first line names 6.\n"
                          "Line 7, 7 fields where the first line names 6."_s);
    EXPECT_EQ(logic.Import(), 0);
    ASSERT_TRUE(logic.LoadFile(file("\"SuppCode\",Description,\"MatlCat\",\"MatID\",\"CostPrice1\"\nA,Pen,x,1,1\n")));
    prompts.ExpectYesNo(u"Are you sure you want to import the Stock?"_s, true);
    prompts.ExpectMessage(u"Nothing was imported:\nThe file has no column \"Description\".\n"
                          "The file has no column \"ReorderLevel\"."_s);
    EXPECT_EQ(logic.Import(), 0);

    // The server refuses the third row: the first two are not kept either.
    ASSERT_TRUE(logic.LoadFile(file(head + "A,Pen,x,1,1,1\r\nB,Ink,x,2,1,1\r\nC,Bad,x,3,1,1\r\n")));
    test::ExecOnTestDb(u"create trigger refuse_bad before insert on stock_db for each row if new.Description = "
                       "'Bad' then signal sqlstate '45000' set message_text = 'refused by test'; end if"_s);
    prompts.ExpectYesNo(u"Are you sure you want to import the Stock?"_s, true);
    try {
        logic.Import();
        ADD_FAILURE() << "a refused row was not reported";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(),
                  u"Line 4 (\"Bad\"): refused by test"_s); // the line, not only the server's text
    }
    EXPECT_TRUE(stock().isEmpty());
}

TEST_F(StockImportTest, AFileThatIsNotUtf8IsReadAsWindows1252) {
    CsvFile read;
    QString error;
    // "Café crème" and "€5" as a spreadsheet on Windows writes them.
    ASSERT_TRUE(ReadCsvFile(file("\"SuppCode\",\"Description\"\r\nA,Caf\xE9 cr\xE8me \x80"
                                 "5\r\n"),
                            &read, &error));
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].value(1), u"Caf\u00e9 cr\u00e8me \u20ac5"_s);
    // UTF-8 stays UTF-8.
    ASSERT_TRUE(
        ReadCsvFile(file("\"SuppCode\",\"Description\"\r\nA,Caf\xC3\xA9\r\n"), &read, &error));
    EXPECT_EQ(read.rows[0].value(1), u"Caf\u00e9"_s);
}

} // namespace
