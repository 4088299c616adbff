/*
 * Maintenance runs from the lists menu: Run sends each command to its routine, and any command not
 * named there goes to the table of marker resets. Most runs ask a yes/no question first and return
 * an empty string when declined; otherwise they return the text reported to the user. The two runs
 * that compare with or set head office's data open their own connection to it and work through the
 * branch's rows 500 at a time, binding one placeholder per value built by places. The purchase fix
 * also writes the books and keeps the local side and the books in step.
 */
#include "hq/RepairRuns.h"

#include "accounting/Books.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/ExtractBuffer.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/HqLink.h"
#include "hq/SendToHq.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Shown when the head-office connection fails, and put in front of any database error of the
// compare and stock runs.
const QString kFaultList = u"Fault list didn't connect try again!"_s;
// Rows per round in compareToHq and fixStockAtHq, so each IN list holds at most 500 values.
constexpr int kChunk = 500;

// What a document of this state is at head office: a sale is a sale, a
// requisition a requisition head office may have taken on (RecqR), a
// received note the open or closed purchase invoice it became.
QString groupOf(const QString& state) {
    // Matching compares only this letter. A local 'Close' sale and head office's 'Open' copy of
    // the same number count as one document, while a 'PurcC' invoice with that number is kept
    // apart.
    if (state == u"Open" || state == u"Close" || state == u"LaybO" || state == u"LaybC" ||
        state == u"LaybX")
        return u"S"_s;
    if (state == u"RecqC" || state == u"RecqR") return u"R"_s;
    if (state == u"GRNC" || state == u"PurcO" || state == u"PurcC") return u"G"_s;
    return u"-"_s; // head office's orders: no branch document's copy
}

// Example: 3 gives "?, ?, ?" and 0 gives an empty string, so both callers call it only after
// checking that their chunk is not empty.
QString places(qsizetype n) {
    QStringList p;
    for (qsizetype i = 0; i < n; ++i)
        p.append(u"?"_s);
    return p.join(u", "_s);
}

} // namespace

RepairRuns::RepairRuns(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress) {}

// Commands without a case fall to resetMarkers, which returns an empty string without asking for a
// command it has no entry for.
QString RepairRuns::Run(Command command) {
    switch (command) {
    case Command::ListsRemoveOpenInvoices:
        return removeOpen(u"Open"_s,
                          u"Are you sure you want to DELETE all open Invoices! (NOT REVERSABLE)"_s);
    case Command::ListsRemoveOpenPurchaseInvoices:
        return removeOpen(
            u"PurcO"_s,
            u"Are you sure you want to DELETE all Open Purchase orders! (NOT REVERSABLE)"_s);
    case Command::ListsCompareInvoicesToHQ:
        return compareToHq();
    case Command::ListsFixStockAtHQ:
        return fixStockAtHq();
    case Command::ListsSpecialLayBuyFix:
        return layBuyFix();
    case Command::ListsSpecialPurchFix:
        return purchaseFix();
    default:
        return resetMarkers(command);
    }
}

// The list of numbers is read once without locks. Each document is then checked again under a row
// lock in its own transaction, so an error part-way keeps the deletions already committed.
QString RepairRuns::removeOpen(const QString& state, const QString& question) {
    if (!m_prompts.YesNo(question)) return {};
    DbConnection& c = m_data.Connection;
    const std::vector<Row> documents =
        Statement(c, u"select Nr from invoice_db where InvClose = ? order by Nr"_s)
            .Bind(state)
            .Rows();
    ProgressRun progress(m_progress, u"Processing!!"_s, int(documents.size()));
    int removed = 0;
    for (const Row& d : documents) {
        // Each document with its lines, as stored now: one closed at a till
        // meanwhile stays.
        Transaction work(c);
        // A document whose state changed since the list was read, such as one closed at a till
        // meanwhile, is left in place and not counted. Each document still takes a progress step
        // either way.
        if (Statement(c, u"select InvClose from invoice_db where Nr = ? for update"_s)
                .Bind(d.Value(0))
                .Value<QString>() == state) {
            Statement(c, u"Delete from invoiceitem_db where LinkId = ?"_s)
                .Bind(d.Value(0))
                .Execute(true);
            Statement(c, u"Delete from invoice_db where Nr = ?"_s).Bind(d.Value(0)).Execute(true);
            ++removed;
        }
        work.Commit();
        progress.Step();
    }
    return QString::number(removed) + u" documents removed."_s;
}

// Each entry pairs a command with its question and the statements it runs. The matching entry's
// statements run in their listed order inside one transaction, and the reply names the command's
// caption from RuleFor.
QString RepairRuns::resetMarkers(Command command) {
    struct Reset {
        Command command;
        const char16_t* question;
        std::vector<const char16_t*> statements;
    };
    // The purchase lines' stock numbers: of the purchase invoices concerned only.
    constexpr const char16_t* kStockNos = u"update invoiceitem_db i join invoice_db d on d.Nr = "
                                          u"i.LinkId set i.StockNo = 0 where d.InvClose = 'PurcC'";
    // Order inside an entry matters. Opening all purchase invoices clears their lines' StockNo
    // while they are still 'PurcC', since afterwards no document would match kStockNos; it then
    // clears ShiftSet on every 'PurcO' document, including ones already open. The transfer entry
    // subtracts its quantities while the transfers still read Closed = 'True', before opening
    // them. Example: a branch with closed transfers of 5 and 7 of one code, whose first row of
    // that code holds 20, ends at 8.
    static const Reset resets[] = {
        {Command::ListsMarkPOSNotSent,
         u"Are you sure you want to mark all Invoices as not send to Ledgermate! (NOT REVERSABLE)",
         {u"Update invoice_db set ShiftSet = '' where Invclose = 'Close'"}},
        {Command::ListsMarkPurchasesNotSent,
         u"Are you sure you want to mark all Purchase invoices as not send to Ledgermate! (NOT "
         u"REVERSABLE)",
         {u"Update invoice_db set ShiftSet = '' where Invclose = 'PurcC'", kStockNos}},
        {Command::ListsMarkLayBuyNotSent,
         u"Are you sure you want to mark all Lay Buy Transactions as not send to Ledgermate! (NOT "
         u"REVERSABLE)",
         {u"Update invoice_db set ShiftSet = '' where Invclose = 'LaybC'",
          u"Update trans_db set ShiftSet = null"}},
        // A transfer opened again gives back what its close booked into the
        // branch's rows (an item without a code has its own row, known by
        // head office's number of it), so closing it again books it once;
        // the branch, which remembers the lines it took, takes none twice.
        {Command::ListsMarkTransfersNotTransfered,
         u"Mark all Branch stock transfers as not transfered! (NOT REVERSABLE)",
         {u"UPDATE stock_db s JOIN (SELECT t.Branch_no AS b, i.LMStockNo AS code, SUM(i.Qty) AS q "
          u"FROM stocktrnsfer_db t JOIN stocktrnsferitem_db i ON i.LinkID = t.Nr WHERE t.Closed = "
          u"'True' AND IFNULL(i.LMStockNo, '') <> '' GROUP BY t.Branch_no, i.LMStockNo) g JOIN "
          u"(SELECT BranchNo, LMStockNo, MIN(Nr) AS first FROM stock_db WHERE BranchNo IS NOT NULL "
          u"AND IFNULL(LMStockNo, '') <> '' GROUP BY BranchNo, LMStockNo) f ON f.BranchNo = g.b "
          u"AND f.LMStockNo = g.code ON s.Nr = f.first SET s.Qty = IFNULL(s.Qty, 0) - g.q",
          u"UPDATE stock_db s JOIN (SELECT t.Branch_no AS b, i.StockNo AS item, SUM(i.Qty) AS q "
          u"FROM stocktrnsfer_db t JOIN stocktrnsferitem_db i ON i.LinkID = t.Nr WHERE t.Closed = "
          u"'True' AND IFNULL(i.LMStockNo, '') = '' GROUP BY t.Branch_no, i.StockNo) g JOIN "
          u"(SELECT BranchNo, BranchMainStockNo, MIN(Nr) AS first FROM stock_db WHERE BranchNo IS "
          u"NOT NULL AND IFNULL(LMStockNo, '') = '' GROUP BY BranchNo, BranchMainStockNo) f ON "
          u"f.BranchNo = g.b AND f.BranchMainStockNo = g.item ON s.Nr = f.first SET s.Qty = "
          u"IFNULL(s.Qty, 0) - g.q",
          u"Update stocktrnsfer_db set Sync = null", u"Update stocktrnsfer_db set Closed = 'False'",
          u"Update stocktrnsferitem_db set Transfered = null"}},
        {Command::ListsOpenAllPurchaseInvoices,
         u"Are you sure you want to open all Purchase invoices! (NOT REVERSABLE)",
         {kStockNos, u"Update invoice_db set Invclose = 'PurcO' where Invclose = 'PurcC'",
          u"Update invoice_db set ShiftSet = '' where Invclose = 'PurcO'"}},
    };
    for (const Reset& r : resets) {
        if (r.command != command) continue;
        if (!m_prompts.YesNo(QString::fromUtf16(r.question))) return {};
        Transaction work(m_data.Connection);
        for (const char16_t* sql : r.statements)
            Statement(m_data.Connection, QString::fromUtf16(sql)).Execute(true);
        work.Commit();
        return u"Done: "_s + QString::fromUtf16(RuleFor(command).caption) + u'.';
    }
    return {};
}

// Writes one CSV line per fault under a header line and offers the file for saving. The count
// returned leaves the header out.
QString RepairRuns::compareToHq() {
    const SettingsFile& s = *m_data.Settings;
    if (BranchSetting(s) == u"0") {
        m_prompts.Message(u"Add Branch Detail in setup!"_s);
        return {};
    }
    const int branch = BranchSetting(s).toInt();
    ExtractBuffer log;
    log.Add(u"\"Inv No\",\"Description\""_s);
    try {
        TDataForm hq;
        if (!OpenHqConnection(hq, m_data, m_prompts, kFaultList)) return {};
        // This branch's sent documents, 500 at a time, against head office's
        // copies of the same numbers for this branch, in one statement each.
        qlonglong last = 0;
        for (;;) {
            // Paging is by Nr above the last one seen, so an empty round ends the loop. SyncHQ
            // null or 0 counts as not sent, and each document comes with its line count.
            const std::vector<Row> local =
                Statement(
                    m_data.Connection,
                    u"select d.Nr, d.InvNo, d.InvClose, (select count(*) from invoiceitem_db i "
                    "where i.LinkId = d.Nr) from invoice_db d where d.Nr > ? and d.SyncHQ is "
                    "not null and d.SyncHQ <> 0 order by d.Nr limit "_s +
                        QString::number(kChunk))
                    .Bind(last)
                    .Rows();
            if (local.empty()) break;
            last = local.back().Long(0);
            Statement select(
                hq.Connection,
                u"select d.InvNo, d.InvClose, (select count(*) from invoiceitem_db i where "
                "i.LinkId = d.Nr) from invoice_db d where d.BranchNo = ? and d.InvNo in ("_s +
                    places(qsizetype(local.size())) + u')');
            // The branch number binds first, then the InvNos in chunk order, matching the order of
            // the placeholders.
            select.Bind(branch);
            for (const Row& d : local)
                select.Bind(d.Value(1));
            // Head office's copies by number and numbering (sales apart from
            // purchase documents): how many, and their lines.
            QHash<QString, std::vector<qlonglong>> copies;
            for (const Row& h : select.Rows())
                copies[h.Text(0) + groupOf(h.Text(1))].push_back(h.Long(2));
            for (const Row& d : local) {
                // Example: local 'Close' number 105 looks up "105S". No copy gives 'not at HQ' and
                // two copies give 'Multiple'. A single copy with 4 lines against 5 locally gives
                // the count fault.
                const std::vector<qlonglong> found = copies.value(d.Text(1) + groupOf(d.Text(2)));
                if (found.empty())
                    log.Add(d.Text(1) + u",\"Invoice not at HQ marked as send!\""_s);
                else if (found.size() > 1)
                    log.Add(d.Text(1) + u",\"Multiple Invoices found at HQ!\""_s);
                else if (found.front() != d.Long(3))
                    log.Add(d.Text(1) + u",\"Items Count doesn't match on Invoice HQ!\""_s);
            }
        }
    } catch (const DatabaseError& e) {
        // The rethrown error keeps its code, and no file is offered because saving comes after the
        // loop.
        throw DatabaseError(kFaultList + u"\n\n"_s + e.message(), e.code());
    }
    log.SaveWithDialog(m_prompts, u"FaultsHQInv.csv"_s);
    return QString::number(log.Lines().size() - 1) + u" faults found."_s;
}

// Sets this branch's quantity of each code, at head office and in the branch's own copies, to
// transferred plus received less sold. A code with no movement is set to 0. Quantities are set
// rather than added, so a second run gives the same values.
QString RepairRuns::fixStockAtHq() {
    const SettingsFile& s = *m_data.Settings;
    if (BranchSetting(s) == u"0") {
        m_prompts.Message(u"Add Branch Detail in setup!"_s);
        return {};
    }
    const int branch = BranchSetting(s).toInt();
    const int today = DateToInt(QDate::currentDate());
    DbConnection& local = m_data.Connection;
    int codes = 0;
    try {
        TDataForm hq;
        if (!OpenHqConnection(hq, m_data, m_prompts, kFaultList)) return {};
        QString last;
        for (;;) {
            QStringList chunk;
            // Distinct codes are paged by value, taking up to 500 above the last code of the
            // previous round.
            for (const Row& r :
                 Statement(local,
                           u"select distinct LMStockNo from stock_db where LMStockNo > ? order by "
                           "LMStockNo limit "_s +
                               QString::number(kChunk))
                     .Bind(last)
                     .Rows())
                chunk.append(r.Text(0));
            if (chunk.isEmpty()) break;
            last = chunk.last();
            const QString in = places(chunk.size());
            // The branch's own rows of the codes, for rows head office lacks.
            QHash<QString, Row> own;
            Statement ownRows(local,
                              u"select LMStockNo, "_s + BranchStockColumns() +
                                  u" from stock_db where BranchNo is null and LMStockNo in ("_s +
                                  in + u") order by Nr"_s);
            for (const QString& code : chunk)
                ownRows.Bind(code);
            // Rows are read in Nr order, so only the lowest-Nr own row per CodeKey is kept.
            for (const Row& r : ownRows.Rows())
                if (!own.contains(CodeKey(r.Text(0)))) own.insert(CodeKey(r.Text(0)), r);
            // Sold at the branch (closed sales and lay-buys), less what it
            // received on closed goods-received notes.
            QHash<QString, double> quantity;
            // A GRNC line adds its Price2 negated and other lines add their Qty. That sum is
            // subtracted, so received goods add and sales take away. Example: 6 sold and 4
            // received gives -2.
            Statement sold(local,
                           u"select i.LMStockNo, sum(case when d.InvClose = 'GRNC' then "
                           u"-ifnull(i.Price2, 0) else "
                           "ifnull(i.Qty, 0) end) from invoiceitem_db i join invoice_db d on d.Nr "
                           "= i.LinkId where "
                           "d.InvClose in ('Close', 'LaybC', 'GRNC') and i.LMStockNo in ("_s +
                               in + u") group by i.LMStockNo"_s);
            for (const QString& code : chunk)
                sold.Bind(code);
            for (const Row& r : sold.Rows())
                quantity[CodeKey(r.Text(0))] -= r.Number(1);
            // Transferred to it and collected.
            Statement transferred(
                hq.Connection, u"select i.LMStockNo, sum(i.Qty) from stocktrnsfer_db t join "
                               "stocktrnsferitem_db i on i.LinkID = t.Nr where t.Branch_no = ? and "
                               "t.Sync is not null and i.LMStockNo in ("_s +
                                   in + u") group by i.LMStockNo"_s);
            transferred.Bind(branch);
            for (const QString& code : chunk)
                transferred.Bind(code);
            // Transfers count only once Sync is set at head office. Example: 10 transferred turns
            // the -2 above into 8.
            for (const Row& r : transferred.Rows())
                quantity[CodeKey(r.Text(0))] += r.Number(1);
            // One branch row a code at head office, then every quantity set.
            QString cases;
            QVariantList values;
            // Values follow the statement's placeholder order: a code and its quantity for each
            // WHEN, then the branch, then the codes of the IN list.
            for (const QString& code : chunk) {
                cases += u" WHEN ? THEN ?"_s;
                values << code << quantity.value(CodeKey(code));
            }
            values << branch;
            for (const QString& code : chunk)
                values << code;
            const QString update = u"UPDATE stock_db SET Qty = CASE LMStockNo"_s + cases +
                                   u" END WHERE BranchNo = ? AND LMStockNo IN ("_s + in + u')';
            // The block is built inside the lambda, so any repeat of it starts from an empty
            // block. Each code's branch row is found or made first, passing the branch's own row
            // when it has one. The update then runs in the same head-office transaction.
            RetryingLocks(hq.Connection, [&] {
                Transaction work(hq.Connection);
                HqBlock block;
                for (const QString& code : chunk) {
                    const auto it = own.constFind(CodeKey(code));
                    FindHqBranchStockRow(
                        block, code, branch,
                        it == own.constEnd() ? std::nullopt : std::optional<Row>(*it), today);
                }
                block.Add(update, values);
                block.Run(hq.Connection);
                work.Commit();
            });
            // The branch's own copies of its rows, where it keeps them.
            Statement localUpdate(local, update);
            for (const QVariant& v : values)
                localUpdate.Bind(v);
            localUpdate.Execute(true);
            codes += int(chunk.size());
        }
    } catch (const DatabaseError& e) {
        throw DatabaseError(kFaultList + u"\n\n"_s + e.message(), e.code());
    }
    return QString::number(codes) +
           u" stock codes set at head office: transferred and received on closed goods-"
           "received notes, less sold."_s;
}

// Every 'LaybC' lay-buy gets InvDate set to the latest Date among its trans_db payments, matched
// on LinkID to InvNo and on branch with null treated as 0. A row without a branch and one of
// branch 2 with the same number therefore stay apart. One already on that date is neither changed
// nor counted.
QString RepairRuns::layBuyFix() {
    if (!m_prompts.YesNo(
            u"Are you sure you want to date every paid-up lay-buy on its last payment! (NOT REVERSABLE)"_s))
        return {};
    ProgressRun progress(m_progress, u"Processing!!"_s, 1);
    Transaction work(m_data.Connection);
    // A lay-buy's payments by its number and its branch.
    const int changed =
        Statement(
            m_data.Connection,
            u"update invoice_db d join (select LinkID, ifnull(BranchNo, 0) as Branch, max(`Date`) "
            u"as LastDate from "
            "trans_db group by LinkID, ifnull(BranchNo, 0)) p on p.LinkID = d.InvNo and p.Branch = "
            "ifnull(d.BranchNo, 0) set d.InvDate = p.LastDate where d.InvClose = 'LaybC' and "
            "d.InvDate <> "
            "p.LastDate"_s)
            .Execute(true);
    work.Commit();
    progress.Step();
    return QString::number(changed) + u" lay-buys dated on their last payment."_s;
}

// Adds the quantities of the lines the query picks to the first own stock row of each code
// locally, and to the first Stock.DB record of that code in the books. The fix_db record lets it
// run once.
QString RepairRuns::purchaseFix() {
    if (!m_prompts.YesNo(u"Don't run this if you are not suppose to run this! (NOT REVERSABLE)"_s))
        return {};
    DbConnection& c = m_data.Connection;
    // A record of an earlier run stops it, showing that run's date and user, before the books are
    // opened or anything changes.
    if (const std::optional<Row> ran =
            Statement(c, u"select RunDate, RunBy from fix_db where Name = 'Special Purch Fix'"_s)
                .First()) {
        m_prompts.Message(u"Special Purch Fix ran on "_s + IntToDateText(ran->Int(0)) + u" (" +
                          ran->Text(1) +
                          u"); it adds the quantities again, so it runs only once."_s);
        return {};
    }
    // The books' path is checked before they are opened, and a problem is only shown.
    if (const QString problem = Books::PathProblem(*m_data.Settings); !problem.isEmpty()) {
        m_prompts.Message(problem);
        return {};
    }
    Books books(Books::Path(*m_data.Settings));
    books.Attach({u"Stock.DB"_s});
    const std::vector<Row> lines = Statement(c, u"select LMStockNo, Qty from invoiceitem_db where "
                                                u"LinkID = 518 and LMStockNo between 'MR0083' and "
                                                "'MR0573' order by Nr"_s)
                                       .Rows();
    // The local items and the books' records change together. The fix is
    // recorded first (its key keeps a second workstation out) and the local
    // work commits before the books do: a stop between the two leaves the
    // books without the fix and the record refusing a second run, never the
    // quantities added twice. Books that refuse their commit have the local
    // work taken back.
    Transaction work(c);
    Statement(c, u"insert into fix_db (Name, RunDate, RunBy) values ('Special Purch Fix', ?, ?)"_s)
        .Bind(DateToInt(QDate::currentDate()))
        .Bind(m_data.LoggedInUser)
        .Execute();
    books.Begin();
    try {
        // A code missing on either side shows a message and the loop goes on, so the other side
        // may still be changed for that line.
        for (const Row& l : lines) {
            if (Statement(c, u"update stock_db set Qty = ifnull(Qty, 0) + ? where LMStockNo = ? "
                             u"and BranchNo is null "
                             "order by Nr limit 1"_s)
                    .Bind(l.Number(1))
                    .Bind(l.Text(0))
                    .Execute() == 0)
                m_prompts.Message(u"POS Stock item not found"_s);
            if (books.Exec(u"update Stock.DB set FQtyOnHand = ifnull(FQtyOnHand, 0) + ? where "
                           u"rowid = (select rowid "
                           "from Stock.DB where SStockCode = ? order by WStockID limit 1)"_s,
                           {l.Number(1), l.Text(0)}) == 0)
                m_prompts.Message(u"Ledgermate Stock item not found"_s);
        }
        work.Commit();
    } catch (...) {
        books.Rollback();
        throw;
    }
    try {
        books.Commit();
    } catch (const DatabaseError& e) {
        // Undoes what was committed locally. Each line's quantity is subtracted from the first own
        // row of its code, as the add chose it, and the record is removed so the fix may run
        // again.
        Transaction undo(c);
        for (const Row& l : lines)
            Statement(c, u"update stock_db set Qty = ifnull(Qty, 0) - ? where LMStockNo = ? and "
                         "BranchNo is null order by Nr limit 1"_s)
                .Bind(l.Number(1))
                .Bind(l.Text(0))
                .Execute();
        Statement(c, u"delete from fix_db where Name = 'Special Purch Fix'"_s).Execute(true);
        undo.Commit();
        throw DatabaseError(u"The books did not take the fix; nothing of it is kept: "_s + e.message(),
                            e.code());
    }
    m_prompts.Message(u"finished"_s);
    return {};
}

} // namespace zelko
