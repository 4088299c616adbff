/*
 * Backs the head-office window that builds stock transfers for one branch. It keeps the branch's
 * transfer list, head office's own stock list and the current transfer's lines open on the shared
 * data form, and turns the window's actions into SQL on its connection. Open must run first,
 * because it sets the stock order, opens the lists and creates the search helper that the find
 * methods use. Adding lines, removing all lines and deleting a transfer each run in a transaction
 * that first locks the transfer row and re-reads Closed; closing is handed to CloseTransfer.
 */
#include "hq/TransferLogic.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/Transfers.h"
#include "print/PageWriter.h"
#include "stock/StockSearchLogic.h"
#include "stock/StockView.h"

#include <QDate>
#include <QDir>

using namespace Qt::StringLiterals;

namespace zelko {

// Draws the sheet top to bottom: bold heading-file lines, the title and the branch/date line, then
// four tab stops starting at 0.3 inch (widths 1, 1, 2 and 1.5, so stops at 0.3, 1.3, 2.3 and 4.3),
// which the three titles and each line's four texts fill in order.
void PrintTransmittal(const TransmittalSheet& sheet, PageWriter& w) {
    w.SetMargins(0.25, 0.25);
    w.SetFont(u"Arial"_s, 9);
    w.SetBold(true);
    for (const QString& line : sheet.heading) {
        w.PrintLeft(line, 0.25);
        w.NewLine();
    }
    w.NewLine();
    w.NewLine();
    w.Print(u"Branch Stock Transmittal sheet"_s);
    w.NewLine();
    w.NewLine();
    w.NewLine();
    w.Print(u"For Branch "_s + sheet.branch + u" on Date "_s + QString::number(sheet.date));
    w.SetBold(false);
    w.NewLine();
    w.NewLine();
    w.NewLine();
    w.ClearTabs();
    double x = 0.3;
    for (const double width : {1.0, 1.0, 2.0, 1.5}) {
        w.SetTab(x, width, PageAlign::Left, false);
        x += width;
    }
    auto titles = [&w] {
        for (const char16_t* title : {u"Stock No", u"LM Stock No", u"Description"})
            w.PrintTab(QString::fromUtf16(title));
        w.NewLine();
    };
    titles();
    // 45 rows a page; the heading file's lines take their share of the first.
    int rows = int(sheet.heading.size());
    for (const TransmittalSheet::Line& l : sheet.lines) {
        if (++rows > 45) {
            w.NewPage();
            titles();
            rows = 0;
        }
        for (const QString& text : {l.stockNo, l.code, l.description, l.qty})
            w.PrintTab(text);
        w.NewLine();
    }
    w.NewLine();
    w.NewLine();
    w.PrintLeft(u"Signed HQ ________________ "_s, 0.25);
    w.NewLine();
    w.NewLine();
    w.NewLine();
    w.Print(u"Received Branch ________________ "_s);
}

TransferLogic::TransferLogic(TDataForm2& data, Prompts& prompts, TransferWindows& windows,
                             int branch, const QString& name)
    : m_data(data), m_prompts(prompts), m_windows(windows), m_branch(branch), m_name(name) {
    m_view.caption = u"Stock Transfer of "_s + name;
}

TransferLogic::~TransferLogic() = default;

qlonglong TransferLogic::current() const {
    const Dataset& t = m_data.StockTrnsferTable;
    // Zero stands for no transfer selected (list closed or empty), and every caller returns early
    // on it.
    return t.Active() && !t.IsEmpty() ? t.Value(u"Nr"_s).toLongLong() : 0;
}

void TransferLogic::openStock() {
    Dataset& stock = m_data.StockTable;
    // The stock list is only browsed here, so it opens read-only; CloseWindow turns that off
    // again.
    stock.SetReadOnly(true);
    OpenOwnStock(stock, m_order);
}

void TransferLogic::Open() {
    m_order = u"Description"_s;
    openStock();
    // The search helper exists only from here on; GridCharJump and the find methods dereference
    // it, so they need Open to have run first.
    m_search = std::make_unique<StockSearchLogic>(m_data);
    OpenTransferList();
}

void TransferLogic::CloseWindow() {
    // A quantity still being edited is posted before the tables close, so the edit is kept rather
    // than dropped.
    if (m_data.StocktrnsferItemTable.Editing()) m_data.StocktrnsferItemTable.Post();
    m_data.StocktrnsferItemTable.Close();
    m_data.StockTrnsferTable.Close();
    m_data.StockTable.Close();
    m_data.StockTable.SetReadOnly(false);
}

void TransferLogic::OpenTransferList() {
    Dataset& t = m_data.StockTrnsferTable;
    // The selected transfer's number survives the reopen and is located again, so a filter change
    // stays on the same transfer when it is still listed.
    const qlonglong at = current();
    t.Close();
    // Newest date first, with transfers of the same day ordered by number descending; with the
    // tick set, transfers already stamped Sync drop out.
    t.SetSql(u"select * from stocktrnsfer_db where Branch_no = :branch"_s +
             (m_view.onlyNotSynced ? u" and Sync is null"_s : QString()) +
             u" order by `Date` desc, Nr desc"_s);
    t.SetParam(u"branch"_s, m_branch);
    t.Open();
    if (at) t.Locate(u"Nr"_s, at);
    m_data.StocktrnsferItemTable.Open();
}

void TransferLogic::SetOnlyNotSynced(bool ticked) {
    m_view.onlyNotSynced = ticked;
    OpenTransferList();
}

void TransferLogic::TitleClick(int column) {
    static const char16_t* names[] = {u"LMStockNo", u"Description", u"Barcode"};
    // Any column outside 0 to 2 is ignored, which keeps the array index in range.
    if (column < 0 || column > 2) return;
    const QString name = QString::fromUtf16(names[column]);
    // A second click on the same column gives "X DESC"; a third click finds that unequal to "X"
    // and returns to ascending, e.g. Description, Description DESC, Description. m_order only ever
    // holds these names, which matters because AddAll pastes it into SQL text.
    m_order = m_order == name ? name + u" DESC"_s : name;
    openStock();
}

void TransferLogic::GridCharJump(QChar ch) {
    m_search->GridCharJump(ch);
}

bool TransferLogic::FirstDescription(const QString& text) {
    return m_search->First(StockSearchLogic::Kind::Description, text);
}
bool TransferLogic::NextDescription(const QString& text) {
    return m_search->Next(StockSearchLogic::Kind::Description, text);
}
bool TransferLogic::FirstBarcode(const QString& text) {
    return m_search->First(StockSearchLogic::Kind::Barcode, text);
}
bool TransferLogic::NextBarcode(const QString& text) {
    return m_search->Next(StockSearchLogic::Kind::Barcode, text);
}

void TransferLogic::Create() {
    if (!m_prompts.YesNo(u"Are you sure you want to create a new Transfer for Branch "_s + m_name +
                         u'!'))
        return;
    Statement insert(m_data.Connection,
                     u"insert into stocktrnsfer_db (Branch_no, `Date`) values (?, ?)"_s);
    insert.Bind(m_branch).Bind(DateToInt(QDate::currentDate())).Execute();
    OpenTransferList();
    // The list is reread first because the new row exists only in the database; Locate then
    // selects it by the id the insert returned.
    m_data.StockTrnsferTable.Locate(u"Nr"_s, insert.LastInsertId());
}

// Any stored Closed text other than "False" counts as closed.
bool TransferLogic::closedNow() {
    // As stored, under lock (in the caller's transaction): a transfer closed
    // at another workstation takes no more lines.
    return Statement(m_data.Connection,
                     u"select Closed from stocktrnsfer_db where Nr = ? for update"_s)
               .Bind(current())
               .Value<QString>() != u"False";
}

void TransferLogic::AddLine() {
    const Dataset& stock = m_data.StockTable;
    if (!current() || !stock.Active() || stock.IsEmpty()) return;
    qlonglong line = 0;
    {
        Transaction work(m_data.Connection);
        if (closedNow()) {
            work.Rollback(); // the lock goes before the message shows
            m_prompts.Message(u"Transfer already closed!"_s);
            return;
        }
        // The line is built from the stock row in the database, not from the grid: BeforeQty takes
        // the item's quantity at this moment, Qty starts at 1, and the description is cut to 30
        // characters.
        Statement insert(m_data.Connection,
                         u"insert into stocktrnsferitem_db (LinkID, StockNo, BeforeQty, Qty, "
                         "Description, LMStockNo) select ?, Nr, Qty, 1, left(Description, 30), "
                         "LMStockNo from stock_db where Nr = ?"_s);
        insert.Bind(current()).Bind(stock.Value(u"Nr"_s)).Execute();
        // The id is read straight after the insert, so the grid can be moved onto the new line
        // once it is committed.
        line = insert.LastInsertId().toLongLong();
        work.Commit();
    }
    m_data.StocktrnsferItemTable.Refresh();
    m_data.StocktrnsferItemTable.Locate(u"Nr"_s, line);
}

void TransferLogic::AddAll() {
    if (!current()) return;
    {
        Transaction work(m_data.Connection);
        if (closedNow()) {
            work.Rollback(); // the lock goes before the message shows
            m_prompts.Message(u"Transfer already closed!"_s);
            return;
        }
        // Adds every head-office item (BranchNo null) with Qty 0, so quantities are typed in
        // afterwards. Items are added in the stock list's current order with Nr as tie-break, so
        // the lines' numbers follow what the user sees.
        Statement(m_data.Connection,
                  u"insert into stocktrnsferitem_db (LinkID, StockNo, BeforeQty, Qty, Description, "
                  "LMStockNo) select ?, Nr, Qty, 0, left(Description, 30), LMStockNo from stock_db "
                  "where BranchNo is null order by "_s +
                      m_order + u", Nr"_s)
            .Bind(current())
            .Execute();
        work.Commit();
    }
    m_data.StocktrnsferItemTable.Refresh();
    m_data.StocktrnsferItemTable.First();
    m_data.StockTable.First();
}

void TransferLogic::RemoveLine() {
    Dataset& lines = m_data.StocktrnsferItemTable;
    if (!lines.Active() || lines.IsEmpty()) return;
    if (!m_prompts.YesNo(u"Are you sure you want to remove Stock Item "_s +
                         lines.Text(u"Description"_s) + u'!'))
        return;
    // Deletes through the grid's dataset, so only the selected line goes.
    lines.Delete();
}

void TransferLogic::RemoveAll() {
    if (!current()) return;
    // The question comes before the transaction, so no lock is held while it waits for an answer.
    if (!m_prompts.YesNo(u"Are you sure you want to remove All Stock transfer Items?"_s)) return;
    {
        Transaction work(m_data.Connection);
        if (closedNow()) {
            work.Rollback(); // the lock goes before the message shows
            m_prompts.Message(u"Transfer already closed!"_s);
            return;
        }
        Statement(m_data.Connection, u"Delete FROM stocktrnsferitem_db WHERE LinkId = ?"_s)
            .Bind(current())
            .Execute(true);
        work.Commit();
    }
    m_data.StocktrnsferItemTable.Refresh();
    m_data.StockTable.First();
}

void TransferLogic::DeleteOpen() {
    const qlonglong nr = current();
    if (!nr) return;
    // A first check without a lock tells a user with rights below 5 before asking the question;
    // the answer can go stale while the question is open, so the check is repeated under lock
    // below.
    auto refused = [this, nr] {
        return Statement(m_data.Connection, u"select Closed from stocktrnsfer_db where Nr = ?"_s)
                       .Bind(nr)
                       .Value<QString>() != u"False" &&
               m_data.CurrentRights() < 5;
    };
    if (refused()) {
        m_prompts.Message(u"Transfer already closed call Manager!"_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to remove Transfer for "_s + m_name + u'!'))
        return;
    // A pending line edit is dropped rather than posted, since its line is about to be deleted.
    if (m_data.StocktrnsferItemTable.Editing()) m_data.StocktrnsferItemTable.Cancel();
    {
        Transaction work(m_data.Connection);
        // Closed at another workstation while the question was open: what
        // it booked stays, and only a manager removes it.
        if (closedNow() && m_data.CurrentRights() < 5) {
            work.Rollback();
            m_prompts.Message(u"Transfer already closed call Manager!"_s);
            return;
        }
        // Lines are deleted before the transfer itself, and both in one commit.
        Statement(m_data.Connection, u"Delete FROM stocktrnsferitem_db WHERE LinkId = ?"_s)
            .Bind(nr)
            .Execute(true);
        Statement(m_data.Connection, u"delete from stocktrnsfer_db where Nr = ?"_s)
            .Bind(nr)
            .Execute(true);
        work.Commit();
    }
    OpenTransferList();
}

void TransferLogic::Save() {
    if (m_data.StockTrnsferTable.Editing()) m_data.StockTrnsferTable.Post();
}

void TransferLogic::Close() {
    const qlonglong nr = current();
    if (!nr) return;
    // A quantity still being typed is posted first, because CloseTransfer reads the lines from the
    // database, not from the grid.
    if (m_data.StocktrnsferItemTable.Editing()) m_data.StocktrnsferItemTable.Post();
    CloseTransfer(m_data, m_prompts, nr);
    // Only the current record is reread, which shows its new Closed value without moving the list.
    m_data.StockTrnsferTable.RefreshRecord();
    openStock();
}

void TransferLogic::UndoLine() {
    m_data.StocktrnsferItemTable.Cancel();
}

void TransferLogic::LinesLeft() {
    Dataset& lines = m_data.StocktrnsferItemTable;
    if (lines.Editing()) lines.Post();
}

void TransferLogic::PrintTransmittalSheet() {
    const qlonglong nr = current();
    if (!nr) return;
    TransmittalSheet sheet;
    // The heading comes from client.txt in the program directory, one sheet line per file line.
    sheet.heading = TextFileLines(QDir(m_data.ProgramDir).filePath(u"client.txt"_s));
    sheet.branch = m_name;
    sheet.date = m_data.StockTrnsferTable.Integer(u"Date"_s);
    // The left join keeps lines whose stock item is gone, and their code prints empty. Quantities
    // print with two decimals, so 3 becomes 3.00.
    for (const Row& r : Statement(m_data.Connection,
                                  u"select i.StockNo, s.LMStockNo, i.Description, i.Qty from "
                                  "stocktrnsferitem_db i left join stock_db s on s.Nr = i.StockNo "
                                  "where i.LinkID = ? order by i.Nr"_s)
                            .Bind(nr)
                            .Rows())
        sheet.lines.push_back(
            {r.Text(0), r.Text(1), r.Text(2), QString::number(r.Number(3), 'f', 2)});
    // The lambda holds its own copy of the sheet, so rendering can happen after this method has
    // returned.
    m_windows.PrintPages(u"Branch Transfer Report"_s,
                         [sheet](PageWriter& w) { PrintTransmittal(sheet, w); });
}

void TransferLogic::PrintBarcodes() {
    // Rights below 3 are refused.
    if (m_data.CurrentRights() < 3) {
        m_prompts.Message(u"You don't have permission to go in here!"_s);
        return;
    }
    m_windows.OpenBarcodeLabels();
}

} // namespace zelko
