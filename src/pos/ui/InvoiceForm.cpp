/*
 * Builds the till's point-of-sale dialog as a view over InvoiceLogic. Every button, menu item, key
 * and focus move calls the logic through act(), which reports failures, switches the till to
 * offline when the connection is lost, and then calls ApplyView to copy the logic's View onto the
 * widgets. Typed text goes the other way: readFields copies it into the View before the actions
 * that need it. A two-second timer calls ServerTick, and m_acting keeps those ticks from running
 * inside an action. The form also opens the windows the logic asks for: stock search, cached
 * items, price choice, accounts, labels, lay-buy and printing.
 */
#include "pos/ui/InvoiceForm.h"

#include "accounting/ui/AccountSearchForm.h"
#include "core/DataForm2.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Helpers.h"
#include "core/UserAction.h"
#include "core/ui/Commands.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/FieldBinder.h"
#include "pos/ItemCache.h"
#include "pos/ui/PriceChooseForm.h"
#include "print/PageWriter.h"
#include "print/ui/PrintOutput.h"
#include "stock/ui/BarcodePrintingForm.h"
#include "stock/ui/StockSearchForm.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Zero-based indexes into the grid columns set in buildItems: Line No 0, Description 1, LM Stock
// No 2, Qty 3, Price 4, Full Price 5, Comment 6, Discount 7. They must change if that list
// changes.
constexpr int kPriceColumn = 4;
constexpr int kCommentColumn = 6;
constexpr int kDiscountColumn = 7;
} // namespace

TInvoiceForm::TInvoiceForm(TDataForm2& dataForm, Prompts& prompts, TillWindows& tillWindows, QWidget* parent)
    : QDialog(parent), m_data(dataForm), m_prompts(prompts), m_tillWindows(tillWindows),
      m_logic(dataForm, prompts, *this) {
    setObjectName(u"InvoiceForm"_s);
    setWindowTitle(u"Point of Sale"_s);

    // Widgets are built before they are laid out below, and the build functions store pointers in
    // members that ApplyView and eventFilter use later.
    QMenuBar* menu = buildMenus();
    QToolBar* toolbar = buildToolbar();
    // Must run before buildAdditions, because it creates m_binder and the additions fields bind
    // through it.
    buildDetailBox();
    QGroupBox* prices = buildPrices();
    QGroupBox* paid = buildTenderBox();
    QGroupBox* items = buildItems();
    buildAdditions();
    buildSearchAndPassword();
    NewInvButton = new QPushButton(u"New Inv (F7)"_s);
    NewInvButton->setObjectName(u"NewInvButton"_s);
    NewInvButton->setAutoDefault(false);
    NewInvButton->setMinimumHeight(48);
    connect(NewInvButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.NewInvoice(); }); });
    auto* closeButton = new QPushButton(u"Close"_s);
    closeButton->setObjectName(u"CloseButton"_s);
    closeButton->setAutoDefault(false);
    // Closing goes through reject(), so the cashier is asked CloseQuery first. Escape goes the
    // same way.
    connect(closeButton, &QPushButton::clicked, this, &TInvoiceForm::reject);
    StatusBar = new QStatusBar;
    StatusBar->setObjectName(u"StatusBar"_s);
    StatusBar->setSizeGripEnabled(false);
    ServerLabel = new QLabel;
    ServerLabel->setObjectName(u"ServerLabel"_s);
    StatusBar->addPermanentWidget(ServerLabel);
    // The till tries the server every few seconds while it is away, and
    // comes back by itself between sales.
    auto* serverTimer = new QTimer(this);
    serverTimer->setInterval(2000);
    // serverTick returns at once while an action is running or the window is hidden.
    connect(serverTimer, &QTimer::timeout, this, &TInvoiceForm::serverTick);
    serverTimer->start();

    // Caps the right-hand column's boxes. The body below splits its width 3:1 between the lines
    // and this column.
    for (QWidget* w : {static_cast<QWidget*>(prices), static_cast<QWidget*>(paid),
                       static_cast<QWidget*>(AdditionsBox)})
        w->setMaximumWidth(440);
    auto* right = new QVBoxLayout;
    right->addWidget(prices);
    right->addWidget(paid);
    right->addWidget(AdditionsBox);
    right->addStretch();
    right->addWidget(NewInvButton);
    right->addWidget(closeButton);
    auto* left = new QVBoxLayout;
    left->addWidget(SearchBox);
    left->addWidget(PasswordBox);
    left->addWidget(DetailBox);
    left->addWidget(items, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(toolbar);
    layout->addLayout(body, 1);
    layout->addWidget(StatusBar);

    // Runs after every widget exists, because the shortcut and focus handlers use Grid, TenderEdit
    // and BarcodeEdit.
    buildKeys();
    m_search = new TStockSearchForm(dataForm, this, this);
}

// Menus "Edit" and "Options".
QMenuBar* TInvoiceForm::buildMenus() {
    auto* menu = new QMenuBar(this);
    // Wraps every menu command in act(), so errors are reported and the view is applied again
    // afterwards.
    auto addAction = [this](QMenu* m, const QString& caption, const std::function<void()>& f) {
        return AddMenuCommand(m, caption, [this, f] { act(f); });
    };
    QMenu* edit = menu->addMenu(u"&Edit"_s);
    addAction(edit, u"New Invoice"_s, [this] { m_logic.NewInvoice(); });
    addAction(edit, u"Edit Invoice"_s, [this] { m_logic.EditInvoiceDetails(); });
    addAction(edit, u"Save Invoice"_s, [this] { m_logic.Save(); });
    addAction(edit, u"Close Invoice"_s, [this] { m_logic.CloseInv(); });
    addAction(edit, u"Undo Invoice Changes"_s, [this] { m_logic.Undo(); });
    edit->addSeparator();
    addAction(edit, u"Delete Invoice"_s, [this] { m_logic.DeleteInvoice(); });
    addAction(edit, u"Clear all invoices"_s, [this] { m_logic.ClearAllInvoices(); });
    addAction(edit, u"Mark Current Invoice as not end of Shifted"_s,
              [this] { m_logic.MarkNotShifted(); });
    // The drawer's money that is no sale.
    QMenu* drawer = menu->addMenu(u"&Drawer"_s);
    QAction* cashInOut = AddMenuCommand(drawer, u"Cash In / Out…"_s, [this] {
        // Calls the till windows directly, not through act(), so no ApplyView follows.
        m_tillWindows.OpenCashMovement(this);
    });
    cashInOut->setObjectName(u"CashInOutAction"_s);
    cashInOut->setShortcut(QKeySequence(u"Ctrl+M"_s));
    QAction* noSale = AddMenuCommand(drawer, u"No Sale"_s, [this] {
        act([this] {
            m_tillWindows.NoSale(this);
        });
    });
    noSale->setObjectName(u"NoSaleAction"_s);
    noSale->setShortcut(QKeySequence(u"Ctrl+Shift+D"_s));
    QMenu* options = menu->addMenu(u"&Options"_s);
    QAction* secondPrice = options->addAction(u"Enable Second Price"_s);
    secondPrice->setObjectName(u"EnableSecondPriceAction"_s);
    secondPrice->setCheckable(true);
    secondPrice->setShortcut(QKeySequence(u"Ctrl+Alt+S"_s));
    // Calls the logic directly, not through act(), so the view is not applied again after the
    // toggle.
    connect(secondPrice, &QAction::toggled, this, [this](bool on) { m_logic.SetEnableSecondPrice(on); });
    QAction* showAll = options->addAction(u"Show all Invoices"_s);
    showAll->setObjectName(u"ShowAllInvoicesAction"_s);
    showAll->setCheckable(true);
    showAll->setShortcut(QKeySequence(u"Ctrl+Alt+A"_s));
    connect(showAll, &QAction::toggled, this, [this](bool on) {
        act([this, on] { m_logic.SetShowAllInvoices(on); });
    });
    addActions(menu->actions());
    return menu;

}

// The toolbar; hidden commands are hidden through their actions.
QToolBar* TInvoiceForm::buildToolbar() {
    auto* toolbar = new QToolBar;
    // Each tool button takes its icon from the current style, and its command runs through act().
    auto tool = [this, toolbar](const QString& hint, const QString& name, QStyle::StandardPixmap icon,
                                const std::function<void()>& f) {
        return AddToolCommand(toolbar, hint, name, style()->standardIcon(icon), [this, f] { act(f); });
    };
    tool(u"Insert Invoice (F11)"_s, u"InsertInvoiceButton"_s, QStyle::SP_FileIcon, [this] { m_logic.NewInvoice(); });
    tool(u"Edit Invoice Details"_s, u"EditInvoiceButton"_s, QStyle::SP_FileDialogContentsView,
         [this] { m_logic.EditInvoiceDetails(); });
    // Hidden, but the Edit menu still offers Undo and Save.
    tool(u"Undo Invoice Changes"_s, u"UndoInvoiceButton"_s, QStyle::SP_DialogResetButton, [this] { m_logic.Undo(); })
        ->setVisible(false);
    tool(u"Save Invoice"_s, u"SaveInvoiceButton"_s, QStyle::SP_DialogSaveButton, [this] { m_logic.Save(); })->setVisible(false);
    tool(u"Previous Invoice"_s, u"PreviousInvoiceButton"_s, QStyle::SP_ArrowLeft,
         [this] { m_logic.PreviousInvoice(); });
    tool(u"Next Invoice"_s, u"NextInvoiceButton"_s, QStyle::SP_ArrowRight, [this] { m_logic.NextInvoice(); });
    tool(u"Print Invoice"_s, u"PrintInvoiceButton"_s, QStyle::SP_FileDialogDetailedView, [this] { m_logic.PrintInvoice(); })
        ->setVisible(false);
    tool(u"Invoice Detail (F12)"_s, u"InvoiceDetailButton"_s, QStyle::SP_FileDialogInfoView,
         [this] { m_logic.ToggleDetail(); });
    tool(u"Su Login (F8)"_s, u"SuLoginButton"_s, QStyle::SP_DialogYesButton, [this] { m_logic.ToggleSupervisorBox(); });
    tool(u"Su Disable (F9)"_s, u"SuDisableButton"_s, QStyle::SP_DialogNoButton, [this] { m_logic.SupervisorDisable(); });
    auto* invNoCaption = new QLabel(u"  Invoice No: "_s);
    InvoiceNoLabel = new QLabel;
    InvoiceNoLabel->setObjectName(u"InvoiceNoLabel"_s);
    invNoCaption->setBuddy(InvoiceNoLabel);
    toolbar->addWidget(invNoCaption);
    toolbar->addWidget(InvoiceNoLabel);
    tool(u"Find Invoice"_s, u"FindInvoiceButton"_s, QStyle::SP_FileDialogStart, [this] { m_logic.ToggleFindBox(); });
    tool(u"Print Quote"_s, u"PrintQuoteButton"_s, QStyle::SP_FileDialogListView, [this] { m_logic.PrintQuote(); });
    return toolbar;
}

// "Invoice Detail" box, hidden until asked for.
void TInvoiceForm::buildDetailBox() {
    // Binds detail and addition line edits to columns of InvoiceTable. Errors the binder reports
    // go to the prompts.
    m_binder = new FieldBinder(m_data.InvoiceTable, this);
    m_binder->onError = [this](const QString& m) { m_prompts.Message(m); };
    DetailBox = new QGroupBox(u"Invoice Detail (F1 to go ahead to Add Products)"_s);
    DetailBox->setObjectName(u"DetailBox"_s);
    auto* detail = new QGridLayout(DetailBox);
    int row = 0;
    // A field with col 0 starts a row and one with col 2 fills the rest of it, then moves to the
    // next row. For example, Name goes at row 0, columns 0–1; Vat No at row 0, columns 2–3; then
    // Invoice By at row 1.
    auto field = [&](const QString& caption, const QString& column, const QString& name, int col = 0) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setAccessibleName(caption);
        auto* label = new QLabel(caption);
        label->setBuddy(e);
        detail->addWidget(label, row, col);
        detail->addWidget(e, row, col + 1);
        if (col) ++row;
        m_binder->bindText(e, column);
        // With the filter, Enter in a detail field goes to AddProducts (see eventFilter).
        e->installEventFilter(this);
        return e;
    };
    NameEdit = field(u"Name (Required):"_s, u"ClientName"_s, u"NameEdit"_s);
    field(u"Vat No: (if available)"_s, u"ClientVatNo"_s, u"VatNoEdit"_s, 2);
    field(u"Invoice By:"_s, u"InvBy"_s, u"InvByEdit"_s);
    field(u"Tel W:"_s, u"ClientTelW"_s, u"TelWEdit"_s, 2);
    field(u"Address:"_s, u"ClientAdr1"_s, u"Adr1Edit"_s);
    field(u"Tel C:"_s, u"ClientTelC"_s, u"TelCEdit"_s, 2);
    field(u"Address line 2:"_s, u"ClientAdr2"_s, u"Adr2Edit"_s);
    field(u"E Mail:"_s, u"ClientEMail"_s, u"EMailEdit"_s, 2);
    field(u"Address line 3:"_s, u"ClientAdr3"_s, u"Adr3Edit"_s);
    QLineEdit* refNo = field(u"Ref No:"_s, u"RefNo"_s, u"RefNoEdit"_s, 2);
    // With this flag, Enter in Ref No does not jump to Add Products.
    refNo->setProperty("noAddProducts", true);
    field(u"Postal code:"_s, u"ClientPCode"_s, u"PCodeEdit"_s);
    QLineEdit* debtor = field(u"LM Deb no:"_s, u"GLDebNo"_s, u"DebNoEdit"_s, 2);
    // eventFilter saves the invoice when Tab leaves a field with this flag.
    debtor->setProperty("debtor", true);
    auto* debtorSearch = new QPushButton(u"..."_s);
    debtorSearch->setObjectName(u"DebtorSearchButton"_s);
    debtorSearch->setAccessibleName(u"Search debtor account"_s);
    debtorSearch->setAutoDefault(false);
    connect(debtorSearch, &QPushButton::clicked, this, [this] { act([this] { m_logic.DebtorSearch(); }); });
    // The debtor field, at column 2, has already moved the row on, so row - 1 puts the button next
    // to it, in column 4.
    detail->addWidget(debtorSearch, row - 1, 4);
    DatePicker = new QDateEdit;
    // Dates are stored as yyyymmdd: four-digit years only.
    DatePicker->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    DatePicker->setObjectName(u"DatePicker"_s);
    DatePicker->setDisplayFormat(u"yyyy/MM/dd"_s);
    DatePicker->setCalendarPopup(true);
    DatePicker->setAccessibleName(u"Invoice Date:"_s);
    DatePicker->installEventFilter(this);
    auto* dateLabel = new QLabel(u"Invoice Date:"_s);
    dateLabel->setBuddy(DatePicker);
    detail->addWidget(dateLabel, row, 0);
    detail->addWidget(DatePicker, row, 1);
    connect(DatePicker, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Without this check, a date set from code would also reach DatePicked. ApplyView blocks
        // the signal as well when it sets the date.
        if (!DatePicker->hasFocus()) return; // only what the user picks
        act([this, d] { m_logic.DatePicked(d); });
    });
    ++row;
    // These three columns are display-only and stacked one per row under the date.
    for (const auto& [caption, column] : {std::pair{u"ShiftSet:"_s, u"ShiftSet"_s},
                                          std::pair{u"SyncHQ:"_s, u"SyncHQ"_s},
                                          std::pair{u"CUSet:"_s, u"CUSet"_s}}) {
        auto* e = new QLineEdit;
        e->setObjectName(column + u"Edit"_s);
        e->setAccessibleName(caption);
        auto* label = new QLabel(caption);
        label->setBuddy(e);
        detail->addWidget(label, row, 0);
        detail->addWidget(e, row++, 1);
        m_binder->bindDisplay(e, column, GridColumn::Plain);
    }
    auto* addProducts = new QPushButton(u"Add Products"_s);
    addProducts->setObjectName(u"AddProductsButton"_s);
    addProducts->setAutoDefault(false);
    connect(addProducts, &QPushButton::clicked, this, [this] { act([this] { m_logic.AddProducts(); }); });
    detail->addWidget(addProducts, row, 3);
    // ApplyView shows the box only when both detailVisible and displaysOn are set.
    DetailBox->hide();

}

// "Prices" on black.
QGroupBox* TInvoiceForm::buildPrices() {
    auto* prices = new QGroupBox(u"Prices"_s);
    prices->setObjectName(u"PricesBox"_s);
    prices->setStyleSheet(u"QGroupBox { background: black; color: white; } QLabel { color: lime; }"_s);
    auto* priceLayout = new QGridLayout(prices);
    // Builds a bold label of the given point size. Its colour comes from the box's style sheet.
    auto display = [](const QString& name, int points) {
        auto* l = new QLabel;
        l->setObjectName(name);
        QFont f = l->font();
        f.setPointSize(points);
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    TotalLabel = display(u"Total"_s, 28);
    VatLabel = display(u"VAT"_s, 14);
    ChangeLabel = display(u"Change"_s, 20);
    DescDisp = display(u"DescDisp"_s, 12);
    priceLayout->addWidget(TotalLabel, 0, 0);
    priceLayout->addWidget(VatLabel, 1, 0);
    priceLayout->addWidget(ChangeLabel, 2, 0);
    priceLayout->addWidget(DescDisp, 3, 0);
    return prices;
}

// "Paid" box: the four tenders, "Lay Buy" and "Close Inv".
QGroupBox* TInvoiceForm::buildTenderBox() {
    auto* paid = new QGroupBox(u"Paid (F2) and Press 'Page Down' to Split the payment"_s);
    paid->setObjectName(u"PaidBox"_s);
    auto* paidLayout = new QFormLayout(paid);
    // The order must match the Tender enum, because TenderEdit is indexed with int(Tender::…) here
    // and in ApplyView.
    const QString tenderNames[4] = {u"CashEdit"_s, u"ChequesEdit"_s, u"CreditCardEdit"_s, u"OtherEdit"_s};
    const QString tenderCaptions[4] = {u"Cash:"_s, u"Cheques:"_s, u"Credit Card:"_s, u"Other"_s};
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(u"0.00"_s);
        e->setObjectName(tenderNames[i]);
        e->setAccessibleName(tenderCaptions[i]);
        e->setAlignment(Qt::AlignRight);
        // Only amounts can be typed; anything else is refused with a beep.
        auto* validator = new QDoubleValidator(-1e9, 1e9, 2, e);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        e->setValidator(validator);
        connect(e, &QLineEdit::inputRejected, this, [this] { m_prompts.Beep(); });
        // Filtered for Enter (TenderReturn) and Page Down (TenderKeyDown).
        e->installEventFilter(this);
        auto* label = new QLabel(tenderCaptions[i]);
        label->setBuddy(e);
        // Kept so ApplyView can rename the Other tender's caption.
        if (i == int(Tender::Other)) OtherLabel = label;
        paidLayout->addRow(label, e);
        TenderEdit[i] = e;
    }
    LayBuyButton = new QPushButton(u"Lay Buy (F6)"_s);
    LayBuyButton->setObjectName(u"JvBitBtn1"_s);
    LayBuyButton->setAutoDefault(false);
    connect(LayBuyButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.LayBuy(); }); });
    CloseInvButton = new QPushButton(u"Close Inv"_s);
    CloseInvButton->setObjectName(u"Button1"_s);
    CloseInvButton->setAutoDefault(false);
    connect(CloseInvButton, &QPushButton::clicked, this, [this] {
        // Copies the typed tenders into the View before the logic reads them. Without this it
        // would see the last applied values.
        readFields();
        act([this] { m_logic.CloseInv(); });
    });
    auto* paidButtons = new QHBoxLayout;
    paidButtons->addWidget(LayBuyButton);
    paidButtons->addWidget(CloseInvButton);
    paidLayout->addRow(paidButtons);
    return paid;
}

// Items: barcode entry, hints and the lines grid.
QGroupBox* TInvoiceForm::buildItems() {
    auto* items = new QGroupBox(u"Items"_s);
    items->setObjectName(u"ItemsBox"_s);
    auto* itemsLayout = new QGridLayout(items);
    BarcodeEdit = new QLineEdit;
    BarcodeEdit->setObjectName(u"BarcodeEdit"_s);
    BarcodeEdit->setAccessibleName(u"Barcode: (F1)"_s);
    // Thirty characters at most. The font is six points larger than the default.
    BarcodeEdit->setMaxLength(30);
    QFont big = BarcodeEdit->font();
    big.setPointSize(big.pointSize() + 6);
    BarcodeEdit->setFont(big);
    // Filtered so Enter goes to BarcodeEnter and is not passed on.
    BarcodeEdit->installEventFilter(this);
    auto* barcodeLabel = new QLabel(u"Barcode: (F1)"_s);
    barcodeLabel->setBuddy(BarcodeEdit);
    auto* searchStock = new QPushButton(u"Search Stock"_s);
    searchStock->setObjectName(u"SearchStockButton"_s);
    searchStock->setAutoDefault(false);
    connect(searchStock, &QPushButton::clicked, this, [this] { act([this] { m_logic.SearchStock(); }); });
    auto* closeInvoice = new QPushButton(u"Close Invoice"_s);
    closeInvoice->setObjectName(u"CloseInvoiceButton"_s);
    closeInvoice->setAutoDefault(false);
    connect(closeInvoice, &QPushButton::clicked, this, [this] { act([this] { m_logic.CloseInvoice(); }); });
    auto* labels = new QPushButton(u"Barcodes"_s);
    labels->setObjectName(u"BarcodeLabelsButton"_s);
    labels->setToolTip(u"Print barcode labels of this invoice's items"_s);
    labels->setAutoDefault(false);
    connect(labels, &QPushButton::clicked, this, [this] { act([this] { m_logic.BarcodeLabels(); }); });
    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(barcodeLabel);
    barcodeRow->addWidget(BarcodeEdit, 1);
    barcodeRow->addWidget(searchStock);
    barcodeRow->addWidget(closeInvoice);
    barcodeRow->addWidget(labels);
    itemsLayout->addLayout(barcodeRow, 0, 0, 1, 5);
    auto* hints = new QHBoxLayout;
    for (const QString& hint : {u"Press F3 to search stock"_s, u"Press F2 to Close Invoice"_s,
                                u"Press F4 for Qty or Desc."_s})
        hints->addWidget(new QLabel(hint));
    hints->addStretch();
    itemsLayout->addLayout(hints, 1, 0, 1, 5);
    Grid = new DatasetGrid;
    Grid->setObjectName(u"InvoiceItemGrid"_s);
    Grid->setAccessibleName(u"Invoice lines"_s);
    // The column order here sets the indexes kPriceColumn, kCommentColumn and kDiscountColumn.
    Grid->setDataset(m_data.InvoiceItemTable,
                     {{u"DBGLineNo"_s, u"Line No"_s, GridColumn::Plain, true},
                      {u"Description"_s},
                      {u"LMStockNo"_s, u"LM Stock No"_s, GridColumn::Plain, true},
                      {u"Qty"_s, u"Qty"_s, GridColumn::Quantity},
                      {u"Price"_s, u"Price"_s, GridColumn::Money},
                      {u"SellingPrice"_s, u"Full Price"_s, GridColumn::Money, true},
                      {u"Comment"_s},
                      {u"Discount"_s, u"Discount %"_s, GridColumn::Money}});
    {
        // One width per column, eight in all. The last column also stretches to fill the row.
        const int widths[] = {55, 260, 95, 60, 75, 85, 90, 80};
        for (int c = 0; c < 8; ++c) Grid->setColumnWidth(c, widths[c]);
        Grid->horizontalHeader()->setStretchLastSection(true);
    }
    Grid->datasetModel()->setEditable(true);
    Grid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    // The logic chooses each row's text colour. An empty QColor leaves the row in the grid's
    // default colour.
    Grid->datasetModel()->rowTextColour = [this](int r) -> QColor {
        switch (m_logic.ColourOf(r)) {
        case InvoiceLogic::LineColour::Red: return Qt::red;
        case InvoiceLogic::LineColour::Green: return QColor(0, 140, 0);
        default: return {};
        }
    };
    Grid->installEventFilter(this);
    connect(Grid, &DatasetGrid::enterPressed, this, [this] { act([this] { m_logic.GridEnter(); }); });
    // Enter in a cell being typed stores the line and goes back to the barcode.
    connect(Grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // SubmitModelCache is the hint sent when editing ends with Enter. Tab, Escape and
                // loss of focus send other hints, so they do not call GridEnter.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    act([this] { m_logic.GridEnter(); });
            });
    itemsLayout->addWidget(Grid, 2, 0, 1, 5);
    return items;
}

// "POS Additions (F5)".
void TInvoiceForm::buildAdditions() {
    AdditionsBox = new QGroupBox(u"POS Additions (F5)"_s);
    AdditionsBox->setObjectName(u"AdditionsBox"_s);
    auto* additions = new QFormLayout(AdditionsBox);
    // Name, Tel C and E Mail are bound to the same columns as the detail box, so both boxes show
    // and edit one value.
    for (const auto& [caption, column, name] :
         {std::tuple{u"Name:"_s, u"ClientName"_s, u"AdditionsNameEdit"_s},
          std::tuple{u"Tel C:"_s, u"ClientTelC"_s, u"AdditionsTelCEdit"_s},
          std::tuple{u"E Mail:"_s, u"ClientEMail"_s, u"AdditionsEMailEdit"_s}}) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setAccessibleName(caption);
        // eventFilter sends Enter in any addition field back to the barcode field.
        e->setProperty("addition", true);
        e->installEventFilter(this);
        m_binder->bindText(e, column);
        auto* label = new QLabel(caption);
        label->setBuddy(e);
        additions->addRow(label, e);
        // Only the first field (Name) is kept, as the target of Focus::AdditionsName.
        if (!AdditionsNameEdit) AdditionsNameEdit = e;
    }

}

// "Search for Invoice" ("Inv No.", "Branch No:", "Find Invoice") and the
// supervisor's "Password" box ("UserName:", "Password:", Enter confirms).
void TInvoiceForm::buildSearchAndPassword() {
    // Builds a captioned line edit, adds it as a row of the given form and returns it.
    auto line = [this](QFormLayout* form, const QString& caption, const QString& name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setAccessibleName(caption);
        auto* label = new QLabel(caption);
        label->setBuddy(e);
        form->addRow(label, e);
        return e;
    };
    SearchBox = new QGroupBox(u"Search for Invoice"_s);
    SearchBox->setObjectName(u"SearchBox"_s);
    auto* search = new QFormLayout(SearchBox);
    SearchInvNoEdit = line(search, u"Inv No."_s, u"SearchInvNoEdit"_s);
    SearchBranchEdit = line(search, u"Branch No:"_s, u"SearchBranchEdit"_s);
    // The branch takes digits only, 0 to 999999. The invoice number has no validator.
    SearchBranchEdit->setValidator(new QIntValidator(0, 999999, SearchBranchEdit));
    auto* find = new QPushButton(u"Find Invoice"_s);
    find->setObjectName(u"FindButton"_s);
    find->setAutoDefault(false);
    search->addRow(find);
    // Find, and Enter in either search field, copy the typed numbers into the View first so
    // FindInvoice sees them.
    auto findNow = [this] {
        readFields();
        act([this] { m_logic.FindInvoice(); });
    };
    connect(find, &QPushButton::clicked, this, findNow);
    connect(SearchInvNoEdit, &QLineEdit::returnPressed, this, findNow);
    connect(SearchBranchEdit, &QLineEdit::returnPressed, this, findNow);
    // Hidden until the logic sets searchVisible, for example through Find Invoice or Ctrl+F.
    SearchBox->hide();

    PasswordBox = new QGroupBox(u"Password"_s);
    PasswordBox->setObjectName(u"PasswordBox"_s);
    auto* password = new QFormLayout(PasswordBox);
    SuUserNameEdit = line(password, u"UserName:"_s, u"SuUserNameEdit"_s);
    SuPasswordEdit = line(password, u"Password:"_s, u"SuPasswordEdit"_s);
    SuPasswordEdit->setEchoMode(QLineEdit::Password);
    auto* confirm = new QPushButton(u"OK"_s);
    confirm->setObjectName(u"SuConfirmButton"_s);
    confirm->setAutoDefault(false);
    password->addRow(confirm);
    // The user name and password reach the logic only through readFields.
    auto login = [this] {
        readFields();
        act([this] { m_logic.SupervisorLogin(); });
    };
    connect(confirm, &QPushButton::clicked, this, login);
    connect(SuPasswordEdit, &QLineEdit::returnPressed, this, login);
    // Enter in the user name moves to the password. qOverload picks the setFocus() overload with
    // no arguments.
    connect(SuUserNameEdit, &QLineEdit::returnPressed, SuPasswordEdit,
            qOverload<>(&QWidget::setFocus));
    PasswordBox->hide();
}

// Function keys, and the fields whose entering and leaving have rules.
void TInvoiceForm::buildKeys() {
    // Moving through the list and finding have keys of their own, so the
    // toolbar is never needed: Ctrl+Page Up / Ctrl+Page Down, Ctrl+F.
    const std::pair<QKeySequence, std::function<void()>> moves[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { m_logic.PreviousInvoice(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { m_logic.NextInvoice(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_logic.ToggleFindBox(); }},
    };
    for (const auto& [keys, run] : moves) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, run] {
            // Commits a half-typed cell first, so the line is stored before the logic moves to
            // another invoice.
            if (Grid->isAncestorOf(QApplication::focusWidget())) Grid->commitEditing();
            act(run);
        });
    }
    // Function keys act from every control of the window.
    for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key) {
        // Relies on Qt::Key_F1 to Qt::Key_F12 being consecutive values. Each key tells the logic
        // whether the focus was in the grid, and the grid's edit is committed first.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] {
            QWidget* focus = QApplication::focusWidget();
            const bool inGrid = focus && (focus == Grid || Grid->isAncestorOf(focus));
            if (inGrid) Grid->commitEditing();
            // Copies typed text into the View, because several function keys act on the tenders or
            // the barcode.
            readFields();
            act([this, key, inGrid] { m_logic.FunctionKey(key, inGrid); });
        });
    }
    // Entering and leaving the barcode field, the tenders and the grid.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Hiding or closing the window moves the focus too. Such moves are ignored here.
        if (!isVisible()) return;
        // A message box or another window taking the focus and giving it
        // back is no move between this window's fields: a line the database
        // refused is reported once, not again on every return of the focus.
        if ((old && old->window() != this) || (now && now->window() != this)) return;
        auto inGrid = [this](QWidget* w) { return w && (w == Grid || Grid->isAncestorOf(w)); };
        // tenderOf gives -1 when the widget is not one of the four tender edits.
        const int leaving = tenderOf(old), entered = tenderOf(now);
        // Events are sent in this order: tender left, grid left or entered, tender entered, then
        // barcode. Tabbing from Cash to Cheques gives TenderLeft(Cash) and then
        // TenderEntered(Cheques).
        if (leaving >= 0) {
            readFields();
            act([this, leaving] { m_logic.TenderLeft(Tender(leaving)); });
        }
        if (inGrid(old) && !inGrid(now)) act([this] { m_logic.GridLeft(); });
        if (!inGrid(old) && inGrid(now)) act([this] { m_logic.GridEntered(); });
        if (entered >= 0) {
            readFields();
            act([this, entered] { m_logic.TenderEntered(Tender(entered)); });
            // Selects the amount so typing replaces it and is not appended to "0.00".
            TenderEdit[entered]->selectAll();
        }
        if (now == BarcodeEdit) act([this] { m_logic.BarcodeFocused(); });
    });

}

TInvoiceForm::~TInvoiceForm() {
    // Hiding the window moves the focus; the logic must not hear of it any more.
    disconnect(m_focusWatch);
}

void TInvoiceForm::Open() {
    // Opens the invoice through act(), so the view is applied before the window is maximized.
    act([this] { m_logic.Open(); });
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Returns the index of the tender edit that is `watched`, or -1. A null pointer matches none.
int TInvoiceForm::tenderOf(QObject* watched) const {
    for (int i = 0; i < 4; ++i)
        if (watched && watched == TenderEdit[i]) return i;
    return -1;
}

void TInvoiceForm::act(const std::function<void()>& action) {
    // Only the outermost act() clears m_acting, so an action started inside another one
    // (InsertProduct, say) does not clear the flag early.
    const bool outer = !m_acting;
    m_acting = true;
    // RunAction reports whatever escapes the action, here any error other than a lost connection
    // the logic handled.
    RunAction(m_prompts, [&] {
        try {
            action();
        } catch (const DatabaseError& e) {
            // The server cannot be reached: the till sells on by itself,
            // and says so once; otherwise the failure is reported as it is.
            if (!e.ConnectionLost() || !m_logic.GoOffline()) throw;
        }
    });
    if (outer) m_acting = false;
    // Runs after every act(), nested ones included, so the widgets always show the View as the
    // logic last left it.
    ApplyView();
}

void TInvoiceForm::serverTick() {
    // A modal dialog opened inside an action keeps the timer running. m_acting keeps the tick from
    // running the server check in the middle of that action.
    if (m_acting || !isVisible()) return;
    // The offline state before the tick, compared afterwards to choose between a full ApplyView
    // and only the server label.
    const bool away = m_logic.Offline();
    m_acting = true;
    RunAction(m_prompts, [this] { m_logic.ServerTick(); });
    m_acting = false;
    // Fields being typed are shown again only when the till came back.
    if (away != m_logic.Offline())
        ApplyView();
    else
        showServerState();
}

// Shows the server label, in bold red while the server is away.
void TInvoiceForm::showServerState() {
    const InvoiceLogic::View& v = m_logic.view();
    ServerLabel->setText(v.serverState);
    ServerLabel->setStyleSheet(v.serverAway ? u"color: red; font-weight: bold"_s : QString());
}

// Copies what the cashier typed into the View. Actions that read the barcode, tenders, search or
// supervisor fields need this first, otherwise the logic sees the values ApplyView last wrote.
void TInvoiceForm::readFields() {
    InvoiceLogic::View& v = m_logic.view();
    v.barcode = BarcodeEdit->text();
    for (int i = 0; i < 4; ++i) v.tender[i] = TenderEdit[i]->text();
    v.searchInvNo = SearchInvNoEdit->text();
    v.searchBranchNo = SearchBranchEdit->text();
    v.suUserName = SuUserNameEdit->text();
    v.suPassword = SuPasswordEdit->text();
}

// Writes the whole View onto the widgets. The flags gridToPriceLastLine and focus are used once:
// each is cleared as it is carried out.
void TInvoiceForm::ApplyView() {
    InvoiceLogic::View& v = m_logic.view();
    setWindowTitle(v.caption);
    InvoiceNoLabel->setText(v.displaysOn ? v.invoiceNo : QString());
    StatusBar->showMessage(u"Inv Status: "_s + (v.displaysOn ? v.status : QString()));
    showServerState();
    TotalLabel->setText(v.total);
    VatLabel->setText(v.vat);
    VatLabel->setVisible(v.vatVisible);
    ChangeLabel->setText(v.change);
    DescDisp->setText(v.descDisp);
    OtherLabel->setText(v.otherCaption);
    TenderEdit[int(Tender::Other)]->setAccessibleName(v.otherCaption);
    // Sets text only where it differs, so the cursor, the selection and textChanged are left alone
    // when nothing changed.
    for (int i = 0; i < 4; ++i)
        if (TenderEdit[i]->text() != v.tender[i]) TenderEdit[i]->setText(v.tender[i]);
    if (BarcodeEdit->text() != v.barcode) BarcodeEdit->setText(v.barcode);
    SearchBox->setVisible(v.searchVisible);
    PasswordBox->setVisible(v.passwordVisible);
    if (SuUserNameEdit->text() != v.suUserName) SuUserNameEdit->setText(v.suUserName);
    if (SuPasswordEdit->text() != v.suPassword) SuPasswordEdit->setText(v.suPassword);
    Grid->datasetModel()->setColumnTitle(kCommentColumn, v.commentTitle);
    Grid->setVisible(v.displaysOn);
    // The detail box needs both flags, so it stays hidden while the displays are off.
    DetailBox->setVisible(v.detailVisible && v.displaysOn);
    AdditionsBox->setVisible(v.additionsVisible);
    LayBuyButton->setVisible(v.layBuyVisible);
    m_binder->setReadOnly(v.headerReadOnly);
    // An invalid date leaves the picker as it is. Blocking the signal keeps this from reaching
    // DatePicked.
    if (v.pickerDate.isValid()) {
        const QSignalBlocker quiet(DatePicker);
        DatePicker->setDate(v.pickerDate);
    }
    DatePicker->setEnabled(v.pickerEnabled);

    DatasetModel* model = Grid->datasetModel();
    model->setEditable(!v.gridReadOnly);
    model->setColumnReadOnly(kPriceColumn, !v.priceEditable);
    model->setColumnReadOnly(kDiscountColumn, !v.discountEditable);
    // Cleared before use, so a later ApplyView does not move the cell again. With three lines the
    // current cell becomes row 2, Price column. With no lines nothing moves.
    if (v.gridToPriceLastLine) {
        v.gridToPriceLastLine = false;
        const int last = model->rowCount() - 1;
        if (last >= 0) Grid->setCurrentIndex(model->index(last, kPriceColumn));
    }
    // Repaints the rows so colours from ColourOf show at once.
    Grid->viewport()->update();

    const InvoiceLogic::Focus focus = v.focus;
    // Reset here, so the focus moves only on the ApplyView that follows the request, not on every
    // later one.
    v.focus = InvoiceLogic::Focus::None;
    switch (focus) {
    case InvoiceLogic::Focus::None: break;
    case InvoiceLogic::Focus::Barcode: BarcodeEdit->setFocus(); break;
    case InvoiceLogic::Focus::BarcodeSelectAll:
        BarcodeEdit->setFocus();
        BarcodeEdit->selectAll();
        break;
    case InvoiceLogic::Focus::NewInv: NewInvButton->setFocus(); break;
    case InvoiceLogic::Focus::Grid: Grid->setFocus(); break;
    case InvoiceLogic::Focus::Name:
        // Raises the detail box so the name field is on top when it takes the focus.
        DetailBox->raise();
        NameEdit->setFocus();
        break;
    case InvoiceLogic::Focus::AdditionsName:
        AdditionsNameEdit->setFocus();
        AdditionsNameEdit->selectAll();
        break;
    case InvoiceLogic::Focus::Cash: TenderEdit[int(Tender::Cash)]->setFocus(); break;
    case InvoiceLogic::Focus::Cheques: TenderEdit[int(Tender::Cheques)]->setFocus(); break;
    case InvoiceLogic::Focus::CreditCard: TenderEdit[int(Tender::CreditCard)]->setFocus(); break;
    case InvoiceLogic::Focus::Other: TenderEdit[int(Tender::Other)]->setFocus(); break;
    case InvoiceLogic::Focus::SearchInvNo: SearchInvNoEdit->setFocus(); break;
    case InvoiceLogic::Focus::SuUserName: SuUserNameEdit->setFocus(); break;
    }
}

bool TInvoiceForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here. Returning true eats the key, and false lets the widget
    // handle it too.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == BarcodeEdit && enter) {
        readFields();
        act([this] { m_logic.BarcodeEnter(); });
        return true;
    }
    if (const int t = tenderOf(watched); t >= 0) {
        if (key->key() == Qt::Key_PageDown) {
            // Called directly, without readFields or act, so no ApplyView follows Page Down.
            m_logic.TenderKeyDown(true);
            return true;
        }
        if (enter) {
            readFields();
            act([this, t] { m_logic.TenderReturn(Tender(t)); });
            return true;
        }
    }
    // Only when no cell is being edited, so Delete inside a cell editor still deletes characters.
    if (watched == Grid && key->key() == Qt::Key_Delete && !Grid->editing()) {
        act([this] { m_logic.GridDelete(); });
        return true;
    }
    if (enter && watched->property("addition").toBool()) {
        BarcodeEdit->setFocus();
        return true;
    }
    // Enter in the date picker, or in a detail field other than Ref No, goes to Add Products. The
    // parent check comes before the widget cast.
    if (enter && (watched == DatePicker || (watched->parent() && DetailBox->isAncestorOf(
                                                                     static_cast<QWidget*>(watched)) &&
                                            !watched->property("noAddProducts").toBool()))) {
        act([this] { m_logic.AddProducts(); });
        return true;
    }
    // Returns false after saving, so Tab still moves the focus on.
    if (watched->property("debtor").toBool() && key->key() == Qt::Key_Tab)
        act([this] { m_logic.Save(); }); // leaving the debtor number stores it
    return QDialog::eventFilter(watched, event);
}

void TInvoiceForm::reject() {
    // The cashier answered the closing question: the window closes even when
    // the database could not be reached while the changes were undone.
    bool close = true;
    // If CloseQuery fails, RunAction reports it and `close` stays true.
    RunAction(m_prompts, [this, &close] { close = m_logic.CloseQuery(); });
    if (!close) return;
    RunAction(m_prompts, [this] { m_logic.Close(); });
    QDialog::reject();
}

// ------------------------------------------------------------ windows it opens

void TInvoiceForm::OpenStockSearch() {
    // Runs the stock search window created in the constructor with the argument "Invoice".
    m_search->Run(u"Invoice"_s);
}

// Returns the chosen item's nr, or 0 when the dialog is cancelled or the list is empty. Prices are
// held in cents: a salesPrice of 12345 is shown as FormatMoney(123.45).
qint64 TInvoiceForm::ChooseCachedItem(const std::function<std::vector<CachedItem>(const QString&)>& search) {
    // Typing narrows the list; Down goes into it, Enter takes the item marked.
    QDialog dialog(this);
    dialog.setObjectName(u"CachedItemSearch"_s);
    dialog.setWindowTitle(u"Stock Search (the server is away: items as last seen)"_s);
    auto* edit = new QLineEdit;
    edit->setObjectName(u"SearchEdit"_s);
    auto* list = new QListWidget;
    list->setObjectName(u"ItemList"_s);
    list->setFocusPolicy(Qt::ClickFocus); // the typing stays in the edit; Down goes to the list
    auto* form = new QFormLayout(&dialog);
    form->addRow(u"Description:"_s, edit);
    form->addRow(list);
    // The search runs again on every change of the text, and the first row is marked. With no
    // results nothing is marked.
    auto fill = [&] {
        list->clear();
        for (const CachedItem& item : search(edit->text())) {
            auto* row = new QListWidgetItem(item.description + u"   "_s + FormatMoney(double(item.salesPrice) / 100.0) +
                                            u"   "_s + item.barcode);
            row->setData(Qt::UserRole, item.nr);
            list->addItem(row);
        }
        list->setCurrentRow(list->count() > 0 ? 0 : -1);
    };
    connect(edit, &QLineEdit::textChanged, &dialog, fill);
    // Enter accepts only when an item is marked, so an empty list keeps the dialog open.
    connect(edit, &QLineEdit::returnPressed, &dialog, [&] {
        if (list->currentItem()) dialog.accept();
    });
    connect(list, &QListWidget::itemActivated, &dialog, [&] { dialog.accept(); });
    // A widget shortcut, so only Down pressed in the edit moves the focus into the list.
    auto* down = new QShortcut(QKeySequence(Qt::Key_Down), edit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(down, &QShortcut::activated, list, [list] { list->setFocus(); });
    fill();
    edit->setFocus();
    // Checks the current item again, because the list may have been cleared after it was accepted.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return 0;
    return list->currentItem()->data(Qt::UserRole).toLongLong();
}

double TInvoiceForm::ChooseSalesPrice(double price1, double price2) {
    // A caller-set chooseSalesPrice takes the place of the price dialog when it is given.
    if (chooseSalesPrice) return chooseSalesPrice(price1, price2);
    return PriceChooseFrm::Choose(price1, price2, this);
}

bool TInvoiceForm::ChooseAccount(AccountSearch& search) {
    TAccountSearchForm form(search, this);
    // True only when the account search window is accepted.
    return form.exec() == QDialog::Accepted;
}

void TInvoiceForm::OpenBarcodeLabels() {
    // Opens the barcode label window modally with "InvItem" as its source.
    TBarcodePrintingForm form(m_data, m_prompts, u"InvItem"_s, this);
    form.exec();
}

void TInvoiceForm::OpenLayBuy() {
    // Opens the lay-buy window of the till windows for this sale and waits for it.
    m_tillWindows.OpenSaleLayBuy(m_logic, this);
    // The sale may be a lay-buy now: the header shows it as stored.
    RunAction(m_prompts, [this] { m_logic.ShowInvoiceHeader(); });
}

void TInvoiceForm::PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) {
    // Lets the user choose the output (preview or printer) before the pages are rendered.
    PrintWithOutputChoice(this, m_prompts, title, render);
}

void TInvoiceForm::InsertProduct() {
    // Goes through act() even when the logic calls it during an action. The m_acting flag keeps
    // the outer action in charge.
    act([this] { m_logic.InsertProduct(); });
}

QString TInvoiceForm::BarcodeText() const {
    // Reads the field directly, not the View, so it includes text not yet copied by readFields.
    return BarcodeEdit->text();
}

void TInvoiceForm::FocusBarcode() {
    BarcodeEdit->setFocus();
}

} // namespace zelko
