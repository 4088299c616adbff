/*
 * Drives the list window: it fills the user list and default dates, checks the chosen period, and
 * hands reading and layout to the list functions before showing a preview through ListWindows. The
 * invoice export runs in two steps. Export opens InvoiceExportQuery for the period and shows the
 * grid window, and ExportGrid then writes whatever rows that query holds to CSV or a workbook.
 * Shorts and overs go into the report buffer and are saved through a dialog. Z reports are
 * reprinted from one user's stored cash-ups of one day.
 */
#include "cashup/ListsLogic.h"

#include "cashup/CashUpLogic.h"
#include "core/Csv.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Workbook.h"
#include "print/BandedList.h"
#include "print/PageWriter.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace zelko {

ListsLogic::ListsLogic(TDataForm2& data, Prompts& prompts, ListWindows& windows, Window window)
    : m_data(data), m_prompts(prompts), m_windows(windows), m_window(window) {}

void ListsLogic::Open(const QDate& today) {
    m_view.users.clear();
    for (const Row& row : Statement(m_data.Connection, u"SELECT UserName FROM user_db ORDER BY UserName"_s).Rows())
        m_view.users.append(row.Text(0));
    // The logged-in user is preselected when listed. Otherwise the first user is chosen, or an
    // empty name when user_db has no rows.
    m_view.user = m_view.users.contains(m_data.LoggedInUser) ? m_data.LoggedInUser : m_view.users.value(0);
    m_view.day = today;
    // The invoice window opens on the whole current month, the cash-up window on today alone.
    if (m_window == Window::Invoices) {
        m_view.from = QDate(today.year(), today.month(), 1);
        m_view.to = QDate(today.year(), today.month(), today.daysInMonth());
    } else {
        m_view.from = m_view.to = today;
    }
}

// Equal dates pass; only a From date after the To date is refused, with a message and no list.
bool ListsLogic::checkPeriod() {
    if (m_view.from <= m_view.to) return true;
    m_prompts.Message(u"The From Date is after the To Date."_s);
    return false;
}

// Daily lists use `day` and the chosen user; the period dates play no part.
void ListsLogic::PrintDaily() {
    if (m_window == Window::Invoices) {
        const InvoiceList list =
            ReadInvoiceList(m_data.Connection, InvoiceListKind::DailySales, m_view.user, m_view.day, m_view.day);
        LinesReport report = InvoiceListReport(list);
        m_windows.Preview(list.title, report);
    } else {
        const CashupList list = ReadCashupList(m_data.Connection, m_view.user, m_view.day, m_view.day);
        LinesReport report = CashupListReport(list);
        m_windows.Preview(list.title, report);
    }
}

void ListsLogic::PrintMonthly(InvoiceListKind kind) {
    if (!checkPeriod()) return;
    const InvoiceList list = ReadInvoiceList(m_data.Connection, kind, m_view.user, m_view.from, m_view.to);
    LinesReport report = InvoiceListReport(list);
    m_windows.Preview(list.title, report);
}

void ListsLogic::PrintMonthlyCashups() {
    if (!checkPeriod()) return;
    const CashupList list = ReadCashupList(m_data.Connection, std::nullopt, m_view.from, m_view.to);
    LinesReport report = CashupListReport(list);
    m_windows.Preview(list.title, report);
}

void OpenInvoiceExport(TDataForm2& data, const QDate& from, const QDate& to, ExportOrder order) {
    Dataset& q = data.InvoiceExportQuery;
    // The query is closed first so that the new SQL and parameters take effect when it opens
    // again.
    q.Close();
    // The order is one of two fixed lists of columns, so the rows are sorted
    // by them (a bound value would sort by a constant).
    q.SetSql(u"SELECT InvNo, CUSet, InvDate, InvClose, InvTotal, InvoiceType, InvBy, ShiftSet FROM invoice_db\n"
             "where InvDate >= :BeginDate and InvDate <= :EndDate\n"
             "and InvClose = :InvClose\n"
             "order by "_s +
             (order == ExportOrder::InvNo ? u"InvNo"_s : u"CUSet, InvoiceType"_s));
    q.SetParam(u"BeginDate"_s, DateToInt(from));
    q.SetParam(u"EndDate"_s, DateToInt(to));
    q.SetParam(u"InvClose"_s, u"Close"_s);
    q.Open();
}

namespace {
const QStringList kExportFields{u"InvNo"_s,    u"CUSet"_s,       u"InvDate"_s, u"InvClose"_s,
                                u"InvTotal"_s, u"InvoiceType"_s, u"InvBy"_s,   u"ShiftSet"_s};

// Returns false after showing the error when the file cannot be opened or committed.
bool exportCsv(const Dataset& q, const QString& path, Prompts& prompts, ProgressRun& run) {
    // Written whole or not at all: a failure leaves no half file behind.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // A heading of the field names comes first, then one line per row; each line ends with CR
        // LF and is written as UTF-8.
        file.write((CsvLine(kExportFields) + u"\r\n"_s).toUtf8());
        for (int row = 0; row < q.RecordCount(); ++row) {
            QStringList values;
            for (const QString& f : kExportFields) {
                const QVariant v = q.ValueAt(row, f);
                // NULL becomes an empty field. The integer InvDate is turned back into date text,
                // and InvTotal gets two decimals.
                values.append(v.isNull()           ? QString()
                              : f == u"InvDate"    ? IntToDateText(v.toInt())
                              : f == u"InvTotal"   ? QString::number(v.toDouble(), 'f', 2)
                                                   : v.toString());
            }
            file.write((CsvLine(values) + u"\r\n"_s).toUtf8());
            // Progress moves every 500 rows, not on each one.
            if ((row + 1) % 500 == 0) run.StepTo(row + 1);
        }
        if (file.commit()) return true;
    }
    prompts.Message(u"Cannot write "_s + path + u": "_s + file.errorString());
    return false;
}

// Row 0 holds the field names, so each record lands one row below its index. NULL values leave
// their cell empty. Dates, totals and the two number fields go in as typed cells, not text.
bool exportWorkbook(const Dataset& q, const QString& path, Prompts& prompts, ProgressRun& run) {
    Workbook book(path);
    for (int c = 0; c < kExportFields.size(); ++c) book.Text(0, c, kExportFields[c], true);
    for (int row = 0; row < q.RecordCount(); ++row) {
        for (int c = 0; c < kExportFields.size(); ++c) {
            const QString& f = kExportFields[c];
            const QVariant v = q.ValueAt(row, f);
            if (v.isNull()) continue;
            if (f == u"InvDate")
                book.Date(row + 1, c, IntToDate(v.toInt()));
            else if (f == u"InvTotal")
                book.Money(row + 1, c, v.toDouble());
            else if (f == u"InvNo" || f == u"CUSet")
                book.Number(row + 1, c, v.toDouble());
            else
                book.Text(row + 1, c, v.toString());
        }
        if ((row + 1) % 500 == 0) run.StepTo(row + 1);
    }
    // Close reports a failure as a non-empty message; an empty one means the workbook was written.
    const QString error = book.Close();
    if (error.isEmpty()) return true;
    prompts.Message(u"Cannot write "_s + path + u": "_s + error);
    return false;
}
} // namespace

// Writes the rows InvoiceExportQuery already holds, so OpenInvoiceExport must have opened it
// first. A cancelled dialog returns false without writing anything. A path ending in .xlsx, in any
// case, gives a workbook; any other name gets CSV.
bool ExportGrid(TDataForm2& data, Prompts& prompts, Progress& progress) {
    FileDialogOptions options;
    options.title = u"Export Grid"_s;
    options.filter = u"CSV Files|*.csv|Excel Workbook|*.xlsx"_s;
    options.defaultSuffix = u"csv"_s;
    options.confirmOverwrite = true;
    const QString path = prompts.SaveFileName(options);
    if (path.isEmpty()) return false;
    const Dataset& q = data.InvoiceExportQuery;
    ProgressRun run(progress, u"Exporting to CSV/Text..."_s, q.RecordCount());
    const bool done = path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? exportWorkbook(q, path, prompts, run)
                                                                      : exportCsv(q, path, prompts, run);
    // The bar is filled to the end only after a successful write.
    if (done) run.StepTo(q.RecordCount());
    return done;
}

void ListsLogic::Export(ExportOrder order) {
    if (!checkPeriod()) return;
    OpenInvoiceExport(m_data, m_view.from, m_view.to, order);
    m_windows.ShowGridExport();
}

void ListsLogic::CashupReport(const QDate& today) {
    if (!checkPeriod()) return;
    m_report.Clear();
    // Earlier report content is cleared, so only this period's lines are saved.
    for (const QString& line : ShortsAndOvers(m_data.Connection, m_view.from, m_view.to, today)) m_report.Add(line);
    m_report.SaveWithDialog(m_prompts, u"Cashup User Report"_s);
    m_prompts.Message(u"Finished with Cashup Report!"_s);
}

void ListsLogic::PrintZReports(DrawerWindows& drawer) {
    // The rights check comes before any query, so a refused user reads nothing.
    if (Refused(m_prompts, Command::ShiftReports, m_data.Rights())) return;
    std::vector<qlonglong> cashUps;
    for (const Row& r :
         Statement(m_data.Connection, u"select Nr from cashup_db where `User` = ? and `Date` = ? "
                                      "order by Nr"_s)
             .Bind(m_view.user)
             .Bind(DateToInt(m_view.day))
             .Rows())
        cashUps.push_back(r.Long(0));
    // When that user has no cash-up that day, a message names the user and date and nothing
    // prints.
    if (cashUps.empty()) {
        m_prompts.Message(u"No cash up of "_s + m_view.user + u" on "_s +
                          IntToDateText(DateToInt(m_view.day)) + u'.');
        return;
    }
    // Each stored Z report prints in Nr order, one after another.
    for (const qlonglong nr : cashUps)
        PrintStoredZReport(m_data, m_prompts, drawer, nr);
}

} // namespace zelko
