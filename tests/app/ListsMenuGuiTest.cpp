// The To do Menu's "Stock from Ledgermate" through its real button: enabled
// with the books there, the run into the own stock, its line under the buttons.
#include "accounting/Books.h"
#include "app/ListsMenuForm.h"
#include "core/Statement.h"
#include "support/TestDb.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// A plain fixture: the test needs only DbTest's database, prompts and temporary directory.
class ListsMenuGuiTest : public test::DbTest {};

TEST_F(ListsMenuGuiTest, StockFromTheBooksThroughItsButton) {
    // With rights 4, the menu lets stock from the books through, which it refuses at 3.
    LoginAs(u"boss"_s, 4);
    const QString dir = tmp.filePath(u"books"_s);
    Books::Create(dir);
    {
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, FSellingPrice1, "
                   u"FQtyOnHand) values "
                   "(1, 'KT1', 'Kettle (KT-200)', 100, 2), (2, 'PEN1', 'Pen', 1, 30)"_s);
    }
    // Written before the menu is built, because the button is enabled only when this path names an
    // existing directory.
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    TListsMenu menu(*data, prompts);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QPushButton* button = menu.button(Command::ListsStockFromLM);
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), u"Stock from Ledgermate"_s);
    prompts.ExpectMessage(u"Finished with Sync"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    // Prices 100 and 1 become 114.00 and 1.14. PEN1 has no brackets in its description, so its
    // model number is empty and two spaces remain.
    EXPECT_EQ(
        Statement(data->Connection,
                  u"select group_concat(concat(LMStockNo, ' ', ModelNo, ' ', SalesPrice) order "
                  "by LMStockNo) from stock_db where BranchNo is null"_s)
            .Value<QString>(),
        u"KT1 KT-200 114.00,PEN1  1.14"_s);
    // The run's counts appear in the label under the buttons.
    EXPECT_EQ(menu.findChild<QLabel*>(u"StatusLabel"_s)->text(),
              u"2 items made, 0 brought up to date from the books."_s);
    prompts.VerifyAllAnswered();
}

} // namespace
