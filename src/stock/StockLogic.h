#pragma once
// "Stock Administration": browse and sort the own stock, insert, edit, save
// and undo items, delete or clear, HQ quantity left, "Update to LM".
// The widget TStockForm shows View and forwards the user's actions here.

#include <QString>

namespace zelko {

class TDataForm2;
class Prompts;
enum class Command;

// Windows the stock window opens.
class StockWindows {
public:
    virtual ~StockWindows() = default;
    virtual void OpenStockSearch() = 0;            // mode "Stock"
    virtual void OpenFullBarcodeList() = 0;        // labels of all stocked items
    virtual void OpenItemLabels(bool itemQty) = 0; // labels of the current item
    virtual void OpenImportStock() = 0;
};

class StockLogic {
public:
    // Grid columns in order, and the column each one sorts by.
    static constexpr int kColumnCount = 14;
    static const QString kSortColumns[kColumnCount];

    struct View {
        bool locked = true;
        bool focusDescription = false; // put the cursor in "Description:"
        bool hqQtyVisible = false;
        QString hqQtyText;
        bool updateToLMEnabled = false;
    };

    StockLogic(TDataForm2& data, Prompts& prompts, StockWindows& windows);

    View& view() { return m_view; }
    const QString& SortOrder() const { return m_sortOrder; }

    void Open();
    void LoadStock();
    void SortByColumn(int gridColumn);

    void Insert();
    void Edit();
    // Stores a changed record (generating its LM stock number when empty);
    // false when the store failed and the record stays in editing.
    bool Save();
    void Undo();

    void DeleteStockItem();
    void ClearAllHQStock();
    void ClearAllStock();
    void UpdateToLM();
    void FullBarcodeList();
    void SearchForStock() { m_windows.OpenStockSearch(); }
    void ItemLabels(bool itemQty) { m_windows.OpenItemLabels(itemQty); }
    void ImportStock() { m_windows.OpenImportStock(); }

    // Recomputes "HQ Qty Left:" for the current record.
    void UpdateHQQty();
    // Total quantity of stock item nr on closed branch transfers.
    double BranchQTY(int nr) const;
    // First two characters of the description, upper-cased, blanks removed,
    // followed by nr: "Blue pen", 57 -> "BL57".
    static QString MakeLMStockNo(const QString& description, int nr);

    // Asks before closing over an unsaved edit; true when the window may close.
    bool CloseQuery();
    void Close();

private:
    bool lmStockGate();
    // The two clear commands: rights, the question, one delete.
    void clearStock(Command command, const QString& condition);

    TDataForm2& m_data;
    Prompts& m_prompts;
    StockWindows& m_windows;
    View m_view;
    QString m_sortOrder = QStringLiteral("Description");
};

} // namespace zelko
