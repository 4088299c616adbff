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

class PageWriter;
class Prompts;
class TDataForm2;

// Pages through the printer driver (the output choice, a preview, the printer).
class ListPrinter {
public:
    virtual ~ListPrinter() = default;
    virtual void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render,
                            bool landscape) = 0;
};

class ListsLogic {
public:
    enum class Window { Invoices, Cashups };
    struct View {
        QStringList users; // "Select User:"
        QString user;
        QDate day, from, to;
    };

    ListsLogic(TDataForm2& data, Prompts& prompts, ListPrinter& printer, Window window);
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
    // "Per User Cashup Report": built, offered through the save dialog.
    void CashupReport(const QDate& today);
    const ExtractBuffer& Report() const { return m_report; }

private:
    bool checkPeriod();

    TDataForm2& m_data;
    Prompts& m_prompts;
    ListPrinter& m_printer;
    Window m_window;
    View m_view;
    ExtractBuffer m_report;
};

} // namespace zelko
