#pragma once
// "Barcode Printing" (TBarcodePrintingForm) and the stock window's label of
// the current item: labels of every stocked item ("StockA"), of the current
// sale's lines ("InvItem") or of the current transfer's lines ("StockT"),
// within a range of codes and up to a limit, one label row a page.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zelko {

class Row;

class LabelRowsReport;
class LabelSheetReport;
struct LabelLayout;
struct LabelText;
class PagedReport;
class PageWriter;
class Prompts;
class TDataForm2;
struct Paper;

class LabelWindows {
public:
    virtual ~LabelWindows() = default;
    // "Output Options" (the printer preselected, a preview or a PDF file),
    // then the pages; the printer prints them `copies` times.
    virtual void PrintLabels(const QString& title, PagedReport& labels, int copies) = 0;
};

class BarcodePrintingLogic {
public:
    struct View {
        QString from, to; // "From:", "To:"
        bool range = false; // "Enable Range"
        int limit = 0;      // "Limit Qty Barcodes (0 for all barcodes)"
        // "Sheet (A4)": a label a unit on sheets of the sheet layout,
        // the first at place "Start at label:" (1 the top-left).
        bool sheet = false;
        int startAt = 1;
        // "Changed since": of the stock list, the items whose DateChanged
        // is on or after the date, oldest change first.
        bool changedSince = false;
        QDate since;
    };
    // mode: "StockA", "InvItem" or "StockT".
    BarcodePrintingLogic(TDataForm2& data, Prompts& prompts, LabelWindows& windows, const QString& mode);
    View& view() { return m_view; }
    const QString& Mode() const { return m_mode; }

    // "Print Barcodes".
    void Print();
    // The labels of the mode, a row a page; the rows drawn.
    int Render(PageWriter& writer);
    // The label rows of the mode, up to the limit; with `faults`, the items
    // whose bars would not carry their code (the first 20, *more the rest).
    LabelRowsReport Rows(QStringList* faults = nullptr, int* more = nullptr);
    // The labels of the mode on sheets, a label a unit, up to the limit.
    LabelSheetReport Sheets(QStringList* faults = nullptr, int* more = nullptr);

    // The stock window's label of its current item: one copy, or with
    // "Barcode Item Qty" as many as its quantity gives.
    static void PrintItem(TDataForm2& data, Prompts& prompts, LabelWindows& windows, bool itemQty);

private:
    // Each item of the mode with its label quantity, until `use` answers false.
    void forEachItem(const std::function<bool(const Row& item, double qty)>& use);
    // The texts of the labels, one per row (rows two across) or per label
    // (sheets), up to the limit, faults as Rows.
    std::vector<LabelText> texts(bool twoAcross, const LabelLayout& layout, QStringList* faults,
                                 int* more);
    TDataForm2& m_data;
    Prompts& m_prompts;
    LabelWindows& m_windows;
    QString m_mode;
    View m_view;
};

} // namespace zelko
