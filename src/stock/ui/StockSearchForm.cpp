/*
 * Keyboard-driven stock search over the shared stock table: a read-only grid, three search edits
 * with First/Next buttons, and function keys that work across the window, all forwarding to
 * StockSearchLogic. The logic supplies the colour of each row and is told when the dataset resets.
 * Typing in an edit triggers a jump through the event filter. Enter in the grid or a double click
 * asks the logic to hand over the row, and the dialog accepts only if it agrees. Run sets the mode
 * before exec, and showEvent applies the logic's column highlight, lay-by label and starting
 * focus.
 */
#include "stock/ui/StockSearchForm.h"

#include "core/DataForm2.h"
#include "core/ui/DatasetGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

using Kind = StockSearchLogic::Kind;

TStockSearchForm::TStockSearchForm(TDataForm2& dataForm, StockSearchOpener* opener, QWidget* parent)
    : QDialog(parent), m_data(dataForm), m_logic(dataForm, opener) {
    setObjectName(u"StockSearchForm"_s);
    setWindowTitle(u"Stock Search (F4 for List focus)"_s);

    Grid = new DatasetGrid;
    Grid->setObjectName(u"JvDBGrid1"_s);
    Grid->setAccessibleName(u"Stock"_s);
    Grid->setDataset(dataForm.StockTable, {{u"Description"_s, {}, GridColumn::Plain, true},
                                       {u"Barcode"_s, {}, GridColumn::Plain, true},
                                       {u"LMStockNo"_s, u"Stock No"_s, GridColumn::Plain, true},
                                       {u"ExtraDescr"_s, {}, GridColumn::Plain, true}});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setCharJump(true);
    Grid->setColumnWidth(0, 320);
    Grid->setColumnWidth(1, 150);
    Grid->setColumnWidth(2, 110);
    Grid->setColumnWidth(3, 260);
    // Lime and Fuchsia from the logic map to green and magenta text; any other colour gives an
    // invalid QColor.
    Grid->datasetModel()->rowTextColour = [this](int row) -> QColor {
        switch (m_logic.ColourOf(row)) {
        case StockSearchLogic::Colour::Lime: return QColor(Qt::green);
        case StockSearchLogic::Colour::Fuchsia: return QColor(Qt::magenta);
        default: return {};
        }
    };
    // On each reset of the table's rows, the logic is told to invalidate its colours.
    connect(&dataForm.StockTable, &Dataset::dataReset, this, [this] { m_logic.InvalidateColours(); });
    // Enter passes true and a double click passes false, so the logic can treat the two ways of
    // choosing a row differently.
    connect(Grid, &DatasetGrid::enterPressed, this, [this] { handOver(true); });
    connect(Grid, &DatasetGrid::rowDoubleClicked, this, [this] { handOver(false); });
    connect(Grid, &DatasetGrid::charTyped, this, [this](QChar ch) { m_logic.GridCharJump(ch); });
    connect(Grid, &DatasetGrid::titleClicked, this, [this](int column) {
        m_logic.TitleClick(column);
        // The highlighted column comes from a static call and is reapplied after every title
        // click.
        Grid->datasetModel()->setHighlightedColumn(StockSearchLogic::HighlightedColumn());
    });

    auto makeEdit = [this](const QString& caption, const QString& name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setAccessibleName(caption);
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        // The form filters each edit's events, so eventFilter sees key presses before the edit
        // handles them.
        edit->installEventFilter(this);
        return std::pair{label, edit};
    };
    auto [descLabel, desc] = makeEdit(u"Desc. search (F1):"_s, u"DescEdit"_s);
    auto [barcLabel, barc] = makeEdit(u"Barc. search (F5):"_s, u"BarcodeEdit"_s);
    auto [extraLabel, extra] = makeEdit(u"Extra D search (F9)"_s, u"ExtraEdit"_s);
    DescEdit = desc;
    BarcodeEdit = barc;
    ExtraEdit = extra;

    auto button = [this](const QString& caption, const QString& name, auto slot) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* searchBox = new QGridLayout;
    searchBox->addWidget(descLabel, 0, 0);
    searchBox->addWidget(DescEdit, 0, 1);
    searchBox->addWidget(button(u"First Desc (F2)"_s, u"FirstDescButton"_s, [this] { first(Kind::Description); }), 0, 2);
    searchBox->addWidget(button(u"Next Desc (F3)"_s, u"NextDescButton"_s, [this] { next(Kind::Description); }), 0, 3);
    searchBox->addWidget(barcLabel, 1, 0);
    searchBox->addWidget(BarcodeEdit, 1, 1);
    searchBox->addWidget(button(u"First Barc(F6)"_s, u"FirstBarcButton"_s, [this] { first(Kind::Barcode); }), 1, 2);
    searchBox->addWidget(button(u"Next Barc (F7)"_s, u"NextBarcButton"_s, [this] { next(Kind::Barcode); }), 1, 3);
    searchBox->addWidget(extraLabel, 2, 0);
    searchBox->addWidget(ExtraEdit, 2, 1);
    searchBox->addWidget(button(u"First E&xt D"_s, u"FirstExtButton"_s, [this] { first(Kind::Extra); }), 2, 2);
    searchBox->addWidget(button(u"Next &Ext D"_s, u"NextExtButton"_s, [this] { next(Kind::Extra); }), 2, 3);

    LayBuyLabel = new QLabel(u"This color has Lay Buy Items"_s);
    LayBuyLabel->setObjectName(u"LayBuyLabel"_s);
    LayBuyLabel->setStyleSheet(u"color: magenta; font-weight: bold;"_s);
    // Close goes through reject, so it ends the dialog as Escape does.
    auto* close = button(u"&Close"_s, u"CloseButton"_s, [this] { reject(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LayBuyLabel);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(searchBox);
    layout->addLayout(bottom);
    resize(900, 380);

    // Function keys act from every control of the window.
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
                    Qt::Key_F7, Qt::Key_F9, Qt::Key_F10, Qt::Key_F12}) {
        // WindowShortcut context makes each key fire wherever focus sits in this window. F8 and
        // F11 are not bound; F10 and F12 are the First and Next keys for the extra description.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { functionKey(key); });
    }
}

// The return value is exec's result, Accepted only after a handover the logic agreed to.
int TStockSearchForm::Run(const QString& mode) {
    m_logic.SetMode(mode);
    return exec();
}

void TStockSearchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window sits 10 pixels from the left and 400 pixels above the screen's bottom edge: on a
    // screen 1080 high its top is at 680.
    if (const QScreen* s = screen()) move(10, s->geometry().height() - 400);
    // The logic is asked for highlight, label and focus each time the window is shown, not once at
    // construction.
    const auto r = m_logic.Show();
    Grid->datasetModel()->setHighlightedColumn(r.highlight);
    LayBuyLabel->setVisible(r.layBuyLabel);
    switch (r.focus) {
    case StockSearchLogic::Focus::Barcode: BarcodeEdit->setFocus(); break;
    case StockSearchLogic::Focus::Extra: ExtraEdit->setFocus(); break;
    default: DescEdit->setFocus(); break;
    }
}

QLineEdit* TStockSearchForm::editFor(Kind kind) const {
    // Any kind other than Description or Barcode maps to ExtraEdit.
    return kind == Kind::Description ? DescEdit : kind == Kind::Barcode ? BarcodeEdit : ExtraEdit;
}

// Grid repaints are switched off while the search moves through the table and switched back on
// afterwards.
void TStockSearchForm::searching(const std::function<void()>& search) {
    Grid->setUpdatesEnabled(false);
    search();
    Grid->setUpdatesEnabled(true);
}

void TStockSearchForm::first(Kind kind) {
    // Focus moves to the grid afterwards, so Enter there can hand the found row over.
    searching([&] { m_logic.First(kind, editFor(kind)->text()); });
    Grid->setFocus();
}

void TStockSearchForm::next(Kind kind) {
    searching([&] { m_logic.Next(kind, editFor(kind)->text()); });
    Grid->setFocus();
}

// Unlike first and next, this search leaves focus where it is.
void TStockSearchForm::SearchDescription() {
    searching([&] { m_logic.SearchDescription(DescEdit->text()); });
}

void TStockSearchForm::SearchBarcode() {
    searching([&] { m_logic.SearchBarcode(BarcodeEdit->text()); });
}

void TStockSearchForm::handOver(bool viaEnter) {
    if (m_logic.HandOver(viaEnter)) accept();
}

void TStockSearchForm::functionKey(int key) {
    auto focusEdit = [](QLineEdit* e) {
        e->setFocus();
        e->selectAll();
    };
    switch (key) {
    case Qt::Key_F1: focusEdit(DescEdit); break;
    case Qt::Key_F2: first(Kind::Description); break;
    case Qt::Key_F3: next(Kind::Description); break;
    case Qt::Key_F4: Grid->setFocus(); break;
    case Qt::Key_F5: focusEdit(BarcodeEdit); break;
    case Qt::Key_F6: first(Kind::Barcode); break;
    case Qt::Key_F7: next(Kind::Barcode); break;
    case Qt::Key_F9: focusEdit(ExtraEdit); break;
    case Qt::Key_F10: first(Kind::Extra); break;
    case Qt::Key_F12: next(Kind::Extra); break;
    default: break;
    }
}

// Enter or Return in any of the three edits moves focus to the grid and is consumed, so the edit
// never sees it. Other printable keys are passed on to the edit after the jump: with "ab" in the
// edit, typing c jumps with "ab".
bool TStockSearchForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (edit && (edit == DescEdit || edit == BarcodeEdit || edit == ExtraEdit)) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Grid->setFocus();
                return true;
            }
            // Function keys never cause a jump, and neither do keys with no text, such as arrows
            // or modifiers.
            const bool functionKey = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35;
            if (!functionKey && !key->text().isEmpty()) {
                // The jump uses the text as it was before this key: one keystroke behind.
                const Kind kind = edit == DescEdit ? Kind::Description
                                  : edit == BarcodeEdit ? Kind::Barcode
                                                        : Kind::Extra;
                m_logic.TypingJump(kind, edit->text());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zelko
