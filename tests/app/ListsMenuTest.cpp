// The To do Menu: its enabling rules each time it is shown, a rights check
// on every press, and the runs of later releases saying so.
#include "app/ListsMenuLogic.h"
#include "core/Progress.h"
#include "support/TestDb.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Shows no progress, so the stock runs need no window.
struct NoProgress : Progress {
    void SetCaption(const QString&) override {}
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
};

// Counts every window opened, so the test can tell which presses got past the rights check.
struct RecordingListsWindows : ListsWindows {
    void OpenCashUp() override { ++cashUp; }
    void OpenInvoiceLists() override { ++invoiceLists; }
    void OpenCashupLists() override { ++cashupLists; }
    void OpenStockReports() override { ++stockReports; }
    int cashUp = 0, invoiceLists = 0, cashupLists = 0, stockReports = 0;
};

class ListsMenuTest : public test::DbTest {
protected:
    NoProgress progress;
    RecordingListsWindows windows;
};

// The stock-from-books button follows only whether LMPath is an existing directory. The
// head-office button follows only whether HQAddress is set, with branch 0 and branch 3 both
// enabled.
TEST_F(ListsMenuTest, EnablingRulesFollowTheAccountingDirectoryAndHeadOffice) {
    struct Case {
        QString lmPath, hqAddress, branchNo;
        bool lm, hq;
    };
    const QString existing = tmp.path();
    const Case cases[] = {
        {{}, {}, u"0"_s, false, false},
        {existing, {}, u"0"_s, true, false},
        {existing + u"/missing"_s, u"hq.example.com"_s, u"0"_s, false, true},
        {existing, u"hq.example.com"_s, u"3"_s, true, true},
    };
    LoginAs(u"boss"_s, 5); // rights never disable a button
    ListsMenuLogic menu(*data, prompts, progress, windows);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.lmPath + u" | "_s + c.hqAddress).toStdString());
        data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, c.lmPath);
        data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, c.hqAddress);
        data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, c.branchNo);
        // Called in every case, because the enabling is worked out again each time the menu is
        // shown, from the settings just written.
        menu.Show();
        EXPECT_EQ(menu.view().stockFromLMEnabled, c.lm);
        EXPECT_EQ(menu.view().hqEnabled, c.hq);
    }
}

TEST_F(ListsMenuTest, EveryPressChecksItsRightsFirst) {
    LoginAs(u"anna"_s, 3);
    ListsMenuLogic menu(*data, prompts, progress, windows);
    menu.Show();
    // With rights 3, cash up opens without a prompt.
    menu.Press(Command::ListsCashUp);
    EXPECT_EQ(windows.cashUp, 1);
    // Answered no, so nothing is fetched and the status stays empty.
    prompts.ExpectYesNo(
        u"Are you sure you want to get Stock, ARE YOUR INTERNET CONNECTION ACTIVE!"_s, false);
    menu.Press(Command::ListsStockFromHQ);
    EXPECT_TRUE(menu.view().status.isEmpty());
    for (Command refused :
         {Command::ListsInvoiceLists, Command::ListsCashupLists, Command::ListsStockReports,
          Command::ListsStockFromLM, Command::ListsRemoveOpenInvoices, Command::ListsAgingRun}) {
        // Each refused command shows this message, opens nothing and leaves the status empty.
        prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
        menu.Press(refused);
        EXPECT_TRUE(menu.view().status.isEmpty());
    }
    EXPECT_EQ(windows.invoiceLists + windows.cashupLists, 0);
    // The rights are changed in the database with no new login; the presses that follow get
    // through, which shows that each press reads the rights again.
    test::ExecOnTestDb(u"update user_db set Rights = 4 where UserName = 'anna'"_s);
    menu.Press(Command::ListsInvoiceLists);
    menu.Press(Command::ListsCashupLists);
    menu.Press(Command::ListsStockReports);
    EXPECT_EQ(windows.stockReports, 1);
    EXPECT_EQ(windows.invoiceLists, 1);
    EXPECT_EQ(windows.cashupLists, 1);
    prompts.VerifyAllAnswered();
}

} // namespace
