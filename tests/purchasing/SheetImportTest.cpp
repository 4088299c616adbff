// "Import Stock Items" over the four kinds of files: the rows' items found
// by LM stock number (with the books) or stock number, new rows, lines as
// the columns give them, blank rows and empty numbers; the refusals and the
// faults that store nothing; and the page through the window's widgets.
#include "purchasing/SheetImport.h"

#include "core/Progress.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/ProgressWindow.h"
#include "purchasing/PurchaseLogic.h"
#include "purchasing/ui/PurchaseForm.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

struct NoProgress : Progress {
    void SetCaption(const QString&) override {}
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
};

QString fixture(const QString& name) {
    return QDir(QStringLiteral(ZELKO_SHEET_FILES)).filePath(name);
}

class SheetImportTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        data->ProgramDir = tmp.path();
        data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
        test::ExecOnTestDb(u"insert into stock_db (Nr, LMStockNo, Description, BranchNo) values "
                           u"(500, 'KT9', 'Kettle', "
                           "null), (501, 'PEN1', 'Pen', null), (502, 'AB12', 'At a branch', 4)"_s);
        test::ExecOnTestDb(
            u"insert into invoice_db (Nr, InvNo, InvClose, BranchNo) values (1, 0, 'PurcO', 0), "
            "(2, 9, 'PurcC', 0)"_s);
    }
    void books(bool there) {
        if (there) QDir(tmp.path()).mkpath(u"books"_s);
        data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s,
                                    there ? tmp.filePath(u"books"_s) : QString());
    }
    // The first sheet of a file, as the page opens it.
    void open(SheetImport& sheet, const QString& file) {
        ASSERT_TRUE(sheet.OpenFile(fixture(file)));
        if (Spreadsheet::IsWorkbook(file)) {
            EXPECT_TRUE(sheet.view().sheetChoice);
            ASSERT_TRUE(sheet.ConnectSheet(u"Price list"_s));
        }
    }
    QString lines(qlonglong nr = 1) {
        QStringList out;
        for (const Row& r :
             Statement(data->Connection,
                       u"select Description, Price, Price2, CostPrice, ModelNo, Qty, "
                       "ExtraDescr, StockNo, LMStockNo, Barcode from invoiceitem_db "
                       "where LinkId = ? order by Nr"_s)
                 .Bind(nr)
                 .Rows()) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i)
                f.append(r.Text(i));
            out.append(f.join(u' '));
        }
        return out.join(u" | "_s);
    }
    // A CSV price list of these rows under the import's header; its path.
    QString priceList(const QString& name, const QByteArray& rows) {
        QFile f(tmp.filePath(name + u".csv"_s));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Description,Price 1 Incl,Price 2 Incl,Cost Excl,Model No,Qty,ExtraDescr,Lm Stock No,"
                "Stock No,Barcode\n" +
                rows);
        return f.fileName();
    }
    NoProgress progress;
};

TEST_F(SheetImportTest, EveryKindOfFileGivesTheSameLines) {
    struct Case {
        bool books;
        QString lines;
        std::vector<bool> green; // the preview's rows
    };
    const Case cases[] = {
        // Without the books AB12 is looked up by its stock number 500 and
        // kept as its LM stock number; the pen names no stock number.
        {false,
         u"Kettle 114 100 80.13 KT-200 2 steel 500 AB12 6001 | New mug 20 0 0 M1 0  0   | Pen 11.4 0 5  10  0 PEN1 6002"_s,
         {false, true, true, true}},
        // With them by the LM stock number only: AB12 is only a branch's.
        {true,
         u"Kettle 114 100 80.13 KT-200 2 steel 0 AB12 6001 | New mug 20 0 0 M1 0  0   | Pen 11.4 0 5  10  501 PEN1 6002"_s,
         {true, true, true, false}},
    };
    for (const QString& file :
         {u"prices.xls"_s, u"prices.xlsx"_s, u"prices.ods"_s, u"prices.csv"_s})
        for (const Case& c : cases) {
            SCOPED_TRACE(QString(file + (c.books ? u" with the books"_s : u""_s)).toStdString());
            test::ExecOnTestDb(u"delete from invoiceitem_db"_s);
            books(c.books);
            SheetImport sheet(*data, prompts, progress);
            open(sheet, file);
            std::vector<bool> green;
            for (std::size_t i = 0; i < sheet.Table().rows.size(); ++i)
                green.push_back(sheet.IsNew(i));
            EXPECT_EQ(green, c.green);
            EXPECT_EQ(sheet.ImportInto(1), 3);
            EXPECT_EQ(lines(), c.lines);
            EXPECT_TRUE(sheet.view().path.isEmpty()); // the file is let go
        }
    prompts.VerifyAllAnswered();
}

TEST_F(SheetImportTest, RefusalsAndFaultsStoreNothing) {
    books(false);
    SheetImport sheet(*data, prompts, progress);
    open(sheet, u"prices.csv"_s);
    // A closed invoice, and no document at all.
    for (const qlonglong nr : {2LL, 0LL}) {
        prompts.ExpectMessage(u"Create new Invoice First!"_s);
        EXPECT_EQ(sheet.ImportInto(nr), 0);
    }
    // A file that cannot be read keeps what the page showed.
    for (const QString& missing : {tmp.filePath(u"gone.xls"_s), tmp.filePath(u"gone.csv"_s)}) {
        prompts.ExpectMessage((missing.endsWith(u"xls"_s)
                                   ? u"Unable to connect to Excel, make sure the workbook "_s
                                   : u"Unable to connect to csv, make sure the workbook "_s) +
                              missing + u" exist!"_s);
        EXPECT_FALSE(sheet.OpenFile(missing));
        EXPECT_EQ(sheet.view().path, fixture(u"prices.csv"_s));
        EXPECT_EQ(sheet.Table().rows.size(), 4u);
    }
    // One that is there says why it cannot be read.
    {
        const QString damaged = tmp.filePath(u"damaged.xls"_s);
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no workbook");
        f.close();
        prompts.ExpectMessage(u"The file "_s + damaged +
                              u" cannot be read:\nThe file is no Excel 97-2003 workbook (it is damaged or of "
                              "another kind)."_s);
        EXPECT_FALSE(sheet.OpenFile(damaged));
        EXPECT_EQ(sheet.view().path, fixture(u"prices.csv"_s));
    }
    // The server refusing the third line: none of them stays.
    test::ExecOnTestDb(
        u"create trigger refuse_pen before insert on invoiceitem_db for each row if "
        u"new.Description = "
        "'Pen' then signal sqlstate '45000' set message_text = 'refused by test'; end if"_s);
    prompts.ExpectMessage(u"Row 5 cannot be stored: refused by test\nNothing was imported."_s);
    EXPECT_FALSE(RunAction(prompts, [&] { sheet.ImportInto(1); }));
    EXPECT_EQ(lines(), QString());
    test::ExecOnTestDb(u"drop trigger refuse_pen"_s);

    // A missing column and numbers that are none: every fault in one message.
    for (const QString& file : {u"prices.xlsx"_s, u"bad.csv"_s}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(sheet.OpenFile(fixture(file)));
        if (file.endsWith(u"xlsx"_s)) ASSERT_TRUE(sheet.ConnectSheet(u"Bad"_s));
        prompts.ExpectMessageStartingWith(
            u"Nothing was imported:\nThe sheet has no column \"Barcode\".\nRow 2, column "
            "\"Qty\": \"abc\" is no amount this line can hold.\nRow 3, column \"Cost "
            "Excl\": \"1000000000000"_s);
        EXPECT_EQ(sheet.ImportInto(1), 0);
        EXPECT_EQ(lines(), QString());
    }
    // One fault alone, in the last row of an otherwise good price list.
    ASSERT_TRUE(sheet.OpenFile(priceList(u"one-fault"_s, "Cup,10,0,4,,1,,,,\nSaucer,10,0,4,,x1,,,,\n")));
    prompts.ExpectMessage(u"Nothing was imported:\nRow 3, column \"Qty\": \"x1\" is no amount this "
                          "line can hold."_s);
    EXPECT_EQ(sheet.ImportInto(1), 0);
    EXPECT_EQ(lines(), QString());

    // A comma is a thousands grouping or nothing: "0,500" is never 500.
    ASSERT_TRUE(
        sheet.OpenFile(priceList(u"commas"_s, "Cup,10,0,4,,\"1,234.50\",,,,\nSaucer,\"0,500\",0,4,,1,,,,\n")));
    prompts.ExpectMessage(u"Nothing was imported:\nRow 3, column \"Price 1 Incl\": \"0,500\" has a comma "
                          "that is no thousands grouping (a decimal point is written \".\")."_s);
    EXPECT_EQ(sheet.ImportInto(1), 0);
    EXPECT_EQ(lines(), QString());
    prompts.VerifyAllAnswered();
}

TEST_F(SheetImportTest, AThousandsGroupingIsReadAsOne) {
    books(false);
    SheetImport sheet(*data, prompts, progress);
    ASSERT_TRUE(sheet.OpenFile(priceList(u"grouped"_s, "Cup,\"1,234.50\",0,4,,\"12,000\",,,,\n")));
    EXPECT_EQ(sheet.ImportInto(1), 1);
    EXPECT_EQ(lines(), u"Cup 1234.5 0 4  12000  0  "_s);
    prompts.VerifyAllAnswered();
}

TEST_F(SheetImportTest, TextsAreMeasuredInCharactersAsTheServerCountsThem) {
    books(false);
    // 23 emoji and " x": 25 characters of a 45-character description,
    // though 48 units of the program's own strings.
    QByteArray party;
    for (int i = 0; i < 23; ++i) party += "\xF0\x9F\x8E\x89"; // U+1F389
    SheetImport sheet(*data, prompts, progress);
    ASSERT_TRUE(sheet.OpenFile(priceList(u"emoji"_s, party + " x,10,0,4,,1,,,,\n")));
    EXPECT_EQ(sheet.ImportInto(1), 1);
    EXPECT_EQ(Statement(data->Connection, u"select char_length(Description) from invoiceitem_db"_s).Value<int>(),
              25);
    prompts.VerifyAllAnswered();
}

TEST_F(SheetImportTest, ThePageThroughTheWindow) {
    books(false);
    TPurchaseForm form(*data, prompts, QString());
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.CreateButton, Qt::LeftButton);
    form.Pages->setCurrentIndex(2);
    EXPECT_FALSE(form.SheetBox->isEnabled());
    prompts.ExpectOpenFile(u"Open"_s, fixture(u"prices.xlsx"_s));
    QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
    EXPECT_EQ(form.FileEdit->text(), fixture(u"prices.xlsx"_s));
    ASSERT_TRUE(form.SheetBox->isEnabled());
    EXPECT_EQ(form.SheetBox->count(), 3);
    // Down to the sheet with the quote in its name, and back.
    form.SheetBox->setFocus();
    QTest::keyClick(form.SheetBox, Qt::Key_Down);
    EXPECT_EQ(form.SheetBox->currentText(), u"O'Neil's list"_s);
    QTest::mouseClick(form.ConnectButton, Qt::LeftButton);
    EXPECT_EQ(form.PreviewGrid->model()->rowCount(), 1);
    QTest::keyClick(form.SheetBox, Qt::Key_Up);
    QTest::mouseClick(form.ConnectButton, Qt::LeftButton);
    QAbstractItemModel* preview = form.PreviewGrid->model();
    ASSERT_EQ(preview->rowCount(), 4);
    EXPECT_EQ(preview->headerData(0, Qt::Horizontal).toString(), u"Description"_s);
    EXPECT_FALSE(preview->index(0, 0).data(Qt::BackgroundRole).isValid()); // the kettle, item 500
    EXPECT_TRUE(preview->index(2, 0).data(Qt::BackgroundRole).isValid());  // the new mug, green
    QTest::mouseClick(form.ImportItemsButton, Qt::LeftButton);
    EXPECT_EQ(form.Pages->currentIndex(), 1);
    EXPECT_EQ(form.LineGrid->model()->rowCount(), 3);
    EXPECT_EQ(
        Statement(data->Connection,
                  u"select count(*) from invoiceitem_db i join invoice_db d on d.Nr = i.LinkId "
                  "where d.InvClose = 'PurcO' and d.Nr <> 1"_s)
            .Value<int>(),
        3);
    prompts.VerifyAllAnswered();
}

// A large price list is read off the window's thread: the progress window
// shows it with a Cancel button, the window goes on, and Cancel stops the
// reading and keeps what the page showed, without a word.
TEST_F(SheetImportTest, ALargeFileIsReadInTheBackgroundAndCancelStopsIt) {
    books(false);
    QByteArray rows;
    for (int i = 0; i < 600000; ++i) rows += "Item " + QByteArray::number(i) + ",12.50,0,5,M1,1,,,,\n";
    const QString large = priceList(u"large"_s, rows);
    TPurchaseForm form(*data, prompts, QString());
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.CreateButton, Qt::LeftButton);
    form.Pages->setCurrentIndex(2);
    prompts.ExpectOpenFile(u"Open"_s, fixture(u"prices.csv"_s));
    QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
    ASSERT_EQ(form.PreviewGrid->model()->rowCount(), 4);

    auto* progress = form.findChild<ProgressWindow*>();
    ASSERT_NE(progress, nullptr);
    int ticks = 0;
    bool modal = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (progress->CancelButton->isVisible() && progress->CancelButton->isEnabled() && ticks > 3) {
            modal = QApplication::activeModalWidget() == progress;
            QTest::mouseClick(progress->CancelButton, Qt::LeftButton);
        }
    });
    watch.start(1);
    prompts.ExpectOpenFile(u"Open"_s, large);
    QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
    watch.stop();
    EXPECT_TRUE(modal);
    EXPECT_GT(ticks, 3); // the window's own timer ran while the file was read
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(form.FileEdit->text(), fixture(u"prices.csv"_s));
    EXPECT_EQ(form.PreviewGrid->model()->rowCount(), 4);
    // Read to its end, the same file fills the page.
    prompts.ExpectOpenFile(u"Open"_s, large);
    QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
    EXPECT_EQ(form.PreviewGrid->model()->rowCount(), 600000);
    prompts.VerifyAllAnswered();
}

} // namespace
