#include "stock/StockFixture.h"
#include "stock/ui/StockForm.h"
#include "stock/ui/StockSearchForm.h"
#include "core/ui/DatasetGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

struct Opener : StockSearchOpener {
    void InsertProduct() override { ++inserted; }
    void FocusBarcode() override { ++focused; }
    int inserted = 0, focused = 0;
};

class StockGuiTest : public test::StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        StockSearchLogic::SearchField().clear();
    }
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
    openOwnStock(u"Barcode"_s);
    Opener opener;
    TStockSearchForm form(*data, &opener);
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
    EXPECT_EQ(form.DescriptionEdit->maxLength(), 45);
    EXPECT_EQ(form.DescriptionEdit->text(), u"Pen"_s);
    EXPECT_EQ(form.HQQtyValue->text(), u"10"_s);
    EXPECT_FALSE(form.UpdateToLMButton->isEnabled());

    form.findChild<QToolButton*>(u"EditButton"_s)->click();
    EXPECT_FALSE(form.DescriptionEdit->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), form.DescriptionEdit);
    QTest::keyClick(form.DescriptionEdit, Qt::Key_End);
    QTest::keyClicks(form.DescriptionEdit, u" \"12\" 100%"_s);
    EXPECT_EQ(data->StockState, u"Edit"_s);
    QTest::keyClick(form.DescriptionEdit, Qt::Key_S, Qt::NoModifier); // still typing
    form.findChild<QToolButton*>(u"SaveButton"_s)->click();
    EXPECT_TRUE(form.DescriptionEdit->isReadOnly());
    EXPECT_EQ(data->StockState, u"Browse"_s);
    data->StockTable.Refresh();
    EXPECT_EQ(data->StockTable.Text(u"Description"_s), u"Pen \"12\" 100%s"_s);
    EXPECT_EQ(form.LMStockNoEdit->text(), u"PE"_s + data->StockTable.Text(u"Nr"_s));
}

} // namespace
