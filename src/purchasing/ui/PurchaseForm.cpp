/*
 * Builds the purchase window and its two helper dialogs as views over PurchaseLogic, SheetImport
 * and the datasets of TDataForm2. Buttons run their action through act, which reports failures via
 * RunAction and then redraws from PurchaseLogic's view in ApplyView. queueTotals recomputes the
 * totals once per event-loop pass whenever the lines or the current document change. TGrnForm
 * edits GRNTable for one document, SheetModel shows SheetImport's table, and the window also gives
 * PurchaseLogic its dialogs for stock search, accounts, periods, GRN quantities and printing.
 */
#include "purchasing/ui/PurchaseForm.h"

#include "accounting/ui/AccountSearchForm.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/NamedComboBox.h"
#include "core/ui/ProgressWindow.h"
#include "print/ui/PrintOutput.h"
#include "purchasing/ui/PeriodForm.h"
#include "stock/ui/StockSearchForm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Not auto-default, so Enter in a field never presses it. The owner is the connection's context,
// so the handler is dropped together with the owner.
QPushButton* button(const QString& caption, QWidget* owner, const std::function<void()>& clicked) {
    auto* b = new QPushButton(caption);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, clicked);
    return b;
}
// Caption, visibility and enabled state come together from the logic's view.
void apply(QPushButton* b, const PurchaseLogic::Button& v) {
    b->setText(v.caption);
    b->setVisible(v.visible);
    b->setEnabled(v.enabled);
}
} // namespace

// ------------------------------------------------------------ GRN quantities

TGrnForm::TGrnForm(TDataForm2& data, Prompts& prompts, qlonglong grn, QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts) {
    setObjectName(u"GrnForm"_s);
    setWindowTitle(u"Goods Received Notice"_s);
    Dataset& lines = data.GRNTable;
    // The dataset is closed before its SQL and parameter change; it is opened through RunAction so
    // a failure shows as a message.
    lines.Close();
    lines.SetSql(u"select Nr, LMStockNo, Description, Qty, Price2, CostPrice from invoiceitem_db where LinkID = :grn"_s);
    lines.SetParam(u"grn"_s, grn);
    RunAction(prompts, [&lines] { lines.Open(); });
    Grid = new DatasetGrid;
    // The last field true marks a column read-only, which leaves only Qty Received (Price2) and
    // the cost price open to editing.
    Grid->setDataset(lines, {{u"LMStockNo"_s, u"Stock No"_s, GridColumn::Plain, true},
                             {u"Description"_s, {}, GridColumn::Plain, true},
                             {u"Qty"_s, u"Qty Ordered"_s, GridColumn::Quantity, true},
                             {u"Price2"_s, u"Qty Received"_s, GridColumn::Quantity, false},
                             {u"CostPrice"_s, u"Cost Price (Excl)"_s, GridColumn::Money, false}});
    Grid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    Grid->datasetModel()->setEditable(true); // the received quantity and the cost
    // Cancel drops only the row being edited; rows already posted stay.
    auto* undo = button(u"Undo"_s, this, [this] { m_data.GRNTable.Cancel(); });
    undo->setToolTip(u"Undo Qty Changes"_s);
    auto* close = button(u"Close"_s, this, [this] { accept(); });
    auto* row = new QHBoxLayout;
    row->addWidget(undo);
    row->addStretch();
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(row);
    resize(800, 500);
}

// Every way out (Close, Escape, the title bar) passes through done, so each one tries to post
// first.
void TGrnForm::done(int result) {
    // Leaving stores the row being typed; one that cannot be stored keeps
    // the window open with it.
    Dataset& lines = m_data.GRNTable;
    if (!RunAction(m_prompts, [&lines] {
            if (lines.Editing()) lines.Post();
        }))
        return;
    QDialog::done(result);
}

// Leaves GRNTable closed with no pending edit, since it belongs to the shared TDataForm2.
TGrnForm::~TGrnForm() {
    if (m_data.GRNTable.Editing()) m_data.GRNTable.Cancel();
    m_data.GRNTable.Close();
}

// ------------------------------------------------------------ the sheet's preview

// The sheet as it stands, read-only; the rows that name no item in green.
class SheetModel : public QAbstractTableModel {
public:
    // Holds a reference to the window's SheetImport; the window's destructor detaches the model
    // first.
    explicit SheetModel(const SheetImport& sheet, QObject* parent)
        : QAbstractTableModel(parent), m_sheet(sheet) {}
    // The whole table is replaced at once, so a full reset stands in for row and column signals.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_sheet.Table().rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_sheet.Table().columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Asked by row number only while the table holds it (a progress
        // window may paint while the sheet is being replaced).
        if (!index.isValid() || std::size_t(index.row()) >= m_sheet.Table().rows.size()) return {};
        if (role == Qt::DisplayRole)
            return m_sheet.Table().rows.Cell(std::size_t(index.row()), index.column());
        // IsNew is false for any row beyond the lookup vector, so such rows stay uncoloured.
        if (role == Qt::BackgroundRole && m_sheet.IsNew(std::size_t(index.row())))
            return QColor(Qt::green);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // value() gives an empty header for a section past the column list.
        if (orientation == Qt::Horizontal) return m_sheet.Table().columns.value(section);
        const std::vector<int>& lines = m_sheet.Table().lines;
        // Row headers show the row numbers the sheet itself uses, not positions in the model.
        return std::size_t(section) < lines.size() ? QVariant(lines[std::size_t(section)])
                                                   : QVariant();
    }

private:
    const SheetImport& m_sheet;
};

// ------------------------------------------------------------ the purchase window

TPurchaseForm::TPurchaseForm(TDataForm2& data, Prompts& prompts, const QString& mode,
                             QWidget* parent)
    : QDialog(parent), m_data(data), m_prompts(prompts), m_logic(data, prompts, *this, mode),
      m_progress(new ProgressWindow(this)), m_sheet(data, prompts, *m_progress) {
    setObjectName(u"PurchaseForm"_s);
    m_binder = new FieldBinder(data.InvoiceTable, this);
    m_binder->onError = [this](const QString& m) { m_prompts.Message(m); };
    Pages = new QTabWidget;
    Pages->addTab(detailsPage(), QString());
    Pages->addTab(itemsPage(), u"Items"_s);
    Pages->addTab(importPage(), u"Import Stock Items"_s);
    // Every page change posts a pending document or line edit first. Only arriving on the Items
    // page (index 1) calls ItemsShown.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        act([this, page] {
            if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Post();
            if (m_data.PurchaseItemTable.Editing()) m_data.PurchaseItemTable.Post();
            if (page == 1) m_logic.ItemsShown();
        });
    });

    CloseDocButton = button(u"Close Purchase Inv"_s, this, [this] { act([this] { m_logic.CloseDocument(); }); });
    GrnButton = button(u"Input GRN Qty's"_s, this, [this] { act([this] { m_logic.InputGrnQuantities(); }); });
    ToInvoiceButton =
        button(u"Create a Purch Inv from Req."_s, this, [this] { act([this] { m_logic.ConvertToInvoice(); }); });
    ToOrderButton = button(u"Create a Order from Req."_s, this, [this] { act([this] { m_logic.ConvertToOrder(); }); });
    auto* totals = new QGroupBox(u"Purchase Inv.Total"_s);
    auto* totalsForm = new QFormLayout(totals);
    ExclLabel = new QLabel;
    InclLabel = new QLabel;
    totalsForm->addRow(u"Excl."_s, ExclLabel);
    totalsForm->addRow(u"Incl."_s, InclLabel);
    m_transferGroup = new QGroupBox(u"Purchase Inv to Branch Stock Transfer"_s);
    auto* transferRow = new QHBoxLayout(m_transferGroup);
    m_branches = new QComboBox;
    // The branch is passed as its combo index; Open fills the combo from the logic's branch list
    // in that same order.
    TransferButton = button(u"Create Stock Open Transfer"_s, this,
                            [this] { act([this] { m_logic.CreateTransfer(m_branches->currentIndex()); }); });
    transferRow->addWidget(m_branches);
    transferRow->addWidget(TransferButton);
    // Goes through reject(), so closing asks CloseQuery like Escape does.
    auto* close = button(u"Close"_s, this, [this] { reject(); });
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(CloseDocButton), static_cast<QWidget*>(GrnButton),
                       static_cast<QWidget*>(ToInvoiceButton), static_cast<QWidget*>(ToOrderButton),
                       static_cast<QWidget*>(totals), static_cast<QWidget*>(m_transferGroup)})
        bottom->addWidget(w);
    bottom->addStretch();
    bottom->addWidget(close);

    auto* menu = new QMenuBar;
    QMenu* file = menu->addMenu(u"&File"_s);
    file->addAction(u"Delete selected Purchase Inv"_s, this, [this] { act([this] { m_logic.DeleteDocument(); }); });
    QMenu* imports = menu->addMenu(u"&Import"_s);
    ImportAction = imports->addAction(u"Purchase invoices from Ledgermate"_s, this,
                                      [this] { act([this] { m_logic.ImportFromBooks(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);
}

QWidget* TPurchaseForm::importPage() {
    auto* page = new QWidget;
    FileEdit = new QLineEdit;
    FileEdit->setObjectName(u"FileEdit"_s);
    FileEdit->setReadOnly(true);
    auto* fileLabel = new QLabel(u"Excel File to Import:"_s);
    fileLabel->setBuddy(FileEdit);
    BrowseButton = button(u"Browse"_s, this, [this] {
        act([this] { m_sheet.Browse(); });
        // Shown after act even when the file was refused, so the page reflects whatever
        // SheetImport's view now holds.
        showSheet();
    });
    SheetBox = new NamedComboBox;
    SheetBox->setObjectName(u"SheetBox"_s);
    SheetBox->setAccessibleName(u"Select Sheet"_s);
    auto* sheetLabel = new QLabel(u"Select Sheet"_s);
    sheetLabel->setBuddy(SheetBox);
    ConnectButton = button(u"Connect to Selected Sheet"_s, this, [this] {
        act([this] { m_sheet.ConnectSheet(SheetBox->currentText()); });
        showSheet();
    });
    m_sheetModel = new SheetModel(m_sheet, this);
    PreviewGrid = new QTableView;
    PreviewGrid->setObjectName(u"PreviewGrid"_s);
    PreviewGrid->setModel(m_sheetModel);
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are sized from the font once instead of measured per row, which keeps long sheets quick
    // to show.
    PreviewGrid->verticalHeader()->setDefaultSectionSize(PreviewGrid->fontMetrics().height() + 6);
    auto* legend = new QLabel(u"Green = New Stock Items"_s);
    ImportItemsButton = button(u"Import Items"_s, this, [this] {
        int made = 0;
        act([this, &made] { made = m_logic.ImportFromSheet(m_sheet); });
        showSheet();
        // Only a stored import (a count above 0) moves to the Items page to show the new lines.
        if (made > 0) Pages->setCurrentIndex(1);
    });
    auto* top = new QGridLayout;
    top->addWidget(fileLabel, 0, 0);
    top->addWidget(FileEdit, 0, 1);
    top->addWidget(BrowseButton, 0, 2);
    top->addWidget(sheetLabel, 1, 0);
    top->addWidget(SheetBox, 1, 1);
    top->addWidget(ConnectButton, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(legend);
    bottom->addStretch();
    bottom->addWidget(ImportItemsButton);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(PreviewGrid, 1);
    layout->addLayout(bottom);
    // Fills the page from SheetImport's empty starting view.
    showSheet();
    return page;
}

void TPurchaseForm::showSheet() {
    const SheetImport::View& v = m_sheet.view();
    FileEdit->setText(v.path);
    {
        // Signals are blocked so clearing and refilling the list does not report a sheet change.
        const QSignalBlocker quiet(SheetBox);
        SheetBox->clear();
        SheetBox->addItems(v.sheets);
        if (!v.sheet.isEmpty()) SheetBox->setCurrentText(v.sheet);
    }
    SheetBox->setEnabled(v.sheetChoice);
    ConnectButton->setEnabled(v.sheetChoice);
    // Reset last, after the view fields, so the grid repaints from the table now held.
    m_sheetModel->Reset();
}

QWidget* TPurchaseForm::detailsPage() {
    auto* page = new QWidget;
    DocumentGrid = new DatasetGrid;
    DocumentGrid->setObjectName(u"DocumentGrid"_s);
    DocumentGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DocumentGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DocumentGrid->setDataset(m_data.InvoiceTable, {{u"BranchNo"_s, u"Branch No"_s, GridColumn::Plain, true},
                                                   {u"InvNo"_s, u"Inv No"_s, GridColumn::Plain, true},
                                                   {u"ClientName"_s, u"Name"_s, GridColumn::Plain, true},
                                                   {u"InvDate"_s, u"Inv Date"_s, GridColumn::Date, true},
                                                   {u"InvBy"_s, u"Inv By"_s, GridColumn::Plain, true},
                                                   {u"InvTotal"_s, u"Inv Total"_s, GridColumn::Money, true},
                                                   {u"InvClose"_s, u"Inv Close"_s, GridColumn::Plain, true},
                                                   {u"ShiftSet"_s, u"Send to LM"_s, GridColumn::Plain, true},
                                                   {u"SyncHQ"_s, u"SyncHQ"_s, GridColumn::Plain, true}});
    // The totals follow the document moved to (queueTotals, on its move).

    m_detailGroup = new QGroupBox(u"Purchase Invoice Detail"_s);
    auto* form = new QFormLayout(m_detailGroup);
    // Binds the edit to an InvoiceTable column and adds it to m_header, the edits ApplyView makes
    // read-only together.
    auto field = [&](const QString& label, const QString& column) {
        auto* edit = new QLineEdit;
        edit->setObjectName(column + u"Edit"_s);
        m_binder->bindText(edit, column);
        form->addRow(label, edit);
        m_header << edit;
        return edit;
    };
    NameEdit = field(u"Name (Required):"_s, u"ClientName"_s);
    field(u"Vat No: (if available)"_s, u"ClientVatNo"_s);
    auto* by = new QLineEdit;
    by->setReadOnly(true); // never editable
    // Not added to m_header, so ApplyView never unlocks it.
    m_binder->bindText(by, u"InvBy"_s);
    form->addRow(u"Invoice By:"_s, by);
    // The address's lines have one caption; each its own name for a screen
    // reader.
    field(u"Address:"_s, u"ClientAdr1"_s)->setAccessibleName(u"Address line 1"_s);
    field(QString(), u"ClientAdr2"_s)->setAccessibleName(u"Address line 2"_s);
    field(QString(), u"ClientAdr3"_s)->setAccessibleName(u"Address line 3"_s);
    field(u"Postal Code:"_s, u"ClientPCode"_s);
    field(u"Tel W:"_s, u"ClientTelW"_s);
    field(u"Tel C:"_s, u"ClientTelC"_s);
    m_creditor = field(u"LM Creditor no:"_s, u"GLDebNo"_s);
    field(u"E Mail:"_s, u"ClientEMail"_s);
    field(u"Ref No:"_s, u"RefNo"_s);
    DateEdit = new QDateEdit;
    DateEdit->setDisplayFormat(u"yyyy/MM/dd"_s);
    DateEdit->setCalendarPopup(true);
    form->addRow(u"Invoice Date:"_s, DateEdit);
    connect(DateEdit, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        Dataset& inv = m_data.InvoiceTable;
        // Nothing happens with no row, a locked header, or a date equal to the stored one, so
        // merely showing a row never puts it into edit mode.
        if (!inv.Active() || inv.IsEmpty() || DateEdit->isReadOnly() || inv.Integer(u"InvDate"_s) == DateToInt(d))
            return;
        RunAction(m_prompts, [&] {
            if (!inv.Editing()) inv.Edit();
            inv.SetValue(u"InvDate"_s, DateToInt(d));
        });
    });
    CreditorSearchButton = button(u"Search for LM Creditor"_s, this,
                                  [this] { act([this] { m_logic.CreditorSearch(); }); });
    form->addRow(CreditorSearchButton);

    CreateButton = button(u"Create"_s, this, [this] {
        act([this] { m_logic.Create(); });
        // A branch document goes straight to its lines; otherwise the cursor waits in Name, which
        // is required.
        if (m_logic.Branch())
            Pages->setCurrentIndex(1);
        else {
            NameEdit->setFocus();
            NameEdit->selectAll();
        }
    });
    EditButton = button(u"Edit"_s, this, [this] {
        act([this] { m_logic.Edit(); });
        NameEdit->setFocus();
    });
    SaveButton = button(u"Save"_s, this, [this] { act([this] { m_logic.Save(); }); });
    PrintButton = button(u"Print"_s, this, [this] { act([this] { m_logic.Print(); }); });
    auto* next = button(u"Next"_s, this, [this] { Pages->setCurrentIndex(1); });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {CreateButton, EditButton, SaveButton, PrintButton, next}) buttons->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(m_detailGroup);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(DocumentGrid, 3);
    layout->addLayout(right, 2);
    return page;
}

QWidget* TPurchaseForm::itemsPage() {
    auto* page = new QWidget;
    LineGrid = new DatasetGrid;
    LineGrid->setObjectName(u"LineGrid"_s);
    LineGrid->setDataset(m_data.PurchaseItemTable, {{u"Description"_s},
                                                    {u"CostPrice"_s, u"Cost Excl"_s, GridColumn::Money},
                                                    {u"CostIncl"_s, u"Cost Incl"_s, GridColumn::Money, true},
                                                    {u"TotalCost"_s, u"Total Cost Incl."_s, GridColumn::Money, true},
                                                    {u"Qty"_s, {}, GridColumn::Quantity},
                                                    {u"Price"_s, u"Price 1 Incl"_s, GridColumn::Money},
                                                    {u"Price2"_s, u"Price 2 Incl"_s, GridColumn::Money},
                                                    {u"ExtraDescr"_s},
                                                    {u"ModelNo"_s, u"Model No"_s},
                                                    {u"LMStockNo"_s, u"Stock No"_s},
                                                    {u"Barcode"_s},
                                                    {u"Discount"_s, {}, GridColumn::Quantity},
                                                    {u"StockNo"_s, u"No"_s, GridColumn::Plain, true}});
    const Dataset& lines = m_data.PurchaseItemTable;
    // Every change to the lines, and every move to another document, asks for the totals once
    // more.
    for (auto signal : {&Dataset::rowChanged, &Dataset::rowInserted, &Dataset::rowRemoved})
        connect(&lines, signal, this, &TPurchaseForm::queueTotals);
    connect(&lines, &Dataset::dataReset, this, &TPurchaseForm::queueTotals);
    connect(&m_data.InvoiceTable, &Dataset::currentChanged, this, &TPurchaseForm::queueTotals);
    // Leaving the line grid (not for its own cell editor, not for a message)
    // stores the line being typed, and the totals follow.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // Reacts only when focus leaves the line grid or one of its children.
        if (!from || !to || from == to || !(from == LineGrid || LineGrid->isAncestorOf(from)))
            return;
        // Focus inside the grid, or in a widget that is not part of this window (a message box,
        // another window), keeps the edit open.
        if (to == LineGrid || LineGrid->isAncestorOf(to) || !isAncestorOf(to)) return;
        // Posted on the next pass so the focus change finishes before Post can raise a message.
        QTimer::singleShot(0, this, [this] {
            if (m_data.PurchaseItemTable.Editing())
                act([this] { m_data.PurchaseItemTable.Post(); });
        });
    });
    LineGrid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    LineGrid->installEventFilter(this);
    InsertButton = button(u"Insert New Stock Item"_s, this, [this] {
        act([this] { m_logic.InsertLine(); });
        LineGrid->setFocus();
        // Column 1 is "Cost Excl", so the cursor lands on the new line's cost price.
        if (LineGrid->model()->rowCount() > 0)
            LineGrid->setCurrentIndex(LineGrid->model()->index(LineGrid->currentIndex().row(), 1));
    });
    FromStockButton = button(u"Insert From Stock"_s, this, [this] { act([this] { m_logic.InsertFromStock(); }); });
    auto* undo = button(u"Undo"_s, this, [this] { act([this] { m_logic.UndoLine(); }); });
    undo->setToolTip(u"Undo Purchase Stock Item Changes"_s);
    auto* del = button(u"Delete Line"_s, this, [this] { act([this] { m_logic.DeleteLine(); }); });
    auto* previous = button(u"Previous"_s, this, [this] { Pages->setCurrentIndex(0); });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {InsertButton, FromStockButton, undo, del, previous}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(LineGrid, 1);
    layout->addLayout(buttons);
    return page;
}

TPurchaseForm::~TPurchaseForm() {
    // The preview's model reads the sheet this window holds: it goes
    // first, before the widgets (hidden as the window goes) ask it anything.
    PreviewGrid->setModel(nullptr);
}

// The branch list is filled here, once per Open, not in ApplyView.
void TPurchaseForm::Open() {
    act([this] { m_logic.Open(); });
    m_branches->clear();
    m_branches->addItems(m_logic.view().branches);
    Pages->setCurrentIndex(0);
    DocumentGrid->setFocus();
}

// The view is applied even when the action failed, since a half-done action may still have changed
// state.
void TPurchaseForm::act(const std::function<void()>& action) {
    RunAction(m_prompts, action);
    ApplyView();
}

void TPurchaseForm::ApplyView() {
    const PurchaseLogic::View& v = m_logic.view();
    setWindowTitle(v.caption);
    Pages->setTabText(0, v.detailsCaption);
    // Tab 2 is the import page.
    Pages->setTabVisible(2, v.importPageVisible);
    apply(CreateButton, v.create);
    apply(EditButton, v.edit);
    apply(SaveButton, v.save);
    apply(CloseDocButton, v.close);
    apply(PrintButton, v.print);
    GrnButton->setVisible(v.grnQtyVisible);
    ToInvoiceButton->setVisible(v.conversionsVisible);
    ToOrderButton->setVisible(v.conversionsVisible);
    m_transferGroup->setVisible(v.transferVisible);
    CreditorSearchButton->setVisible(v.creditorSearchVisible);
    // The creditor search needs an unlocked header and the books available.
    CreditorSearchButton->setEnabled(!v.headerLocked && v.booksThere);
    for (QLineEdit* e : m_header) e->setReadOnly(v.headerLocked);
    m_creditor->setReadOnly(v.headerLocked || !v.creditorEnabled);
    DateEdit->setReadOnly(v.headerLocked);
    const Dataset& inv = m_data.InvoiceTable;
    // A row with no date (0) leaves the editor as it was; the blocker stops dateChanged from
    // writing the shown date back.
    if (inv.Active() && !inv.IsEmpty() && inv.Integer(u"InvDate"_s) != 0) {
        const QSignalBlocker quiet(DateEdit);
        DateEdit->setDate(IntToDate(inv.Integer(u"InvDate"_s)));
    }
    // The grid's model edits only when the logic allows it, whatever the triggers.
    LineGrid->datasetModel()->setEditable(v.linesEditable);
    // Cells open on typing, F2 or a double click; the arrows move between them.
    LineGrid->setEditTriggers(v.linesEditable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                    QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
    // Column 6 is "Price 2 Incl" in the line grid's column list.
    LineGrid->setColumnHidden(6, !v.price2Visible);
    ExclLabel->setText(v.totalExcl);
    InclLabel->setText(v.totalIncl);
}

bool TPurchaseForm::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key in the line grid deletes the line (after asking).
    if (watched == LineGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && !LineGrid->editing()) {
        act([this] { m_logic.DeleteLine(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape and the Close button both end here; CloseQuery can stop the close, and so can CloseWindow
// when it fails.
void TPurchaseForm::reject() {
    bool close = true;
    RunAction(m_prompts, [this, &close] { close = m_logic.CloseQuery(); });
    if (!close) return;
    // A line that cannot be stored keeps the window open with it.
    if (!RunAction(m_prompts, [this] { m_logic.CloseWindow(); })) return;
    QDialog::reject();
}

void TPurchaseForm::OpenStockSearch() {
    TStockSearchForm search(m_data, this, this);
    search.Run(u"Purchases"_s);
}

// Coalesces several signals in one event-loop pass into a single ShowTotalsAndStatus and
// ApplyView.
void TPurchaseForm::queueTotals() {
    if (m_totalsQueued) return;
    m_totalsQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_totalsQueued = false;
        RunAction(m_prompts, [this] { m_logic.ShowTotalsAndStatus(); });
        ApplyView();
    });
}

void TPurchaseForm::PurchaseLineAdded() {
    // Once the search has closed: the Items page, the cursor in "Cost Excl".
    QTimer::singleShot(0, this, [this] {
        const int row = m_data.PurchaseItemTable.RecNo();
        // Nothing is done unless a line is current and still being edited, for instance when the
        // search added nothing.
        if (row < 0 || !m_data.PurchaseItemTable.Editing()) return;
        Pages->setCurrentIndex(1);
        // Column 1 is "Cost Excl"; the cell opens for editing straight away.
        const QModelIndex cost = LineGrid->model()->index(row, 1);
        LineGrid->setFocus();
        LineGrid->setCurrentIndex(cost);
        LineGrid->edit(cost);
    });
}

bool TPurchaseForm::ChooseAccount(AccountSearch& search) {
    TAccountSearchForm form(search, this);
    return form.exec() == QDialog::Accepted;
}

// The dialog's result is not read: Enter, Escape and Close all leave the current row as the
// choice, -1 when there is none.
int TPurchaseForm::ChoosePeriod(const std::vector<BooksPeriod>& periods) {
    TPeriodForm form(periods, this);
    form.exec();
    return form.CurrentRow();
}

void TPurchaseForm::OpenGrnQuantities() {
    // The GRN dialog edits the lines of the document current in InvoiceTable.
    TGrnForm grn(m_data, m_prompts, m_data.InvoiceTable.Value(u"Nr"_s).toLongLong(), this);
    grn.exec();
}

void TPurchaseForm::PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) {
    PrintWithOutputChoice(this, m_prompts, title, render);
}

} // namespace zelko
