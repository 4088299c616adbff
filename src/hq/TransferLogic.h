#pragma once
// "Stock Transfer of <branch>" (TStockTransferForm) at head office: the
// branch's transfers, head office's own stock (windowed, sorted by code,
// description or barcode, found by a first letter or the description and
// barcode searches), the current transfer's lines, and the transmittal
// sheet. The widget shows View and forwards the user's actions here.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace zelko {

class PageWriter;
class Prompts;
class StockSearchLogic;
class TDataForm2;

class TransferWindows {
public:
    virtual ~TransferWindows() = default;
    virtual void PrintPages(const QString& title,
                            const std::function<void(PageWriter&)>& render) = 0;
    virtual void OpenBarcodeLabels() = 0; // the label window in mode "StockT"
};

// The transmittal sheet of a transfer: the heading file's lines, the
// branch, the day, and per line its stock number, code, description and
// quantity.
struct TransmittalSheet {
    QStringList heading;
    QString branch;
    int date = 0;
    struct Line {
        QString stockNo, code, description, qty;
    };
    std::vector<Line> lines;
};
// Arial 9 from 0.25 inch: 45 rows a page, the heading file's lines counted
// on the first; the column titles again on every new page.
void PrintTransmittal(const TransmittalSheet& sheet, PageWriter& w);

class TransferLogic {
public:
    struct View {
        QString caption;
        bool onlyNotSynced = true; // "View only not Sync Transfers"
    };
    TransferLogic(TDataForm2& data, Prompts& prompts, TransferWindows& windows, int branch,
                  const QString& name);
    ~TransferLogic();
    View& view() { return m_view; }
    // "select * from stock_db where BranchNo is null order by <this>"
    const QString& Order() const { return m_order; }

    void Open();
    void CloseWindow();
    void OpenTransferList();
    void SetOnlyNotSynced(bool ticked);
    // Title click on the stock list's column 0, 1 or 2.
    void TitleClick(int column);
    void GridCharJump(QChar ch);
    bool FirstDescription(const QString& text);
    bool NextDescription(const QString& text);
    bool FirstBarcode(const QString& text);
    bool NextBarcode(const QString& text);

    void Create();
    void DeleteOpen();
    void Save();
    void Close();
    void AddLine(); // "Transfer"
    void AddAll();
    void RemoveLine();
    void RemoveAll();
    void UndoLine();
    // The line grid losing the focus: a changed quantity is stored.
    void LinesLeft();
    void PrintTransmittalSheet();
    void PrintBarcodes();

private:
    qlonglong current() const;
    bool closedNow();
    void openStock();

    TDataForm2& m_data;
    Prompts& m_prompts;
    TransferWindows& m_windows;
    int m_branch;
    QString m_name;
    QString m_order = QStringLiteral("Description");
    View m_view;
    std::unique_ptr<StockSearchLogic> m_search;
};

} // namespace zelko
