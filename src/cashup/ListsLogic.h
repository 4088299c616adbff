#pragma once
// "Invoice Lists" (TInvoiceListsForm) and "CashupListForm" (TCashupListForm):
// a user and a day for the daily list, a period for the others; each list
// is read, laid out and shown in the print preview. The cash-up window also
// makes the shorts-and-overs CSV.

#include "cashup/Lists.h"
#include "core/ExtractBuffer.h"

#include <QDate>
#include <QStringList>
#include <functional>

namespace zelko {

class DrawerWindows;
class PageWriter;
class PagedReport;
class Prompts;
class TDataForm2;

class Progress;

// Pages through the printer driver (the output choice, a preview, the
// printer), and the grid export window over the export query.
class ListWindows {
public:
    virtual ~ListWindows() = default;
    // The paged preview: the first page at once, however long the list.
    virtual void Preview(const QString& title, PagedReport& report) = 0;
    virtual void ShowGridExport() = 0;
};

// The export query's order: by number ("Inv Export"), or by cash-up and
// tender ("Inv Cashup Excel report").
enum class ExportOrder { InvNo, CashupTender };
// Opens the data module's InvoiceExportQuery on the closed sales from–to,
// in that order.
void OpenInvoiceExport(TDataForm2& data, const QDate& from, const QDate& to, ExportOrder order);
// "Export Grid": the export query's rows, with a title row of the columns,
// into the file chosen in the "Export Grid" dialog: CSV, or a workbook when
// its name ends in ".xlsx". The progress window moves as rows are written.
// False when the user cancels or the file cannot be written (then shown).
bool ExportGrid(TDataForm2& data, Prompts& prompts, Progress& progress);

class ListsLogic {
public:
    enum class Window { Invoices, Cashups };
    struct View {
        QStringList users; // "Select User:"
        QString user;
        QDate day, from, to;
    };

    ListsLogic(TDataForm2& data, Prompts& prompts, ListWindows& windows, Window window);
    View& view() { return m_view; }

    // The users, and the dates: invoice lists today and this month, cash-up
    // lists today for all three.
    void Open(const QDate& today);
    // "Print List" of the daily group.
    void PrintDaily();
    // The monthly group's lists (invoice lists).
    void PrintMonthly(InvoiceListKind kind);
    // The monthly cash-up list.
    void PrintMonthlyCashups();
    // "Inv Export" and "Inv Cashup Excel report": the export query, shown in
    // the grid export window.
    void Export(ExportOrder order);
    // "Print Z Reports": again, the Z reports of the user's cash-ups on the
    // day, on the receipt printer.
    void PrintZReports(DrawerWindows& drawer);
    // "Per User Cashup Report": built, offered through the save dialog.
    void CashupReport(const QDate& today);
    const ExtractBuffer& Report() const { return m_report; }

private:
    bool checkPeriod();

    TDataForm2& m_data;
    Prompts& m_prompts;
    ListWindows& m_windows;
    Window m_window;
    View m_view;
    ExtractBuffer m_report;
};

} // namespace zelko
