/*
 * Drives the stock windows through Qt's test tools on a test database: the search window's keys,
 * the stock form's locking and its check-digit question, a grid that holds part of a thousand
 * rows, paged previews of reports and of a long label run, the import window, the label and report
 * windows' focus order, and labels printed to PDF and read back with pdfinfo and pdftotext. Each
 * test adds rows with the fixture's addItem or with plain SQL, shows a window, and checks focus,
 * dataset fields or output. Dialogs are answered ahead through the fixture's prompts expectations,
 * before the key or click that raises them.
 */
#include "core/Statement.h"
#include "core/ui/DatasetGrid.h"
#include "print/ui/PagedPreview.h"
#include "stock/Labels.h"
#include "stock/StockFixture.h"
#include "stock/StockReports.h"
#include "stock/ui/BarcodePrintingForm.h"
#include "stock/ui/ImportForm.h"
#include "stock/ui/StockForm.h"
#include "stock/ui/StockReportsForm.h"
#include "stock/ui/StockSearchForm.h"
#include "support/PrintOutputChoice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Counts the calls the search window makes when it hands an item on; the Return key below expects
// one of each.
struct Opener : StockSearchOpener {
    void InsertProduct() override { ++inserted; }
    void FocusBarcode() override { ++focused; }
    int inserted = 0, focused = 0;
};

class StockGuiTest : public test::StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        // The search field lives in StockSearchLogic beyond any one form, so each test starts with
        // it empty; F6 later sets it to Barcode.
        StockSearchLogic::SearchField().clear();
    }
    // Key clicks and focusWidget checks need the window active; a window that never becomes active
    // fails the test here.
    void showActive(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
};

TEST_F(StockGuiTest, SearchWindowIsDrivenFromTheKeyboard) {
    addItem(u"aaa"_s, u"3"_s);
    addItem(u"abc"_s, u"1"_s);
    addItem(u"abd"_s, u"2"_s);
    addItem(u"Blue pen"_s, u"4"_s);
    // In barcode order the rows are abc (1), abd (2), aaa (3) and Blue pen (4), so a jump on the
    // prefixes of abd lands on abc until F2 searches the whole text.
    openOwnStock(u"Barcode"_s);
    Opener opener;
    TStockSearchForm form(*data, &opener);
    // In Invoice mode Return hands the current item on through the opener, and the form closes.
    form.logic().SetMode(u"Invoice"_s);
    showActive(&form);
    EXPECT_EQ(QApplication::focusWidget(), form.DescEdit);
    EXPECT_EQ(form.Grid->datasetModel()->highlightedColumn(), 0);

    QTest::keyClicks(form.DescEdit, u"abd"_s); // jumps with "", "a", "ab"
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"abc"_s);
    QTest::keyClick(form.DescEdit, Qt::Key_F2); // First Desc with the whole text
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"abd"_s);
    EXPECT_EQ(QApplication::focusWidget(), form.Grid);

    QTest::keyClick(form.Grid, Qt::Key_F5); // from the grid to the barcode edit
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);
    QTest::keyClicks(form.BarcodeEdit, u"4"_s);
    // F6 searches the barcode edit's text, here 4, finding Blue pen.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F6);
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"Blue pen"_s);
    EXPECT_EQ(StockSearchLogic::SearchField(), u"Barcode"_s);

    QTest::keyClick(form.Grid, Qt::Key_F1);
    EXPECT_EQ(QApplication::focusWidget(), form.DescEdit);
    EXPECT_EQ(form.DescEdit->selectedText(), u"abd"_s);
    QTest::keyClick(form.DescEdit, Qt::Key_F4);
    EXPECT_EQ(QApplication::focusWidget(), form.Grid);

    QTest::keyClick(form.Grid, Qt::Key_Return); // hands the item to the sale
    EXPECT_EQ(opener.inserted, 1);
    EXPECT_EQ(opener.focused, 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(StockGuiTest, StockWindowLocksItsFieldsAndLimitsThemToTheColumns) {
    LoginAs(u"boss"_s, 5);
    addItem(u"Pen"_s, u"1"_s, 10);
    TStockForm form(*data, prompts);
    form.Open();
    showActive(&form);
    EXPECT_TRUE(form.DescriptionEdit->isReadOnly());
    // 45 is the length the Description column allows.
    EXPECT_EQ(form.DescriptionEdit->maxLength(), 45);
    EXPECT_EQ(form.DescriptionEdit->text(), u"Pen"_s);
    EXPECT_EQ(form.HQQtyValue->text(), u"10"_s);
    EXPECT_FALSE(form.UpdateToLMButton->isEnabled());

    form.findChild<QToolButton*>(u"EditButton"_s)->click();
    EXPECT_FALSE(form.DescriptionEdit->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), form.DescriptionEdit);
    QTest::keyClick(form.DescriptionEdit, Qt::Key_End);
    // Quotes and a percent sign are typed so the saved description shows they are stored as typed.
    QTest::keyClicks(form.DescriptionEdit, u" \"12\" 100%"_s);
    EXPECT_EQ(data->StockState, u"Edit"_s);
    QTest::keyClick(form.DescriptionEdit, Qt::Key_S, Qt::NoModifier); // still typing
    form.findChild<QToolButton*>(u"SaveButton"_s)->click();
    EXPECT_TRUE(form.DescriptionEdit->isReadOnly());
    EXPECT_EQ(data->StockState, u"Browse"_s);
    data->StockTable.Refresh();
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"Pen \"12\" 100%s"_s);
    // Saving gives the item an LM stock number made of the description's first two letters in
    // capitals and the row's Nr, PE here.
    EXPECT_EQ(form.LMStockNoEdit->text(), u"PE"_s + data->StockTable.Text(u"Nr"_s));

    // A typed EAN-13 code with a wrong last digit is asked about; No keeps
    // the item open to correct it.
    auto* barcode = form.findChild<QLineEdit*>(u"BarcodeEdit"_s);
    form.findChild<QToolButton*>(u"EditButton"_s)->click();
    barcode->setFocus();
    barcode->selectAll();
    QTest::keyClicks(barcode, u"6001234567890"_s);
    // False answers No; the question is set before Save is clicked.
    prompts.ExpectYesNo(
        u"EAN-13 barcode 6001234567890 ends in 0, but its check digit is 9: a scanner will "
        "not read it as typed.\n\nSave it as typed?"_s,
        false);
    form.findChild<QToolButton*>(u"SaveButton"_s)->click();
    // No leaves the form editing, so the barcode can still be changed.
    EXPECT_FALSE(barcode->isReadOnly());
    // Backspace drops the final 0 and 9 makes 6001234567899, whose check digit is right, so the
    // next Save asks nothing.
    QTest::keyClick(barcode, Qt::Key_Backspace);
    QTest::keyClicks(barcode, u"9"_s);
    form.findChild<QToolButton*>(u"SaveButton"_s)->click();
    EXPECT_TRUE(barcode->isReadOnly());
    EXPECT_EQ(
        Statement(data->Connection, u"select Barcode from stock_db where Description like 'Pen%'"_s)
            .Value<QString>(),
        u"6001234567899"_s);
}

TEST_F(StockGuiTest, TheStockGridScrollsOverAllItemsHoldingFew) {
    LoginAs(u"boss"_s, 5);
    QStringList rows;
    for (int i = 1; i <= 1000; ++i)
        rows.append(u"('Item "_s + QString::number(i).rightJustified(4, u'0') + u"', 1)"_s);
    // One statement inserts Item 0001 to Item 1000; the numbers are padded to four digits so text
    // order is number order.
    Statement(data->Connection, u"insert into stock_db (Description, Qty) values "_s + rows.join(u',')).Execute();
    TStockForm form(*data, prompts);
    form.Open();
    form.resize(900, 600);
    showActive(&form);
    Dataset& stock = data->StockTable;
    QScrollBar* bar = form.Grid->positionBar();
    ASSERT_NE(bar, nullptr);
    // The grid's own scrollbar stays hidden and positionBar shows the place among all rows, while
    // the dataset holds fewer than 1000 of them.
    EXPECT_FALSE(form.Grid->verticalScrollBar()->isVisible());
    EXPECT_LT(stock.RecordCount(), 1000);
    form.Grid->setFocus();

    QTest::keyClick(form.Grid, Qt::Key_End, Qt::ControlModifier); // the last of all
    EXPECT_EQ(stock.Text(u"Description"_s), u"Item 1000"_s);
    EXPECT_EQ(form.Grid->currentIndex().row(), stock.RecNo());
    EXPECT_EQ(bar->value(), bar->maximum());
    // Page Up all the way: the rows held follow, the grid keeps the current row.
    for (int i = 0; i < 200 && (stock.RecNo() > 0 || stock.MoreBefore()); ++i) {
        QTest::keyClick(form.Grid, Qt::Key_PageUp);
        QApplication::processEvents(); // the refill after the move
        ASSERT_EQ(form.Grid->currentIndex().row(), stock.RecNo());
        ASSERT_TRUE(form.Grid->viewport()->rect().intersects(
            form.Grid->visualRect(form.Grid->currentIndex())));
    }
    EXPECT_EQ(stock.Text(u"Description"_s), u"Item 0001"_s);
    EXPECT_EQ(bar->value(), 0);
    // Back at the start the dataset holds no more than 500 rows.
    EXPECT_LE(stock.RecordCount(), 500);

    // The wheel moves the record three rows a notch; the bar drags to a place.
    QWheelEvent wheel(QPointF(50, 50), form.Grid->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Grid->viewport(), &wheel);
    EXPECT_EQ(stock.Text(u"Description"_s), u"Item 0004"_s);
    bar->setSliderPosition(bar->maximum() / 2);
    // triggerAction(SliderMove) takes the value from the slider position, as a drag does.
    bar->triggerAction(QAbstractSlider::SliderMove);
    QApplication::processEvents(); // the move, once the grid is free
    const int middle = stock.Text(u"Description"_s).mid(5).toInt();
    // Half the bar lands near Item 0500; 200 either way allows for how the bar maps to the rows.
    EXPECT_NEAR(middle, 500, 200);
    EXPECT_EQ(form.Grid->currentIndex().row(), stock.RecNo());
    QTest::keyClick(form.Grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(stock.Text(u"Description"_s), u"Item 0001"_s);
}

TEST_F(StockGuiTest, ThePreviewShowsAPageAtATimeFromTheKeyboard) {
    QStringList values;
    // 300 items, L100 to L399, give at least three pages.
    for (int i = 0; i < 300; ++i) values << u"('L%1', 'Item %1', 1)"_s.arg(i + 100);
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, Qty) values "_s + values.join(u','));
    StockListReport report(data->Connection, StockListReport::Kind::Stock, std::nullopt, true, QDate(2026, 12, 12));
    PagedPreview preview(report, prompts, u"Stock List"_s);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    ASSERT_GE(preview.PageCount(), 3);
    EXPECT_EQ(preview.PageLabel->text(), u"Page 1 of "_s + QString::number(preview.PageCount()));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.Page(), 1);
    QTest::keyClick(&preview, Qt::Key_End);
    EXPECT_EQ(preview.Page(), preview.PageCount() - 1);
    QTest::keyClick(&preview, Qt::Key_PageDown); // stays on the last
    EXPECT_EQ(preview.Page(), preview.PageCount() - 1);
    QTest::keyClick(&preview, Qt::Key_Home);
    EXPECT_EQ(preview.Page(), 0);
    EXPECT_FALSE(preview.PageImage->pixmap().isNull());
}

TEST_F(StockGuiTest, ALongRunOfLabelsPreviewsAPageAtATimeOnTheLabelsPaper) {
    const LabelLayout layout = LabelLayout::Default(true);
    // Each of the 50000 entries is one page, each the same row, and the last is reached by its
    // index, 49999.
    LabelRowsReport labels(
        layout, std::vector<LabelText>(50000, LabelText{u"600100"_s, u"Blue pen"_s, u"R 12.50"_s}));
    PagedPreview preview(labels, prompts, u"Output Options"_s);
    EXPECT_EQ(preview.PageCount(), 50000);
    preview.ShowPage(49999);
    EXPECT_EQ(preview.PageLabel->text(), u"Page 50000 of 50000"_s);
    // One label row on screen, at the preview's 110 dots an inch.
    EXPECT_EQ(preview.PageImage->pixmap().width(), int(layout.RowSize().width() * 110));
}

TEST_F(StockGuiTest, TheImportWindowShowsTheFileAsItStands) {
    const QString path = tmp.filePath(u"load.csv"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CR LF lines, a quoted header and a quoted field holding a comma.
    f.write("\"SuppCode\",\"Description\",Extra\r\nA,\"Pen, blue\",1\r\n");
    f.close();
    TImportForm form(*data, prompts);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The open-file dialog is answered with the path before Load is pressed.
    prompts.ExpectOpenFile(u"Open"_s, path);
    QTest::keyClick(form.LoadButton, Qt::Key_Space);
    EXPECT_EQ(prompts.lastDialog.filter, u"csv|*.csv|All|*.*"_s);
    QAbstractItemModel* model = form.Grid->model();
    ASSERT_EQ(model->columnCount(), 3);
    // A quoted header keeps its quotes, while the quoted field below loses them and stays one
    // field despite its comma.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), u"\"SuppCode\""_s);
    EXPECT_EQ(model->index(0, 1).data().toString(), u"Pen, blue"_s);
    EXPECT_GE(form.Grid->columnWidth(2), 200);
}

TEST_F(StockGuiTest, TheLabelAndReportWindowsFromTheKeyboard) {
    TBarcodePrintingForm labels(*data, prompts, u"StockA"_s);
    labels.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&labels));
    labels.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&labels));
    // Focus goes From, To, the range check and the limit, and the limit starts at 0.
    EXPECT_EQ(QApplication::focusWidget(), labels.FromEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), labels.ToEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), labels.RangeCheck);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), labels.LimitEdit);
    EXPECT_EQ(labels.LimitEdit->value(), 0);

    // A branch row gives the report form's branch box an entry; the box stays disabled while Local
    // is checked.
    test::ExecOnTestDb(u"insert into branch_db (Nr, Name) values (3, 'Town')"_s);
    TStockReportsForm reports(*data, prompts);
    reports.Open();
    EXPECT_TRUE(reports.LocalCheck->isChecked());
    EXPECT_TRUE(reports.ExcludeZeroCheck->isChecked());
    EXPECT_FALSE(reports.BranchBox->isEnabled());
    EXPECT_EQ(reports.BranchBox->currentText(), u"Town"_s);
    reports.LocalCheck->setChecked(false);
    EXPECT_TRUE(reports.BranchBox->isEnabled());
    const QDate today = QDate::currentDate();
    // The from date starts on the first of the current month.
    EXPECT_EQ(reports.FromDate->date(), QDate(today.year(), today.month(), 1));
}

TEST_F(StockGuiTest, ShelfLabelsOfChangedPricesOnAPartlyUsedSheet) {
    data->ProgramDir = tmp.path();
    addItem(u"Old tea"_s, u"600"_s);
    addItem(u"New tea"_s, u"601"_s, 2);
    // Old tea's change date falls before the changed-since date set below and New tea's after it,
    // so only New tea is labelled; its quantity of 2 gives two labels.
    test::ExecOnTestDb(
        u"update stock_db set DateChanged = if(Barcode = '600', 20261101, 20261205)"_s);
    TBarcodePrintingForm form(*data, prompts, u"StockA"_s);
    showActive(&form);
    form.SheetCheck->setFocus();
    // Space ticks the sheet check, and Tab then reaches the start-place edit.
    QTest::keyClick(form.SheetCheck, Qt::Key_Space);
    QTest::keyClick(form.SheetCheck, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.StartAtEdit);
    form.StartAtEdit->selectAll();
    QTest::keyClicks(form.StartAtEdit, u"24"_s); // the last place of the first sheet
    QTest::keyClick(form.StartAtEdit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.ChangedCheck);
    QTest::keyClick(form.ChangedCheck, Qt::Key_Space);
    // Ticking Changed enables the changed-since date.
    EXPECT_TRUE(form.ChangedSinceEdit->isEnabled());
    form.ChangedSinceEdit->setDate(QDate(2026, 12, 1));

    const QString pdf = tmp.filePath(u"labels.pdf"_s);
    prompts.ExpectSaveFile(u"Output Options"_s, pdf);
    // The save dialog is answered with the PDF path and the output choice is set to PDF before
    // Print is pressed.
    test::ChoosePdfOutputWhenAsked();
    QTest::keyClick(form.PrintButton, Qt::Key_Space);
    // Runs a poppler-utils tool, waiting up to 30 seconds, and returns what it writes to standard
    // output.
    auto run = [](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(30000))
            << program.toStdString() << " (poppler-utils) did not run";
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = run(u"pdfinfo"_s, {pdf});
    // Starting at place 24 puts one label on the last place of the first A4 sheet and the other on
    // a second sheet, so each page's text holds New tea once.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+2\\n"_s))) << info.toStdString();
    EXPECT_TRUE(info.contains(u"(A4)"_s)) << info.toStdString();
    const QString first = run(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    const QString second = run(u"pdftotext"_s, {u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, pdf, u"-"_s});
    EXPECT_EQ(first.count(u"New tea"_s), 1) << first.toStdString();
    EXPECT_EQ(second.count(u"New tea"_s), 1) << second.toStdString();
    EXPECT_FALSE(QString(first + second).contains(u"Old tea"_s));
}

} // namespace
