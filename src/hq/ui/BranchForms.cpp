/*
 * Builds the two head-office dialogs as widgets over TransferLogic and BranchLogic. Each button,
 * grid signal or menu action runs one logic call through the form's act, which wraps it in
 * RunAction with the shared Prompts and then redraws what the logic may have changed. Each form
 * also implements its logic's window callbacks (printing, barcode labels, opening the transfer
 * window), so control goes from widget to logic and back to the form. The forms show rows of the
 * TDataForm2 datasets directly, and the grids follow whatever row the logic makes current. Closing
 * either dialog calls the logic's CloseWindow from the destructor.
 */
#include "hq/ui/BranchForms.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/ProgressWindow.h"
#include "print/ui/PrintOutput.h"
#include "stock/ui/BarcodePrintingForm.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Makes a named push button whose click runs the callback, with owner as the connection's context,
// so the connection ends when owner is destroyed. Auto-default is off so that pressing Enter in a
// line edit or grid of the dialog does not press this button.
QPushButton* button(const QString& caption, const QString& name, QWidget* owner,
                    const std::function<void()>& clicked) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, clicked);
    return b;
}
} // namespace

// ------------------------------------------------------------ Stock Transfer

TStockTransferForm::TStockTransferForm(TDataForm2& data, Prompts& prompts, int branch,
                                       const QString& name, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts),
      m_logic(data, prompts, *this, branch, name) {
    setObjectName(u"StockTransferForm"_s);
    setWindowTitle(m_logic.view().caption);
    // m_logic.Open runs before any grid is built, so each grid below is bound to its dataset in
    // whatever state Open left it.
    RunAction(m_prompts, [this] { m_logic.Open(); });

    TransferGrid = new DatasetGrid;
    TransferGrid->setObjectName(u"TransferGrid"_s);
    // Date and Sync hold day numbers, which the grid shows as dates.
    TransferGrid->setDataset(m_data.StockTrnsferTable,
                             {{u"Date"_s, {}, GridColumn::Date, true},
                              {u"Sync"_s, {}, GridColumn::Date, true},
                              {u"Closed"_s, {}, GridColumn::Plain, true}});
    auto* transfer = new QGroupBox(u"Create a Transfer"_s);
    auto* tf = new QFormLayout(transfer);
    CreatedEdit = new QLineEdit;
    CreatedEdit->setReadOnly(true);
    SentEdit = new QLineEdit;
    SentEdit->setReadOnly(true);
    tf->addRow(u"Date Transfer is created:"_s, CreatedEdit);
    tf->addRow(u"Date Send to Branch:"_s, SentEdit);
    // Each transfer button goes through act, so the Created and Sent dates are redrawn after the
    // logic has changed or moved the current transfer.
    CreateButton = button(u"Create Transfer"_s, u"CreateButton"_s, this,
                          [this] { act([this] { m_logic.Create(); }); });
    DeleteButton = button(u"Delete Open Transfer"_s, u"DeleteButton"_s, this,
                          [this] { act([this] { m_logic.DeleteOpen(); }); });
    SaveButton =
        button(u"Save"_s, u"SaveButton"_s, this, [this] { act([this] { m_logic.Save(); }); });
    CloseTransferButton = button(u"Close Transfer"_s, u"CloseTransferButton"_s, this,
                                 [this] { act([this] { m_logic.Close(); }); });
    for (QPushButton* b : {CreateButton, DeleteButton, SaveButton, CloseTransferButton})
        tf->addRow(b);

    StockGrid = new DatasetGrid;
    StockGrid->setObjectName(u"StockGrid"_s);
    // Head office stock to pick from. setCharJump with the charTyped signal lets a typed character
    // ask the logic to jump to a matching row, and a title click asks it to sort by that column.
    StockGrid->setDataset(m_data.StockTable,
                          {{u"LMStockNo"_s, u"Stock No"_s, GridColumn::Plain, true},
                           {u"Description"_s, {}, GridColumn::Plain, true},
                           {u"Barcode"_s, {}, GridColumn::Plain, true},
                           {u"Qty"_s, {}, GridColumn::Quantity, true}});
    StockGrid->setCharJump(true);
    connect(StockGrid, &DatasetGrid::titleClicked, this,
            [this](int c) { act([this, c] { m_logic.TitleClick(c); }); });
    connect(StockGrid, &DatasetGrid::charTyped, this,
            [this](QChar ch) { act([this, ch] { m_logic.GridCharJump(ch); }); });
    // A stock row becomes a transfer line from three places: Enter or a double-click on the stock
    // grid, and the Transfer button. Focus then moves to the lines so the new line's quantity can
    // be typed at once.
    auto transferOne = [this] {
        act([this] { m_logic.AddLine(); });
        LineGrid->setFocus();
    };
    connect(StockGrid, &DatasetGrid::enterPressed, this, transferOne);
    connect(StockGrid, &DatasetGrid::rowDoubleClicked, this, transferOne);
    auto* stock = new QGroupBox(u"Unassigned Stock"_s);
    auto* sl = new QGridLayout(stock);
    DescSearch = new QLineEdit;
    DescSearch->setObjectName(u"DescSearch"_s);
    BarcSearch = new QLineEdit;
    BarcSearch->setObjectName(u"BarcSearch"_s);
    // The search text is read before act runs. The inner lambda captures by reference, which holds
    // because act runs it before returning. First starts the search anew, and Next goes on from
    // the current row.
    auto search = [this](bool description, bool first) {
        const QString text = description ? DescSearch->text() : BarcSearch->text();
        act([&] {
            if (description)
                first ? m_logic.FirstDescription(text) : m_logic.NextDescription(text);
            else
                first ? m_logic.FirstBarcode(text) : m_logic.NextBarcode(text);
        });
    };
    sl->addWidget(new QLabel(u"Desc. search:"_s), 0, 0);
    sl->addWidget(DescSearch, 0, 1);
    sl->addWidget(button(u"First Desc"_s, u"FirstDesc"_s, this, [search] { search(true, true); }),
                  0, 2);
    sl->addWidget(button(u"Next Desc"_s, u"NextDesc"_s, this, [search] { search(true, false); }), 0,
                  3);
    sl->addWidget(new QLabel(u"Barc. search:"_s), 1, 0);
    sl->addWidget(BarcSearch, 1, 1);
    sl->addWidget(button(u"First Barc"_s, u"FirstBarc"_s, this, [search] { search(false, true); }),
                  1, 2);
    sl->addWidget(button(u"Next Barc"_s, u"NextBarc"_s, this, [search] { search(false, false); }),
                  1, 3);
    sl->addWidget(StockGrid, 2, 0, 1, 4);

    LineGrid = new DatasetGrid;
    LineGrid->setObjectName(u"LineGrid"_s);
    LineGrid->setDataset(m_data.StocktrnsferItemTable,
                         {{u"LMStockNo"_s, u"Stock No"_s, GridColumn::Plain, true},
                          {u"Qty"_s, {}, GridColumn::Quantity, false},
                          {u"Description"_s, {}, GridColumn::Plain, true},
                          {u"Transfered"_s, {}, GridColumn::Date, true}});
    LineGrid->datasetModel()->setEditable(true); // the quantity only
    // An error from editing a cell is shown as a message.
    LineGrid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    // AnyKeyPressed lets typing on a selected Qty cell start editing it, without a double-click
    // first.
    LineGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // Leaving the lines (not for their own cell editor, not for a message)
    // stores a changed quantity.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // Acts only when focus leaves the line grid or one of its cell editors. A change with no
        // widget on either end is skipped.
        if (!from || !to || from == to || !(from == LineGrid || LineGrid->isAncestorOf(from)))
            return;
        // Focus that stays inside the lines, or that goes outside this dialog (a message box,
        // another window), is ignored. Only a move to another widget of this dialog stores.
        // Example: from the Qty editor to the Save button, the edit is committed and LinesLeft
        // runs.
        if (to == LineGrid || LineGrid->isAncestorOf(to) || !isAncestorOf(to)) return;
        // The open cell editor is committed first so that LinesLeft sees the typed quantity.
        LineGrid->commitEditing();
        RunAction(m_prompts, [this] { m_logic.LinesLeft(); });
    });
    auto* lines = new QGroupBox(u"Transferred Stock"_s);
    auto* ll = new QVBoxLayout(lines);
    auto* lineButtons = new QHBoxLayout;
    // AllButton and RemoveAllButton are both captioned All and are told apart only by their object
    // names; they run AddAll and RemoveAll.
    AllButton =
        button(u"All"_s, u"AllButton"_s, this, [this] { act([this] { m_logic.AddAll(); }); });
    TransferButton = button(u"Transfer"_s, u"TransferButton"_s, this, transferOne);
    RemoveButton = button(u"Remove"_s, u"RemoveButton"_s, this,
                          [this] { act([this] { m_logic.RemoveLine(); }); });
    RemoveAllButton = button(u"All"_s, u"RemoveAllButton"_s, this,
                             [this] { act([this] { m_logic.RemoveAll(); }); });
    auto* undo = new QToolButton;
    undo->setText(u"Undo"_s);
    undo->setToolTip(u"Undo Transfered stock changes"_s);
    connect(undo, &QToolButton::clicked, this, [this] { act([this] { m_logic.UndoLine(); }); });
    for (QWidget* w : {static_cast<QWidget*>(AllButton), static_cast<QWidget*>(TransferButton),
                       static_cast<QWidget*>(RemoveButton), static_cast<QWidget*>(RemoveAllButton),
                       static_cast<QWidget*>(undo)})
        lineButtons->addWidget(w);
    ll->addLayout(lineButtons);
    ll->addWidget(LineGrid);
    ReportButton = button(u"Branch Transfer Report"_s, u"ReportButton"_s, this,
                          [this] { act([this] { m_logic.PrintTransmittalSheet(); }); });
    BarcodesButton = button(u"Print Barcodes"_s, u"BarcodesButton"_s, this,
                            [this] { act([this] { m_logic.PrintBarcodes(); }); });
    // Close only rejects the dialog; the destructor then tells the logic that the window closed.
    auto* close = button(u"Close"_s, u"CloseButton"_s, this, [this] { reject(); });

    auto* menu = new QMenuBar;
    // Starts checked, so the transfer list first shows only transfers not yet synced. This
    // setChecked emits nothing to the logic because the toggled connection is made after it.
    OnlyNotSynced = menu->addMenu(u"&Options"_s)->addAction(u"View only not Sync Transfers"_s);
    OnlyNotSynced->setCheckable(true);
    OnlyNotSynced->setChecked(true);
    connect(OnlyNotSynced, &QAction::toggled, this,
            [this](bool on) { act([this, on] { m_logic.SetOnlyNotSynced(on); }); });

    auto* left = new QVBoxLayout;
    left->addWidget(TransferGrid, 1);
    left->addWidget(transfer);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(stock, 2);
    top->addWidget(lines, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ReportButton);
    bottom->addWidget(BarcodesButton);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    // Moving to another transfer, whether by the grid or by the logic, refreshes the two date
    // fields. The direct call fills them for the row that is current at opening.
    connect(&m_data.StockTrnsferTable, &Dataset::currentChanged, this, [this] { showTransfer(); });
    showTransfer();
    resize(1200, 700);
    StockGrid->setFocus();
}

TStockTransferForm::~TStockTransferForm() {
    // The logic is told the window is closing while every widget still exists, through RunAction
    // as for any other call.
    RunAction(m_prompts, [this] { m_logic.CloseWindow(); });
}

void TStockTransferForm::act(const std::function<void()>& action) {
    RunAction(m_prompts, action);
    // The dates are redrawn after every action, whether it stored something, moved the row or
    // changed nothing.
    showTransfer();
}

void TStockTransferForm::showTransfer() {
    const Dataset& t = m_data.StockTrnsferTable;
    // A closed or empty transfer list leaves both fields blank.
    const bool any = t.Active() && !t.IsEmpty();
    CreatedEdit->setText(any ? IntToDateText(t.Integer(u"Date"_s)) : QString());
    // A Sync of 0 means the transfer is not yet sent and shows blank; a non-zero day number is
    // shown as a date.
    SentEdit->setText(any && t.Integer(u"Sync"_s) ? IntToDateText(t.Integer(u"Sync"_s))
                                                  : QString());
}

void TStockTransferForm::PrintPages(const QString& title,
                                    const std::function<void(PageWriter&)>& render) {
    // Called by the logic for printed output; the user chooses where it goes, with this dialog as
    // parent.
    PrintWithOutputChoice(this, m_prompts, title, render);
}

void TStockTransferForm::OpenBarcodeLabels() {
    // Barcode labels come from a modal form given the source tag StockT; the call returns only
    // when that form closes.
    TBarcodePrintingForm form(m_data, m_prompts, u"StockT"_s, this);
    form.exec();
}

// ------------------------------------------------------------ Branch Setup

TBranchForm::TBranchForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts), m_progress(new ProgressWindow(this)),
      m_logic(data, prompts, *m_progress, *this) {
    // m_progress is built before m_logic in the initializer list because the logic keeps a
    // reference to it. The ProgressWindow is a child of this dialog.
    setObjectName(u"BranchForm"_s);
    setWindowTitle(u"Branch Setup"_s);
    auto* search = new QGroupBox(u"Search for Branch"_s);
    auto* sl = new QHBoxLayout(search);
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(u"SearchEdit"_s);
    ByNameButton = button(u"Branch Name"_s, u"ByNameButton"_s, this,
                          [this] { act([this] { m_logic.FindByName(SearchEdit->text()); }); });
    ByNumberButton = button(u"Branch No"_s, u"ByNumberButton"_s, this,
                            [this] { act([this] { m_logic.FindByNumber(SearchEdit->text()); }); });
    PriorButton =
        button(u"<"_s, u"PriorButton"_s, this, [this] { act([this] { m_logic.Prior(); }); });
    NextButton = button(u">"_s, u"NextButton"_s, this, [this] { act([this] { m_logic.Next(); }); });
    for (QWidget* w : {static_cast<QWidget*>(SearchEdit), static_cast<QWidget*>(ByNameButton),
                       static_cast<QWidget*>(ByNumberButton), static_cast<QWidget*>(PriorButton),
                       static_cast<QWidget*>(NextButton)})
        sl->addWidget(w);

    auto* detail = new QGroupBox(u"Branch Detail"_s);
    auto* form = new QFormLayout(detail);
    // Two binders work on the same BranchTable row. m_details holds the fields that DetailsLocked
    // can make read-only. m_start holds the start invoice number, which applyLock refreshes but
    // never locks.
    m_details = new FieldBinder(data.BranchTable, this);
    m_start = new FieldBinder(data.BranchTable, this);
    m_details->onError = m_start->onError = [this](const QString& m) { m_prompts.Message(m); };
    auto* number = new QLineEdit;
    // The branch number is for display only.
    m_details->bindDisplay(number, u"Nr"_s, GridColumn::Plain);
    form->addRow(u"Branch No:"_s, number);
    // Adds a labelled edit bound to a text column of the branch row. The lambda captures the form
    // layout by reference and is used only in this constructor. Adr2 and Adr3 get no label, so the
    // address lines stand under Adr:.
    auto field = [&](const QString& label, const QString& column) {
        auto* edit = new QLineEdit;
        edit->setObjectName(column + u"Edit"_s);
        m_details->bindText(edit, column);
        form->addRow(label, edit);
        return edit;
    };
    NameEdit = field(u"Branch Name:"_s, u"Name"_s);
    field(u"Contact:"_s, u"Contact"_s);
    field(u"Adr:"_s, u"Adr1"_s);
    field(QString(), u"Adr2"_s);
    field(QString(), u"Adr3"_s);
    field(u"Postal Code:"_s, u"PCode"_s);
    field(u"Tel:"_s, u"Tel"_s);
    StartInvNoEdit = new QLineEdit;
    StartInvNoEdit->setObjectName(u"StartInvNoEdit"_s);
    m_start->bindNumber(StartInvNoEdit, u"StartInvNo"_s, 0);
    form->addRow(u"Branch Inv No start:"_s, StartInvNoEdit);

    // After Insert or Edit the cursor goes to the name, the first field to type.
    InsertButton = button(u"Insert"_s, u"InsertButton"_s, this, [this] {
        act([this] { m_logic.Insert(); });
        NameEdit->setFocus();
    });
    EditButton = button(u"Edit"_s, u"EditButton"_s, this, [this] {
        act([this] { m_logic.Edit(); });
        NameEdit->setFocus();
    });
    SaveButton =
        button(u"Save"_s, u"SaveButton"_s, this, [this] { act([this] { m_logic.Save(); }); });
    TransferButton = button(u"Transfer Branch Stock"_s, u"TransferButton"_s, this,
                            [this] { act([this] { m_logic.TransferStock(); }); });
    auto* close = button(u"Close"_s, u"CloseButton"_s, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {InsertButton, EditButton, SaveButton, TransferButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    // The branch's own account at head office.
    auto* account = new QGroupBox(u"Head Office Account"_s);
    // AccountLabel shows the logic's AccountText. Whether that text ends with (locked) decides the
    // lock button's caption.
    auto* al = new QHBoxLayout(account);
    AccountLabel = new QLabel;
    AccountLabel->setObjectName(u"AccountLabel"_s);
    AccountButton = button(u"Branch Account"_s, u"AccountButton"_s, this,
                           [this] { act([this] { m_logic.MakeAccount(); }); });
    LockAccountButton = button(u"Lock Account"_s, u"LockAccountButton"_s, this,
                               [this] { act([this] { m_logic.LockAccount(); }); });
    al->addWidget(AccountLabel, 1);
    al->addWidget(AccountButton);
    al->addWidget(LockAccountButton);

    auto* menu = new QMenuBar;
    DeleteDocuments =
        menu->addMenu(u"&Edit"_s)->addAction(u"Delete All invoices and lay buys for this branch"_s);
    // Deleting the branch's invoices and lay-buys is reached only from the Edit menu, through act
    // like any other call.
    connect(DeleteDocuments, &QAction::triggered, this,
            [this] { act([this] { m_logic.DeleteBranchDocuments(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(search);
    layout->addWidget(detail);
    layout->addWidget(account);
    layout->addLayout(buttons);
}

TBranchForm::~TBranchForm() {
    RunAction(m_prompts, [this] { m_logic.CloseWindow(); });
}

// Loads the branch data. The constructor does not call this; the opener calls it after
// construction.
void TBranchForm::Open() {
    act([this] { m_logic.Open(); });
}

void TBranchForm::act(const std::function<void()>& action) {
    // The action and the account redraw run in one RunAction, so if the action throws, the label
    // and the lock button keep their old text.
    RunAction(m_prompts, [&] {
        action();
        AccountLabel->setText(m_logic.AccountText());
        // Example: a text ending in (locked) gives Unlock Account; any other text gives Lock
        // Account.
        LockAccountButton->setText(AccountLabel->text().endsWith(u"(locked)"_s) ? u"Unlock Account"_s
                                                                               : u"Lock Account"_s);
    });
    applyLock();
}

void TBranchForm::applyLock() {
    // Sets the detail fields read-only from DetailsLocked, then reloads both binders from the
    // current branch row, which the action may have moved or changed.
    m_details->setReadOnly(m_logic.DetailsLocked());
    m_details->refresh();
    m_start->refresh();
}

void TBranchForm::OpenTransfers(int branch, const QString& name) {
    // When the hook is set it replaces the window. Otherwise the call blocks in a maximized modal
    // transfer form until that form closes.
    if (openTransfers) return openTransfers(branch, name);
    TStockTransferForm form(m_data, m_prompts, branch, name, this);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

} // namespace zelko
