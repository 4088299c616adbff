// The account pick-list and the Ledgermate settings window from the keyboard.
#include "accounting/AccountSearch.h"
#include "accounting/Books.h"
#include "accounting/ui/AccountSearchForm.h"
#include "accounting/ui/LMSettingsForm.h"
#include "core/SettingsFile.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Three accounts go in: two of type 1 and 'Bank' of type 3. The cash debtor pick-list later shows
// two rows, so only the type-1 accounts are offered there.
TEST(AccountFormsGuiTest, TypingJumpsAndEnterChoosesInTheSettingsBox) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(u"books"_s);
    Books::Create(dir);
    {
        // The inner block ends this Books object before the settings window is shown and reads the
        // same files.
        Books books(dir);
        books.Attach({u"Account.DB"_s});
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) values "
                   "('C001', 'Cash Debtor', 5, 1), ('L001', 'Lay-Buy Debtor', 6, 1), ('8400', 'Bank', 4, 3)"_s);
    }
    // A new settings file in the same temporary directory; it holds no LMPath until the typing
    // below writes one.
    SettingsFile settings(tmp.filePath(u"zelkopos.ini"_s));
    test::ScriptedPrompts prompts;
    TLMSettingsForm form(settings, prompts);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The path typed a character at a time is written every time.
    QLineEdit* path = form.Edit(u"LMPath"_s);
    path->setFocus();
    // keyClicks sends the path one key at a time, and the whole path is read back straight after.
    // Each change of the box is therefore stored as it happens.
    QTest::keyClicks(path, dir);
    EXPECT_EQ(settings.ReadString(u"LMSetup"_s, u"LMPath"_s, {}), dir);
    QTest::mouseClick(form.Check(u"LMStockEnable"_s), Qt::LeftButton);
    // A ticked box is stored as "-1", not as "1" or "true".
    EXPECT_EQ(settings.ReadString(u"LMSetup"_s, u"LMStockEnable"_s, {}), u"-1"_s);

    // "..." beside "Cash Deb. Acc No:": debtors only; "l" jumps, Enter chooses the code.
    QTimer::singleShot(0, [] {
        // click() on the "..." button does not return until the modal pick-list is closed. So
        // these checks run from a zero-delay timer queued before it, which fires inside that
        // dialog's event loop.
        auto* search = qobject_cast<TAccountSearchForm*>(QApplication::activeModalWidget());
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->Grid->rowCount(), 2);
        // Rows are in code order, C001 then L001. The key "l" moves to row 1.
        QTest::keyClick(search->Grid, Qt::Key_L);
        EXPECT_EQ(search->Grid->currentRow(), 1);
        QTest::keyClick(search->Grid, Qt::Key_Return);
    });
    QLineEdit* cashDebtor = form.Edit(u"LMCashDebNo"_s);
    const auto buttons = form.findChildren<QToolButton*>();
    QToolButton* more = nullptr;
    for (QToolButton* b : buttons)
        if (b->accessibleName() == u"Cash Deb. Acc No: choose"_s) more = b;
    ASSERT_NE(more, nullptr);
    more->click();
    // The box gets the account's code, L001, not its WAccountID of 6.
    EXPECT_EQ(cashDebtor->text(), u"L001"_s);
    EXPECT_EQ(settings.ReadString(u"LMSetup"_s, u"LMCashDebNo"_s, {}), u"L001"_s);
    prompts.VerifyAllAnswered();
}

} // namespace
