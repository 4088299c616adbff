/*
 * Builds the stock administration window: menus, a toolbar, an editable dataset grid, a bound edit
 * page and a button row. Every one of them sends its work to StockLogic through act(), which runs
 * the call under RunAction and then has ApplyView copy the logic's view state back onto the
 * widgets (lock, HQ quantity, Update to LM enabling, a focus request). The form also implements
 * StockWindows, so the logic opens the search, barcode list, label and import windows back through
 * it. Open fills the window before exec, and closing asks the logic before the dialog goes.
 */
#include "stock/ui/StockForm.h"

#include "core/DataForm2.h"
#include "core/UserAction.h"
#include "core/Prompts.h"
#include "core/ui/Commands.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/FieldBinder.h"
#include "stock/ui/BarcodePrintingForm.h"
#include "stock/ui/ImportForm.h"
#include "stock/ui/StockSearchForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

TStockForm::TStockForm(TDataForm2& dataForm, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_data(dataForm), m_prompts(prompts), m_logic(dataForm, prompts, *this) {
    setObjectName(u"StockForm"_s);
    setWindowTitle(u"Stock Administration"_s);

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(u"&File"_s);
    // Wrapping each menu command in act means the widgets are refreshed from the view after every
    // command.
    auto addAction = [this](QMenu* m, const QString& caption, const std::function<void()>& f) {
        return AddMenuCommand(m, caption, [this, f] { act(f); });
    };
    addAction(file, u"Full Barcode List"_s, [this] { m_logic.FullBarcodeList(); });
    addAction(file, u"Delete Stock Item"_s, [this] { m_logic.DeleteStockItem(); });
    addAction(file, u"Clear all HQ Stock"_s, [this] { m_logic.ClearAllHQStock(); });
    addAction(file, u"Clear All Stock"_s, [this] { m_logic.ClearAllStock(); });
    QMenu* imports = menu->addMenu(u"&Imports"_s);
    addAction(imports, u"Import Stock"_s, [this] { m_logic.ImportStock(); });

    auto* toolbar = new QToolBar;
    auto tool = [this, toolbar](const QString& hint, const QString& name, QStyle::StandardPixmap icon,
                                const std::function<void()>& f) {
        return AddToolCommand(toolbar, hint, name, style()->standardIcon(icon), [this, f] { act(f); },
                              true);
    };
    tool(u"Insert Stock Item"_s, u"InsertButton"_s, QStyle::SP_FileIcon, [this] { m_logic.Insert(); });
    tool(u"Edit Stock Item"_s, u"EditButton"_s, QStyle::SP_FileDialogContentsView, [this] { m_logic.Edit(); });
    tool(u"Save Stock Item"_s, u"SaveButton"_s, QStyle::SP_DialogSaveButton, [this] { m_logic.Save(); });
    tool(u"Undo Changes"_s, u"UndoButton"_s, QStyle::SP_DialogResetButton, [this] { m_logic.Undo(); });

    Grid = new DatasetGrid;
    Grid->setObjectName(u"JvDBGrid1"_s);
    Grid->setAccessibleName(u"Stock"_s);
    Grid->setDataset(dataForm.StockTable, {{u"Description"_s},
                                       {u"CostPrice"_s, u"Cost Price"_s, GridColumn::Money},
                                       {u"SalesPrice"_s, u"Sales Price 1"_s, GridColumn::Money},
                                       {u"SalesPrice2"_s, u"Sales Price 2"_s, GridColumn::Money},
                                       {u"Qty"_s, u"Qty"_s, GridColumn::Quantity},
                                       {u"ModelNo"_s, u"Model No"_s},
                                       {u"LMStockNo"_s, u"Stock No"_s, GridColumn::Plain, true},
                                       {u"Nr"_s, u"No"_s, GridColumn::Plain, true},
                                       {u"BranchNo"_s, u"BranchNo"_s, GridColumn::Plain, true},
                                       {u"ExtraDescr"_s},
                                       {u"Barcode"_s},
                                       {u"DateCreated"_s, u"Date Created"_s, GridColumn::Date, true},
                                       {u"DateChanged"_s, u"Date Changed"_s, GridColumn::Date, true},
                                       {u"NonStockItem"_s}});
    // Column 0 is Description, the first entry of the column list above.
    Grid->setColumnWidth(0, 280);
    // Errors raised by the grid's model are shown to the user as messages.
    Grid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    // Sorting goes through act as well, so ApplyView runs after each title click.
    connect(Grid, &DatasetGrid::titleClicked, this, [this](int column) {
        act([this, column] { m_logic.SortByColumn(column); });
    });

    // The edit page: eleven editable fields, the LM stock number and dates.
    m_binder = new FieldBinder(dataForm.StockTable, this);
    m_binder->onError = [this](const QString& m) { m_prompts.Message(m); };
    auto* page = new QGridLayout;
    int row = 0, col = 0;
    // Fields fill pairs of grid columns from the top, seven rows per pair. After the seventh
    // field, row returns to 0 and col moves on by 2. The first seven fields (Description to Alert
    // Qty) fill columns 0–1. Starting Qty to Date Changed take rows 0–5 of columns 2–3, which
    // leaves row at 6 and col at 2.
    auto field = [&](const QString& caption, const QString& name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setAccessibleName(caption);
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        page->addWidget(label, row, col);
        page->addWidget(edit, row, col + 1);
        if (++row == 7) {
            row = 0;
            col += 2;
        }
        return edit;
    };
    DescriptionEdit = field(u"Description:"_s, u"DescriptionEdit"_s);
    // DescriptionEdit is kept as a member so ApplyView can focus it and select its text.
    m_binder->bindText(DescriptionEdit, u"Description"_s);
    m_binder->bindText(field(u"Extra Descr:"_s, u"ExtraDescrEdit"_s), u"ExtraDescr"_s);
    m_binder->bindNumber(field(u"Cost Price (Incl VAT):"_s, u"CostPriceEdit"_s), u"CostPrice"_s);
    m_binder->bindNumber(field(u"Selling Price (Incl VAT):"_s, u"SalesPriceEdit"_s), u"SalesPrice"_s);
    m_binder->bindNumber(field(u"Selling Price 2 (Incl VAT):"_s, u"SalesPrice2Edit"_s), u"SalesPrice2"_s);
    m_binder->bindNumber(field(u"Qty:"_s, u"QtyEdit"_s), u"Qty"_s);
    m_binder->bindNumber(field(u"Alert Qty:"_s, u"AlertQtyEdit"_s), u"AlertQty"_s);
    m_binder->bindNumber(field(u"Starting Qty:"_s, u"StartingQtyEdit"_s), u"StartingQty"_s);
    QLineEdit* barcode = field(u"Bar Code:"_s, u"BarcodeEdit"_s);
    m_binder->bindText(barcode, u"Barcode"_s);
    m_binder->bindText(field(u"Model No:"_s, u"ModelNoEdit"_s), u"ModelNo"_s);
    LMStockNoEdit = field(u"Stock no:"_s, u"LMStockNoEdit"_s);
    QFont bold = LMStockNoEdit->font();
    bold.setBold(true);
    LMStockNoEdit->setFont(bold);
    // The stock number and both dates use bindDisplay with a GridColumn format rather than the
    // text or number bindings used for the fields above.
    m_binder->bindDisplay(LMStockNoEdit, u"LMStockNo"_s, GridColumn::Plain);
    m_binder->bindDisplay(field(u"Date Created:"_s, u"DateCreatedEdit"_s), u"DateCreated"_s, GridColumn::Date);
    m_binder->bindDisplay(field(u"Date Changed:"_s, u"DateChangedEdit"_s), u"DateChanged"_s, GridColumn::Date);
    NonStockCheck = new QCheckBox(u"Non Stock Item"_s);
    NonStockCheck->setObjectName(u"NonStockCheck"_s);
    NonStockCheck->setToolTip(u"Check this option if it is a non stock item, remove check if it is a stock item."_s);
    m_binder->bindFlag(NonStockCheck, u"NonStockItem"_s);
    // By the trace above, row is 6 and col is 2 here, so the check box lands at row 6, column 3,
    // below Date Changed.
    page->addWidget(NonStockCheck, row, col + 1);

    HQQtyCaption = new QLabel(u"HQ Qty Left:"_s);
    HQQtyCaption->setObjectName(u"HQQtyCaption"_s);
    HQQtyValue = new QLabel;
    HQQtyValue->setObjectName(u"HQQtyValue"_s);
    // These fixed positions put the HQ caption and value at row 6 in columns 4–5, beside the check
    // box and outside the field counter.
    page->addWidget(HQQtyCaption, 6, 4);
    page->addWidget(HQQtyValue, 6, 5);

    auto* labelButton = new QPushButton(u"Label"_s);
    labelButton->setObjectName(u"LabelButton"_s);
    labelButton->setToolTip(u"Print barcode labels of this item"_s);
    m_itemQty = new QCheckBox(u"Barcode Item Qty"_s);
    m_itemQty->setObjectName(u"BarcodeItemQtyCheck"_s);
    // The Barcode Item Qty state is read at the moment of the click, not when the button is built.
    connect(labelButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.ItemLabels(m_itemQty->isChecked()); }); });

    auto button = [this](const QString& caption, const QString& name, const std::function<void()>& f) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, f] { act(f); });
        return b;
    };
    UpdateToLMButton = button(u"Update to LM"_s, u"UpdateToLMButton"_s, [this] { m_logic.UpdateToLM(); });
    UpdateToLMButton->setToolTip(
        u"Only Description, Extra description and the 2 sales prices will be updated to Ledgermate"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(u"Search for Stock"_s, u"SearchButton"_s, [this] { m_logic.SearchForStock(); }));
    buttons->addWidget(labelButton);
    buttons->addWidget(m_itemQty);
    buttons->addWidget(UpdateToLMButton);
    buttons->addStretch();
    // The hidden Insert button still exists; the toolbar's Insert command reaches the same logic
    // call.
    auto* plainInsert = button(u"Insert"_s, u"PlainInsertButton"_s, [this] { m_logic.Insert(); });
    plainInsert->hide();
    buttons->addWidget(plainInsert);
    buttons->addWidget(button(u"Edit"_s, u"PlainEditButton"_s, [this] { m_logic.Edit(); }));
    buttons->addWidget(button(u"Save"_s, u"PlainSaveButton"_s, [this] { m_logic.Save(); }));
    // Close calls the overridden reject, so the closing question runs here just as it does for
    // Escape.
    buttons->addWidget(button(u"Close"_s, u"CloseButton"_s, [this] { reject(); }));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(toolbar);
    layout->addWidget(Grid, 1);
    layout->addLayout(page);
    layout->addLayout(buttons);

    // Each change of current row refreshes the HQ quantity for the new row directly. This path
    // uses neither act nor RunAction, so ApplyView does not run.
    connect(&dataForm.StockTable, &Dataset::currentChanged, this, [this] {
        m_logic.UpdateHQQty();
        HQQtyValue->setText(m_logic.view().hqQtyText);
    });
}

// After loading, the window takes the full available screen width and keeps its height, but at
// least 640: a height of 500 becomes 640 and 700 stays 700.
void TStockForm::Open() {
    act([this] { m_logic.Open(); });
    if (const QScreen* s = screen()) resize(s->availableGeometry().width(), std::max(height(), 640));
}

// Every user action funnels through here, so the widgets always reflect the view after the logic
// has run, whether or not the action succeeded.
void TStockForm::act(const std::function<void()>& action) {
    RunAction(m_prompts, action);
    ApplyView();
}

// A locked view makes both the bound editors and the grid read-only. The caption stays visible but
// gets empty text when the HQ quantity is hidden, so its place in the layout is kept.
void TStockForm::ApplyView() {
    StockLogic::View& v = m_logic.view();
    m_binder->setReadOnly(v.locked);
    Grid->datasetModel()->setEditable(!v.locked);
    HQQtyCaption->setVisible(true);
    HQQtyCaption->setText(v.hqQtyVisible ? u"HQ Qty Left:"_s : QString());
    HQQtyValue->setText(v.hqQtyText);
    UpdateToLMButton->setEnabled(v.updateToLMEnabled);
    if (v.focusDescription) {
        DescriptionEdit->setFocus();
        DescriptionEdit->selectAll();
        // The focus request is handled once: clearing it here stops later ApplyView calls from
        // moving focus back to Description.
        v.focusDescription = false;
    }
}

void TStockForm::reject() {
    // The cashier answered the closing question: the window closes even when
    // the database could not be reached while the changes were undone.
    bool close = true;
    // close starts true and becomes false only if CloseQuery runs and returns false; in that case
    // the window stays open.
    RunAction(m_prompts, [this, &close] { close = m_logic.CloseQuery(); });
    if (!close) return;
    RunAction(m_prompts, [this] { m_logic.Close(); });
    QDialog::reject();
}

void TStockForm::OpenStockSearch() {
    // The search opens with no opener and in mode "Stock"; Run shows it modally and the result is
    // not used.
    TStockSearchForm search(m_data, nullptr, this);
    search.Run(u"Stock"_s);
}

void TStockForm::OpenFullBarcodeList() {
    // The barcode form is modal and lives only for this call, opened in the mode "StockA".
    TBarcodePrintingForm form(m_data, m_prompts, u"StockA"_s, this);
    form.exec();
}

void TStockForm::OpenItemLabels(bool itemQty) {
    // The label output lives on the stack for the whole print call and uses this window as its
    // parent.
    LabelOutput output(this, m_prompts);
    RunAction(m_prompts, [&] { BarcodePrintingLogic::PrintItem(m_data, m_prompts, output, itemQty); });
}

void TStockForm::OpenImportStock() {
    // Imported() is read after exec returns, so it counts every import run while the dialog was
    // open.
    TImportForm form(m_data, m_prompts, this);
    form.exec();
    // The new items join the stock view the window has open.
    if (form.Imported() > 0) act([this] { m_logic.LoadStock(); });
}


} // namespace zelko
