#pragma once
// "Stock Search (F4 for List focus)": finds a stock item by description,
// barcode (or LM stock number) or extra description from the keyboard, on
// the shared stock view of the window that opened it, and hands the chosen
// item over to that window.

#include <QHash>
#include <QString>

namespace zelko {

class TDataForm2;

// What the opening window offers the search.
class StockSearchOpener {
public:
    virtual ~StockSearchOpener() = default;
    // "Invoice": add the current stock item as a sale line.
    virtual void InsertProduct() {}
    // "Invoice": the text in the sale window's barcode field.
    virtual QString BarcodeText() const { return {}; }
    // "Invoice", after Enter: the cursor goes back to the barcode field.
    virtual void FocusBarcode() {}
    // "Purchases": a line was started in PurchaseItemTable; show it.
    virtual void PurchaseLineAdded() {}
};

class StockSearchLogic {
public:
    enum class Kind { Description, Barcode, Extra };
    enum class Focus { Description, Barcode, Extra, Grid };
    enum class Colour { Normal, Lime, Fuchsia };
    // Grid columns 0..3.
    static const QString kGridColumns[4];

    // The search column for the whole program: survives this window.
    static QString& SearchField();
    static int& HighlightedColumn();

    StockSearchLogic(TDataForm2& data, StockSearchOpener* opener = nullptr);

    // The opener's mode: "Invoice", "Purchases", "Stock" or empty.
    void SetMode(const QString& mode) { m_mode = mode; }
    const QString& Mode() const { return m_mode; }
    // What follows "order by " in the stock view.
    const QString& Order() const { return m_order; }

    struct ShowResult {
        Focus focus;
        int highlight;
        bool layBuyLabel;
    };
    // Restores the search position when the window is shown.
    ShowResult Show();

    QString Column(Kind kind) const; // the stock column a search kind works on
    void ReloadOrdered();

    // Forward search from the current record: the first record whose column
    // contains text (any case). None: the view ends on its last record.
    bool ForwardSearch(Kind kind, const QString& text);
    bool SearchDescription(const QString& text) { return ForwardSearch(Kind::Description, text); }
    bool SearchBarcode(const QString& text) { return ForwardSearch(Kind::Barcode, text); }
    bool SearchExtraDescr(const QString& text) { return ForwardSearch(Kind::Extra, text); }

    // "First …" and "Next …" buttons.
    bool First(Kind kind, const QString& text);
    bool Next(Kind kind, const QString& text);
    // A key typed into a search edit; textBeforeKey is the edit's text before it.
    void TypingJump(Kind kind, const QString& textBeforeKey);
    // A character typed in the grid.
    void GridCharJump(QChar ch);
    // Title click on grid column 0..3.
    void TitleClick(int column);
    // Hands the current item to the opener; true when the window closes.
    bool HandOver(bool viaEnter);

    // Colour of a grid row (lime: out of stock with NegQty; fuchsia: fully
    // promised on open lay-buys). Lay-buy totals are read once per view.
    Colour ColourOf(int row);
    // Reads the lay-buy quantities the colours use again (after a sale).
    void InvalidateColours() { loadColours(); }

private:
    void useField(const QString& column);

    TDataForm2& m_data;
    StockSearchOpener* m_opener;
    bool m_negQty = false;
    bool m_layBuys = false;
    void loadColours();
    QString m_mode;
    QString m_order;
    QHash<QString, double> m_layBuyQty;
};

} // namespace zelko
