// The till selling while the server is away: the link cut under a sale, the
// sale finished and more rung up from the item cache into the journal, and
// all of it stored once when the link comes back.

#include "app/AppWindows.h"
#include "core/Passwords.h"
#include "core/Statement.h"
#include "core/ui/DatasetGrid.h"
#include "pos/ItemCache.h"
#include "pos/OfflineJournal.h"
#include "pos/OfflineTill.h"
#include "pos/PosFixture.h"
#include "pos/Receipts.h"
#include "pos/ui/InvoiceForm.h"
#include "support/Relay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class OfflineTillTest : public test::PosFixture {
protected:
    void SetUp() override {
        PosFixture::SetUp();
        bread = addStock({u"Bread"_s, u"6001"_s, 15.25, 5, 10});
        milk = addStock({u"Milk"_s, u"6002"_s, 20, 8, 10});
        data->Settings->WriteString(u"Offline"_s, u"Workstation"_s, u"TILL1"_s);
        // The till reaches the server through a link the test can cut.
        const int pid = getpid();
        relay = std::make_unique<test::Relay>(
            u"127.32.%1.%2"_s.arg((pid >> 8) & 0xff).arg(1 + pid % 250), test::TestServer().host);
        const test::ServerInfo s = test::TestServer();
        data->Connection.Close();
        ASSERT_TRUE(data->Connection.Open(relay->Host(), test::TestDatabaseName(), s.user, s.password))
            << data->Connection.LastError().toStdString();
    }
    void TearDown() override {
        m_app.reset();
        logic.reset();
        relay->Restore();
        PosFixture::TearDown();
        relay.reset();
    }
    AppWindows& tillWindows() {
        if (!m_app) m_app = std::make_unique<AppWindows>(*data, prompts, m_noMainWindow);
        return *m_app;
    }
    // The item cache has taken in the stock (the follower fills it beside the cashier).
    bool cacheFilled() {
        return QTest::qWaitFor([&] { return ItemCache(ItemCachePath(*data)).Count() == 2; }, 20000);
    }
    // Straight to the server, not through the till's link.
    QVariant server(const QString& sql) {
        return Statement(direct(), sql).Value<QVariant>(QVariant());
    }
    DbConnection& direct() {
        if (!m_direct) {
            m_direct = std::make_unique<DbConnection>(u"direct"_s);
            const test::ServerInfo s = test::TestServer();
            EXPECT_TRUE(m_direct->Open(s.host, test::TestDatabaseName(), s.user, s.password));
        }
        return *m_direct;
    }
    static constexpr const char16_t* kAway =
        u"The database server cannot be reached. This till goes on selling and keeps its sales until the "
        "server returns; repeat the last step.";

    int bread = 0, milk = 0;
    std::unique_ptr<test::Relay> relay;

private:
    QMainWindow* m_noMainWindow = nullptr;
    std::unique_ptr<AppWindows> m_app;
    std::unique_ptr<DbConnection> m_direct;
};

TEST_F(OfflineTillTest, TheWindowSellsThroughALostLinkAndStoresEachSaleOnceWhenItReturns) {
    TInvoiceForm form(*data, prompts, tillWindows());
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(cacheFilled());
    EXPECT_EQ(form.ServerLabel->text(), u"Online"_s);

    // A sale begun online: its first line is on the server.
    QTest::keyClick(form.NewInvButton, Qt::Key_F11);
    QTest::keyClicks(form.BarcodeEdit, u"6001"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);
    const qlonglong begun = data->InvoiceTable.Value(u"Nr"_s).toLongLong();
    ASSERT_GT(begun, 0);

    // The link goes: the scan that met it is refused once, and the till is offline.
    relay->CutAfter(0);
    prompts.ExpectMessage(QString::fromUtf16(kAway));
    QTest::keyClicks(form.BarcodeEdit, u"6002"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);
    EXPECT_EQ(form.ServerLabel->text(), u"Offline: sales are kept on this till"_s);
    EXPECT_TRUE(form.ServerLabel->styleSheet().contains(u"red"_s));
    // F3 searches the items as last seen: typing narrows, Enter takes one.
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == u"CachedItemSearch"_s) dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* edit = dialog->findChild<QLineEdit*>(u"SearchEdit"_s);
        auto* list = dialog->findChild<QListWidget*>(u"ItemList"_s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }));
        EXPECT_EQ(list->count(), 2);
        QTest::keyClicks(edit, u"mI"_s);
        ASSERT_EQ(list->count(), 1);
        EXPECT_TRUE(list->item(0)->text().startsWith(u"Milk   R 20.00"_s));
        QTest::keyClick(edit, Qt::Key_Return);
        chosen = true;
    });
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F3);
    EXPECT_TRUE(chosen);
    form.activateWindow(); // back from the dialog
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.BarcodeEdit);
    EXPECT_EQ(form.Grid->model()->rowCount(), 2);
    EXPECT_EQ(form.TotalLabel->text(), u"Total: R 35.25"_s);

    // Paid and closed into the journal under its provisional number.
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F2);
    QLineEdit* cash = form.TenderEdit[int(Tender::Cash)];
    ASSERT_EQ(QApplication::focusWidget(), cash);
    cash->selectAll();
    QTest::keyClicks(cash, u"50"_s);
    QTest::keyClick(cash, Qt::Key_Return);
    EXPECT_EQ(form.ChangeLabel->text(), u"Change R 14.75"_s);
    EXPECT_EQ(form.InvoiceNoLabel->text(), u"Offline TILL1-1"_s);

    // A second sale, rung up wholly offline: a split of cash and card.
    QTest::keyClick(form.NewInvButton, Qt::Key_F11);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(form.BarcodeEdit, u"6001"_s);
        QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);
    }
    EXPECT_EQ(form.TotalLabel->text(), u"Total: R 30.50"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), cash);
    cash->selectAll();
    QTest::keyClicks(cash, u"10"_s);
    QTest::keyClick(cash, Qt::Key_PageDown); // a split
    QLineEdit* card = form.TenderEdit[int(Tender::CreditCard)];
    card->setFocus();
    card->selectAll();
    QTest::keyClicks(card, u"20.50"_s);
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_EQ(form.InvoiceNoLabel->text(), u"Offline TILL1-2"_s);
    EXPECT_EQ(server(u"select count(*) from invoice_db where InvClose = 'Close'"_s).toInt(), 0);

    // The link returns: the till comes back by itself and the journal is stored.
    relay->Restore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ServerLabel->text() == u"Online"_s; }, 30000))
        << form.ServerLabel->text().toStdString();
    EXPECT_EQ(server(u"select concat_ws('|', InvClose, OfflineId, InvoiceType, AmmTendered, "
                     "(select group_concat(StockNo order by StockNo) from invoiceitem_db where LinkId = i.Nr)) "
                     "from invoice_db i where Nr = "_s + QString::number(begun))
                  .toString(),
              u"Close|TILL1-1|Cash|50.00|%1,%2"_s.arg(bread).arg(milk));
    EXPECT_EQ(server(u"select concat_ws('|', InvoiceType, AmmTendered, Premium, InvTotal) from invoice_db "
                     "where OfflineId = 'TILL1-2'"_s)
                  .toString(),
              u"DoubleCR|10.00|20.50|30.50"_s);
    EXPECT_EQ(server(u"select count(*) from invoice_db"_s).toInt(), 2);
    EXPECT_EQ(server(u"select count(distinct InvNo) from invoice_db where InvNo > 0"_s).toInt(), 2);
    EXPECT_DOUBLE_EQ(server(u"select Qty from stock_db where Nr = "_s + QString::number(bread)).toDouble(), 7);
    EXPECT_DOUBLE_EQ(server(u"select Qty from stock_db where Nr = "_s + QString::number(milk)).toDouble(), 9);

    // Online again: a sale is stored on the server as before.
    QTest::keyClick(form.NewInvButton, Qt::Key_F11);
    QTest::keyClicks(form.BarcodeEdit, u"6002"_s);
    QTest::keyClick(form.BarcodeEdit, Qt::Key_Return);
    EXPECT_GT(data->InvoiceTable.Value(u"Nr"_s).toLongLong(), 0);
    EXPECT_EQ(server(u"select count(*) from invoiceitem_db where LinkId = "_s +
                     data->InvoiceTable.Value(u"Nr"_s).toString())
                  .toInt(),
              1);
    prompts.VerifyAllAnswered();
}

// A close whose answer the link took: the server closed the sale, the till
// did not hear it and closes it again offline with the same money. The
// replay finds the server's copy closed as this sale was: stored once.
TEST_F(OfflineTillTest, ACloseWhoseAnswerWasLostIsNotStoredAgainByTheReplay) {
    openWithNewInvoice();
    scan(u"6001"_s);
    ASSERT_TRUE(cacheFilled());
    const QString nr = data->InvoiceTable.Value(u"Nr"_s).toString();
    // What the close did on the server before its answer was lost.
    Statement(direct(), u"update invoice_db set InvClose = 'Close', InvNo = 41, InvTotal = 15.25, "
                        "AmmTendered = 20, Premium = 0, InvoiceType = 'Cash' where Nr = "_s + nr)
        .Execute();
    Statement(direct(), u"update stock_db set Qty = Qty - 1 where Nr = "_s + QString::number(bread)).Execute();
    relay->CutAfter(0);

    // The cashier's Enter meets the lost link, and is pressed again offline.
    prompts.ExpectMessage(QString::fromUtf16(kAway));
    auto closeWithCash = [&] {
        logic->TenderEntered(Tender::Cash);
        logic->view().tender[int(Tender::Cash)] = u"20"_s;
        logic->TenderReturn(Tender::Cash);
    };
    act([&] {
        try {
            closeWithCash();
        } catch (const DatabaseError& e) {
            if (!e.ConnectionLost() || !logic->GoOffline()) throw;
        }
    });
    ASSERT_TRUE(logic->Offline());
    act(closeWithCash);
    EXPECT_EQ(status(), u"Close"_s);
    EXPECT_EQ(logic->view().invoiceNo, u"Offline TILL1-1"_s);

    relay->Restore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoreWaitingOfflineSales(*data) == 0; }, 10000));
    EXPECT_EQ(server(u"select count(*) from invoice_db"_s).toInt(), 1);
    EXPECT_EQ(server(u"select concat_ws('|', InvNo, OfflineId) from invoice_db"_s).toString(), u"41|TILL1-1"_s);
    EXPECT_DOUBLE_EQ(server(u"select Qty from stock_db where Nr = "_s + QString::number(bread)).toDouble(), 9);
}

// A till whose server is away as its sale window opens (started after a
// power cut, its user logged in offline) sells from the start, in the shape
// of the views it kept the last time it opened with the server.
TEST_F(OfflineTillTest, AWindowOpenedWhileTheServerIsAwaySellsFromTheStart) {
    logic->Open();
    ASSERT_TRUE(cacheFilled());
    logic->Close();
    relay->CutAfter(0);
    logic = std::make_unique<InvoiceLogic>(*data, prompts, windows);
    ASSERT_TRUE(act([&] { logic->Open(); }));
    EXPECT_TRUE(logic->Offline());
    EXPECT_EQ(logic->view().serverState, u"Offline: sales are kept on this till"_s);
    EXPECT_TRUE(act([&] {
        logic->NewInvoice();
        logic->BarcodeFocused();
    }));
    // A supervisor who logged in here before is known offline; a cashier is not a supervisor.
    {
        auto journal = OpenTillJournal(*data);
        journal->RememberUser({7, u"boss"_s, HashPassword(u"s3cret"_s), 5});
        journal->RememberUser({8, u"tom"_s, HashPassword(u"pw"_s), 3});
    }
    for (const auto& [name, password, ok] : {std::tuple{u"boss"_s, u"s3cret"_s, true},
                                              std::tuple{u"boss"_s, u"wrong"_s, false},
                                              std::tuple{u"tom"_s, u"pw"_s, false},
                                              std::tuple{u"nobody"_s, QString(), false}}) {
        logic->view().suUserName = name;
        logic->view().suPassword = password;
        if (!ok) prompts.ExpectMessage(u"Wrong Password"_s);
        EXPECT_TRUE(act([&] { logic->SupervisorLogin(); }));
        EXPECT_EQ(logic->SupervisorMode(), ok) << name.toStdString();
    }
    logic->SetSupervisorMode(false);
    scan(u"6002"_s);
    scan(u"6002"_s);
    EXPECT_EQ(logic->view().total, u"Total: R 40.00"_s);
    pay(Tender::Cash, u"40"_s);
    EXPECT_EQ(status(), u"Close"_s);
    EXPECT_EQ(logic->view().invoiceNo, u"Offline TILL1-1"_s);
    // The receipt carries the provisional number and says what it is.
    const QString receipt = QString::fromLatin1(RawReceipt(logic->Sale(), false));
    EXPECT_TRUE(receipt.contains(u"Inv No: Offline TILL1-1\r\nNumbered when the server returns."_s))
        << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(u"Total: R 40.00"_s));

    relay->Restore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoreWaitingOfflineSales(*data) == 0; }, 10000));
    EXPECT_EQ(server(u"select concat_ws('|', InvClose, InvTotal, (select count(*) from invoiceitem_db l "
                     "where l.LinkId = i.Nr)) from invoice_db i where OfflineId = 'TILL1-1'"_s)
                  .toString(),
              u"Close|40.00|2"_s);
    EXPECT_DOUBLE_EQ(server(u"select Qty from stock_db where Nr = "_s + QString::number(milk)).toDouble(), 8);
}

// The journal refusing the close halfway (its line, after its sale): nothing
// of the sale is kept, the sale stays open on screen, no receipt is asked
// for; once the journal takes it, the close goes through whole.
TEST_F(OfflineTillTest, AJournalThatRefusesTheCloseHalfwayKeepsNothingAndTheSaleStaysOpen) {
    openWithNewInvoice();
    ASSERT_TRUE(cacheFilled());
    relay->CutAfter(0);
    prompts.ExpectMessage(QString::fromUtf16(kAway));
    act([&] { // as the window's boundary: the lost link takes the till offline
        try {
            logic->view().barcode = u"6001"_s;
            logic->BarcodeEnter();
        } catch (const DatabaseError& e) {
            if (!e.ConnectionLost() || !logic->GoOffline()) throw;
        }
    });
    ASSERT_TRUE(logic->Offline());
    scan(u"6001"_s);
    scan(u"6001"_s);
    scan(u"6002"_s);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(OfflineJournalPath(*data).toUtf8().constData(), &db), SQLITE_OK);
    auto run = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    auto count = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    ASSERT_EQ(run("create trigger refuse_line before insert on line begin select raise(abort, 'disk full'); end"),
              SQLITE_OK);
    const qsizetype shownBefore = prompts.shown.size();
    prompts.ExpectMessageStartingWith(QString());
    pay(Tender::Cash, u"60"_s);
    ASSERT_EQ(prompts.shown.size(), shownBefore + 1);
    EXPECT_TRUE(prompts.shown.last().contains(u"disk full"_s)) << prompts.shown.last().toStdString();
    EXPECT_EQ(count("select count(*) from sale"), 0);
    EXPECT_EQ(count("select count(*) from line"), 0);
    EXPECT_EQ(status(), u"Open"_s);
    EXPECT_EQ(logic->view().status, u"Open"_s);
    EXPECT_EQ(data->InvoiceItemTable.RecordCount(), 3);

    ASSERT_EQ(run("drop trigger refuse_line"), SQLITE_OK);
    pay(Tender::Cash, u"60"_s);
    EXPECT_EQ(status(), u"Close"_s);
    EXPECT_EQ(count("select count(*) from sale"), 1);
    EXPECT_EQ(count("select count(*) from line"), 3);
    sqlite3_close(db);
    prompts.VerifyAllAnswered();
}

} // namespace
