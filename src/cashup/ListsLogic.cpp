#include "cashup/ListsLogic.h"

#include "core/DataForm2.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "print/PageWriter.h"

using namespace Qt::StringLiterals;

namespace zelko {

ListsLogic::ListsLogic(TDataForm2& data, Prompts& prompts, ListPrinter& printer, Window window)
    : m_data(data), m_prompts(prompts), m_printer(printer), m_window(window) {}

void ListsLogic::Open(const QDate& today) {
    m_view.users.clear();
    for (const Row& row : Statement(m_data.Connection, u"SELECT UserName FROM user_db ORDER BY UserName"_s).Rows())
        m_view.users.append(row.Text(0));
    m_view.user = m_view.users.contains(m_data.LoggedInUser) ? m_data.LoggedInUser : m_view.users.value(0);
    m_view.day = today;
    if (m_window == Window::Invoices) {
        m_view.from = QDate(today.year(), today.month(), 1);
        m_view.to = QDate(today.year(), today.month(), today.daysInMonth());
    } else {
        m_view.from = m_view.to = today;
    }
}

bool ListsLogic::checkPeriod() {
    if (m_view.from <= m_view.to) return true;
    m_prompts.Message(u"The From Date is after the To Date."_s);
    return false;
}

void ListsLogic::PrintDaily() {
    if (m_window == Window::Invoices) {
        const InvoiceList list =
            ReadInvoiceList(m_data.Connection, InvoiceListKind::DailySales, m_view.user, m_view.day, m_view.day);
        m_printer.PrintPages(list.title, [&list](PageWriter& w) { RenderInvoiceList(w, list); }, false);
    } else {
        const CashupList list = ReadCashupList(m_data.Connection, m_view.user, m_view.day, m_view.day);
        m_printer.PrintPages(list.title, [&list](PageWriter& w) { RenderCashupList(w, list); }, true);
    }
}

void ListsLogic::PrintMonthly(InvoiceListKind kind) {
    if (!checkPeriod()) return;
    const InvoiceList list = ReadInvoiceList(m_data.Connection, kind, m_view.user, m_view.from, m_view.to);
    m_printer.PrintPages(list.title, [&list](PageWriter& w) { RenderInvoiceList(w, list); }, false);
}

void ListsLogic::PrintMonthlyCashups() {
    if (!checkPeriod()) return;
    const CashupList list = ReadCashupList(m_data.Connection, std::nullopt, m_view.from, m_view.to);
    m_printer.PrintPages(list.title, [&list](PageWriter& w) { RenderCashupList(w, list); }, true);
}

void ListsLogic::CashupReport(const QDate& today) {
    if (!checkPeriod()) return;
    m_report.Clear();
    for (const QString& line : ShortsAndOvers(m_data.Connection, m_view.from, m_view.to, today)) m_report.Add(line);
    m_report.SaveWithDialog(m_prompts, u"Cashup User Report"_s);
    m_prompts.Message(u"Finished with Cashup Report!"_s);
}

} // namespace zelko
