// The purchase window's logic on a real database: what each mode shows,
// creating, lines, totals, closing, deleting by rights, conversions and
// printing; and the window from the keyboard.
#include "core/Statement.h"
#include "core/UserAction.h"
#include "print/PageWriter.h"
#include "purchasing/PurchaseLogic.h"
#include "core/ui/DatasetGrid.h"
#include "purchasing/ui/PurchaseForm.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Counts the stock searches and GRN windows the logic opens. It renders every print onto a
// RecordingCanvas and records it, and it declines every account or period choice.
struct Windows : PurchaseWindows {
    void OpenStockSearch() override { ++searches; }
    void OpenGrnQuantities() override { ++grns; }
    // Every title asked for is appended, but printed holds only the texts of the latest print,
    // because each call overwrites it.
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override {
        titles << title;
        RecordingCanvas canvas;
        PageWriter writer(canvas);
        render(writer);
        printed = canvas.Texts();
    }
    // Returning false here, and -1 from ChoosePeriod, makes any path that asks for an account or a
    // books period see the choice as declined.
    bool ChooseAccount(AccountSearch&) override { return false; }
    int ChoosePeriod(const std::vector<BooksPeriod>&) override { return -1; }
    int searches = 0, grns = 0;
    QStringList titles, printed;
};

class PurchaseLogicTest : public test::DbTest {
protected:
    // Rights 4 matter later: they may delete an open purchase invoice but not a closed one.
    // ProgramDir is pointed at the test's temporary directory.
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 4);
        data->ProgramDir = tmp.path();
    }
    // BranchNo "0" stands for head office and "2" for a branch. The mode a window opens in depends
    // on it: an empty mode at a branch is a requisition, and at head office a purchase invoice.
    void branch(bool yes) {
        data->Settings->WriteString(u"BranchSetup"_s, u"BranchNo"_s, yes ? u"2"_s : u"0"_s);
    }
    Windows windows;
};

// Each case sets branch or head office and a mode, opens the window and compares what the view
// shows. An empty expected caption means the control is hidden, because captions are compared only
// while visible.
TEST_F(PurchaseLogicTest, EachModeShowsItsOwnControls) {
    struct Case {
        bool branch;
        QString mode;
        QString details, create, close, print;
        bool createEnabled, closeVisible, grn, conversions, transfer, price2;
    };
    const Case cases[] = {
        {true, QString(), u"Stock Requisition Details"_s, u"Create Stock Recq"_s, u"Process Stock Recq"_s,
         u"Print Request"_s, true, true, false, false, false, true},
        {true, u"GRN"_s, u"GRN Details"_s, QString(), u"Close GRN"_s, QString(), false, true, true, false, false,
         false},
        {false, u"hqrecq"_s, u"Stock Requisition Details"_s, u"Create Stock Recq"_s, QString(), u"Print Request"_s,
         false, false, false, true, false, true},
        {false, QString(), u"Purchase Inv Details"_s, u"Create Purchase Inv."_s, u"Close Purchase Inv"_s,
         u"Print Purchase Inv"_s, true, true, false, false, true, true},
        {false, u"orders"_s, u"Order Details"_s, QString(), u"Close Order"_s, u"Print Order"_s, false, true, false,
         false, true, false},
    };
    // Every case builds a fresh PurchaseLogic on the same data and closes it before the next, so
    // nothing from one mode carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.branch ? "branch " : "head office ") + c.mode.toStdString());
        branch(c.branch);
        PurchaseLogic logic(*data, prompts, windows, c.mode);
        logic.Open();
        const PurchaseLogic::View& v = logic.view();
        EXPECT_EQ(v.detailsCaption, c.details);
        EXPECT_EQ(v.create.visible ? v.create.caption : QString(), c.create);
        // Create counts as enabled only while it is also visible. In hqrecq mode Create is shown
        // but disabled.
        EXPECT_EQ(v.create.visible && v.create.enabled, c.createEnabled);
        EXPECT_EQ(v.close.visible ? v.close.caption : QString(), c.close);
        EXPECT_EQ(v.close.visible, c.closeVisible);
        EXPECT_EQ(v.print.visible ? v.print.caption : QString(), c.print);
        EXPECT_EQ(v.grnQtyVisible, c.grn);
        EXPECT_EQ(v.conversionsVisible, c.conversions);
        EXPECT_EQ(v.transferVisible, c.transfer);
        EXPECT_EQ(v.price2Visible, c.price2);
        logic.CloseWindow();
    }
}

// One purchase invoice walked through its states: refused before it exists, created, lines and
// totals, printed, closed, then the delete rights on closed and open invoices.
TEST_F(PurchaseLogicTest, APurchaseInvoiceFromCreateToClosed) {
    branch(false);
    PurchaseLogic logic(*data, prompts, windows, QString());
    logic.Open();
    prompts.ExpectMessage(u"Create new Invoice First!"_s); // nothing to add lines to
    // With no header created yet, InsertLine answers with the message expected above and adds
    // nothing.
    logic.InsertLine();
    // Create fills the header defaults: the placeholder creditor name, the logged-in user as InvBy
    // and the open state PurcO.
    logic.Create();
    Dataset& inv = data->InvoiceTable;
    EXPECT_EQ(inv.Text(u"ClientName"_s), u"Creditor Name"_s);
    EXPECT_EQ(inv.Text(u"InvBy"_s), u"boss"_s);
    EXPECT_EQ(inv.Text(u"InvClose"_s), u"PurcO"_s);
    EXPECT_FALSE(logic.view().headerLocked);
    EXPECT_EQ(logic.view().caption, u"Purchase Inv Status (Purchase inv Open)"_s);
    logic.InsertLine();
    Dataset& line = data->PurchaseItemTable;
    line.SetValue(u"Description"_s, u"Ruler, \"30cm\""_s);
    line.SetValue(u"LMStockNo"_s, u"RU1"_s);
    line.SetValue(u"CostPrice"_s, 10);
    line.SetValue(u"Qty"_s, 3);
    // The discount is a percentage: 3 × 10.00 = 30.00, less 10 % gives the 27.00 expected below.
    line.SetValue(u"Discount"_s, 10);
    // The totals follow the line while it is typed, before it is stored.
    logic.ShowTotalsAndStatus();
    EXPECT_EQ(logic.view().totalExcl, u"R 27.00"_s);
    line.Post();
    logic.ShowTotalsAndStatus();
    EXPECT_EQ(logic.view().totalExcl, u"R 27.00"_s);
    // 30.78 is 27.00 plus 14 % VAT (3.78).
    EXPECT_EQ(logic.view().totalIncl, u"R 30.78"_s);
    line.Edit();
    line.SetValue(u"Qty"_s, 4); // 40 less 10 %
    logic.ShowTotalsAndStatus();
    EXPECT_EQ(logic.view().totalExcl, u"R 36.00"_s);
    // Cancel drops the unsaved Qty of 4, so the totals fall back to the stored line's 27.00.
    line.Cancel();
    logic.ShowTotalsAndStatus();
    EXPECT_EQ(logic.view().totalExcl, u"R 27.00"_s);
    // Print makes one PrintPages call titled "POS Invoice", and the rendered texts carry the
    // PURCHASE INVOICE heading.
    logic.Print();
    EXPECT_EQ(windows.titles, QStringList{u"POS Invoice"_s});
    EXPECT_TRUE(windows.printed.contains(u"PURCHASE INVOICE"_s));

    prompts.ExpectYesNo(u"Are you sure you want to close this Purchase Invoice?"_s, true);
    // Closing sets PurcC and gives the first invoice number, 1. It also writes the line into
    // stock_db: quantity 3, and cost 11.40, which is 10.00 plus 14 %.
    logic.CloseDocument();
    EXPECT_EQ(inv.Text(u"InvClose"_s), u"PurcC"_s);
    EXPECT_EQ(inv.Integer(u"InvNo"_s), 1);
    EXPECT_EQ(logic.view().caption, u"Purchase Inv Status (Purchase inv Closed)"_s);
    EXPECT_EQ(Statement(data->Connection, u"select concat(Qty, ' ', CostPrice) from stock_db where LMStockNo = 'RU1'"_s)
                  .Value<QString>(),
              u"3.00 11.40"_s);
    prompts.ExpectMessage(u"Create new Invoice First!"_s);
    // On a closed invoice, adding from stock gets the same refusal as having no invoice, and the
    // stock search is never opened.
    logic.InsertFromStock();
    EXPECT_EQ(windows.searches, 0);
    prompts.ExpectMessage(u"You can't delete an item on an closed Purchase Invoice!"_s);
    logic.DeleteLine();
    // ItemsShown recomputes whether the Items grid may be edited, which is false for a closed
    // invoice.
    logic.ItemsShown();
    EXPECT_FALSE(logic.view().linesEditable);
    // Rights 4 may delete an open purchase invoice, not a closed one.
    prompts.ExpectMessage(u"You don't have permission to go in here!"_s);
    logic.DeleteDocument();
    // A newly created, open invoice may be deleted with rights 4. Afterwards one row is left in
    // invoice_db, the closed invoice.
    logic.Create();
    prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Purchase Invoice?"_s, true);
    logic.DeleteDocument();
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db"_s).Value<int>(), 1);
    logic.CloseWindow();
}

// A requisition created and closed at a branch, then converted at head office.
TEST_F(PurchaseLogicTest, ARequisitionAtABranchAndAtHeadOffice) {
    branch(true);
    {
        PurchaseLogic logic(*data, prompts, windows, QString());
        logic.Open();
        logic.Create();
        EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"RecqO"_s);
        logic.InsertLine();
        data->PurchaseItemTable.SetValue(u"Description"_s, u"Pen"_s);
        data->PurchaseItemTable.Post();
        prompts.ExpectYesNo(u"Are you sure you want to close this Requisition?"_s, true);
        logic.CloseDocument();
        EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"RecqC"_s);
        // The closed state is RecqC, and the caption says it has not been sent to head office.
        EXPECT_EQ(logic.view().caption, u"Stock Requisition Status (Closed Requisition order not send to hq.)"_s);
        logic.CloseWindow();
    }
    // At head office: converted to a purchase invoice, the window follows it.
    branch(false);
    PurchaseLogic hq(*data, prompts, windows, u"hqrecq"_s);
    hq.Open();
    prompts.ExpectYesNo(u"Are you sure you want to Convert this Requisition to a purchase inv!"_s, true);
    // Converting sets the stored state to PurcO, keeps the single line and switches the logic's
    // mode to empty. From then on the view shows purchase invoice captions.
    hq.ConvertToInvoice();
    EXPECT_EQ(hq.Mode(), QString());
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"PurcO"_s);
    EXPECT_EQ(data->PurchaseItemTable.RecordCount(), 1);
    EXPECT_EQ(hq.view().detailsCaption, u"Purchase Inv Details"_s);
    hq.CloseWindow();
}

TEST_F(PurchaseLogicTest, ARefusedCloseOrDeleteShowsWhatIsStored) {
    branch(false);
    // The test seeds the rows directly: open invoice Nr 1, still unnumbered (InvNo 0), with one
    // line for P1 at quantity 2 and cost 10.
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose, InvNo, ClientName) values (1, 'PurcO', 0, 'Paper')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Description, LMStockNo, CostPrice, Qty) values (1, "
                       "'Pen', 'P1', 10, 2)"_s);
    PurchaseLogic logic(*data, prompts, windows, QString());
    logic.Open();
    // From here the server refuses updates on invoice_db until AllowOnTestDb below.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectYesNo(u"Are you sure you want to close this Purchase Invoice?"_s, true);
    prompts.ExpectMessageStartingWith(u"refused by test"_s);
    // RunAction returns false once the refusal has been shown. The dataset then shows the stored
    // PurcO and InvNo 0 again, and stock_db gets no row, so the refused header update also stops
    // the stock update.
    EXPECT_FALSE(RunAction(prompts, [&] { logic.CloseDocument(); }));
    EXPECT_EQ(data->InvoiceTable.Text(u"InvClose"_s), u"PurcO"_s);
    EXPECT_EQ(data->InvoiceTable.Integer(u"InvNo"_s), 0);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from stock_db"_s).Value<int>(-1), 0);
    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);

    // A delete the server refuses halfway keeps the document and its lines.
    test::RefuseOnTestDb(u"invoice_db"_s, u"delete"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Delete the Selected Purchase Invoice?"_s, true);
    prompts.ExpectMessageStartingWith(u"refused by test"_s);
    // The refused header delete leaves the stored line in invoiceitem_db, and the window still
    // shows the header and its one line.
    EXPECT_FALSE(RunAction(prompts, [&] { logic.DeleteDocument(); }));
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoiceitem_db"_s).Value<int>(-1), 1);
    EXPECT_EQ(data->InvoiceTable.Text(u"ClientName"_s), u"Paper"_s);
    EXPECT_EQ(data->PurchaseItemTable.RecordCount(), 1);
    logic.CloseWindow();
}

// The expected rules per state: an open document allows everything, and so does a closed order. A
// closed GRN allows adding lines but not editing them. A closed or R-state requisition allows only
// deleting. A closed purchase invoice allows nothing.
TEST_F(PurchaseLogicTest, WhatEachStateAllows) {
    struct Case {
        QString state, mode;
        bool addLines, linesEditable, deleteLine;
    };
    const Case cases[] = {
        {u"RecqO"_s, u"hqrecq"_s, true, true, true},   {u"PurcO"_s, QString(), true, true, true},
        {u"OrdrO"_s, u"orders"_s, true, true, true},   {u"OrdrC"_s, u"orders"_s, true, true, true},
        {u"GRNO"_s, u"GRN"_s, true, true, true},       {u"RecqC"_s, u"hqrecq"_s, false, false, true},
        {u"RecqR"_s, u"hqrecq"_s, false, false, true}, {u"PurcC"_s, QString(), false, false, false},
        {u"GRNC"_s, u"GRN"_s, true, false, true},
    };
    branch(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        // Each case starts from exactly one document, Nr 1 with InvNo 3 and one "Pen" line, in the
        // state under test.
        test::ExecOnTestDb(u"delete from invoiceitem_db"_s);
        test::ExecOnTestDb(u"delete from invoice_db"_s);
        test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose, InvNo) values (1, '"_s + c.state + u"', 3)"_s);
        test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Description) values (1, 'Pen')"_s);
        PurchaseLogic logic(*data, prompts, windows, c.mode);
        logic.Open();
        if (!c.addLines) prompts.ExpectMessage(u"Create new Invoice First!"_s);
        logic.InsertLine();
        // When adding is allowed, InsertLine leaves a new line being edited. Cancelling it makes
        // the delete below ask about Pen.
        if (c.addLines) data->PurchaseItemTable.Cancel();
        logic.ItemsShown();
        EXPECT_EQ(logic.view().linesEditable, c.linesEditable);
        if (c.deleteLine)
            prompts.ExpectYesNo(u"Are you sure you want to delete line Pen"_s, false);
        else
            prompts.ExpectMessage(u"You can't delete an item on an closed Purchase Invoice!"_s);
        logic.DeleteLine();
        prompts.VerifyAllAnswered();
        logic.CloseWindow();
    }
    // The closes refused in their state.
    PurchaseLogic orders(*data, prompts, windows, u"orders"_s);
    // This updates the Nr 1 document left by the last case. Open reads the new state because it
    // runs after the update.
    test::ExecOnTestDb(u"update invoice_db set InvClose = 'OrdrC'"_s);
    orders.Open();
    // The confirmation comes before the state check, so the question is answered Yes and only then
    // refused.
    prompts.ExpectYesNo(u"Are you sure you want to close this Order?"_s, true);
    prompts.ExpectMessage(u"Order already closed!"_s);
    orders.CloseDocument();
    orders.CloseWindow();
    PurchaseLogic grn(*data, prompts, windows, u"GRN"_s);
    test::ExecOnTestDb(u"update invoice_db set InvClose = 'GRNC'"_s);
    grn.Open();
    prompts.ExpectMessage(u"GRN already closed!"_s);
    // A closed GRN refuses the quantities window before opening it, so grns stays 0.
    grn.InputGrnQuantities();
    EXPECT_EQ(windows.grns, 0);
    grn.CloseWindow();
}

TEST_F(PurchaseLogicTest, TheGrnWindowStoresTheReceivedQuantities) {
    test::ExecOnTestDb(u"insert into invoice_db (Nr, InvClose) values (5, 'GRNO')"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, LMStockNo, Description, Qty, Price2, CostPrice) values "
                       "(5, 'G1', 'Pen', 10, 0, 2)"_s);
    {
        // The ordered quantity (column 2) is read-only, and "Qty Received" (column 3) takes the
        // input. The form is destroyed before the query at the end of its scope.
        TGrnForm grn(*data, prompts, 5);
        EXPECT_EQ(grn.windowTitle(), u"Goods Received Notice"_s);
        QAbstractItemModel* model = grn.Grid->model();
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), u"Qty Received"_s);
        EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable); // ordered
        ASSERT_TRUE(model->setData(model->index(0, 3), 8, Qt::EditRole));
        grn.accept(); // leaving stores the row being typed
    }
    // The received 8 is stored in Price2 of the line, beside the ordered Qty of 10.
    EXPECT_EQ(Statement(data->Connection, u"select concat(Price2) from invoiceitem_db where LinkId = 5"_s)
                  .Value<QString>(),
              u"8.00"_s);
}

TEST_F(PurchaseLogicTest, TheWindowFromTheKeyboard) {
    branch(false);
    TPurchaseForm form(*data, prompts, QString());
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.CreateButton->text(), u"Create Purchase Inv."_s);
    // Each address line edit carries an accessible name numbered like its field, so it can be told
    // apart without its label.
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(form.findChild<QLineEdit*>(u"ClientAdr%1Edit"_s.arg(line))->accessibleName(),
                  u"Address line %1"_s.arg(line));
    // Space on the focused Create button runs Create. Focus then lands on NameEdit with the
    // default name selected, so the first keystroke replaces it.
    QTest::keyClick(form.CreateButton, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), form.NameEdit);
    EXPECT_EQ(form.NameEdit->selectedText(), u"Creditor Name"_s);
    EXPECT_FALSE(form.NameEdit->isReadOnly());
    EXPECT_EQ(form.windowTitle(), u"Purchase Inv Status (Purchase inv Open)"_s);
    // The GRN button stays hidden in purchase invoice mode.
    EXPECT_TRUE(form.GrnButton->isHidden());
    // A line typed on the Items page, deleted with the Delete key.
    QTest::keyClick(form.InsertButton, Qt::Key_Space);
    // After Insert, the new row's first cell is editable in the grid.
    EXPECT_TRUE(form.LineGrid->model()->flags(form.LineGrid->model()->index(0, 0)) & Qt::ItemIsEditable);
    data->PurchaseItemTable.SetValue(u"Description"_s, u"Pen"_s);
    data->PurchaseItemTable.Post();
    prompts.ExpectYesNo(u"Are you sure you want to delete line Pen"_s, true);
    // The Delete key in the line grid asks the same confirmation as DeleteLine. Yes removes the
    // line.
    QTest::keyClick(form.LineGrid, Qt::Key_Delete);
    EXPECT_EQ(data->PurchaseItemTable.RecordCount(), 0);
    form.close(); // closing with the header stored asks nothing
}

TEST_F(PurchaseLogicTest, AnItemPickedByDescriptionBecomesALineCountedInTheTotals) {
    branch(false);
    // Two stock items, so the typed description must single out the ruler.
    test::ExecOnTestDb(u"insert into stock_db (Description, LMStockNo, CostPrice, SalesPrice, Qty) values "
                       "('Apple box', 'AP1', 5.70, 9, 1), ('Ruler 30cm', 'RU1', 11.40, 20, 1)"_s);
    TPurchaseForm form(*data, prompts, QString());
    form.Open();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.CreateButton, Qt::Key_Space);
    EXPECT_EQ(form.ExclLabel->text(), u"R 0.00"_s);
    // The search opens over the own stock: typing finds the ruler, Enter
    // in the list hands it over.
    QTimer::singleShot(0, [] {
        auto* search = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!search) return ADD_FAILURE() << "no stock search";
        auto* desc = search->findChild<QLineEdit*>(u"DescEdit"_s);
        QTest::keyClicks(desc, u"Ruler "_s);
        QTest::keyClick(desc, Qt::Key_Return);
        QTest::keyClick(search->findChild<DatasetGrid*>(), Qt::Key_Return);
        if (search->isVisible()) {
            ADD_FAILURE() << "the search stayed open";
            search->reject();
        }
    });
    QTest::keyClick(form.FromStockButton, Qt::Key_Space);
    // The picked item's description is copied into the current line.
    EXPECT_EQ(data->PurchaseItemTable.Text(u"Description"_s), u"Ruler 30cm"_s);
    QApplication::processEvents();
    form.activateWindow(); // the offscreen platform does not give it back by itself
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The cost is typed next; stored, the line counts in the totals.
    ASSERT_TRUE(form.LineGrid->editing());
    EXPECT_EQ(form.LineGrid->currentIndex().column(), 1);
    QWidget* cost = QApplication::focusWidget();
    ASSERT_TRUE(cost && form.LineGrid->isAncestorOf(cost))
        << (cost ? cost->metaObject()->className() : "none") << " "
        << (cost ? cost->objectName().toStdString() : "");
    // Ctrl+A selects whatever the editor holds, so the typed 12.50 replaces it.
    QTest::keyClick(cost, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cost, u"12.50"_s);
    form.FromStockButton->setFocus(); // leaving the grid stores the line
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(); // the store, then the totals
    EXPECT_EQ(Statement(data->Connection, u"select concat(CostPrice, ' ', Qty) from invoiceitem_db"_s).Value<QString>(),
              u"12.50 1.00"_s);
    EXPECT_EQ(form.ExclLabel->text(), u"R 12.50"_s);
    // 12.50 plus 14 % VAT (1.75) gives 14.25.
    EXPECT_EQ(form.InclLabel->text(), u"R 14.25"_s);
}

} // namespace
