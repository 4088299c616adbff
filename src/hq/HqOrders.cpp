/*
 * Carries orders between head office and a branch. ReceiveHqOrders fetches head office's closed
 * orders for this branch that are not yet synced and rebuilds each one as a local open goods
 * received note (GRNO) with its lines, creating local stock items from head office's item list
 * through EnsureLocalMasterStock, then marks the order synced at head office. PostGrnToHq sends a
 * local note back as an open purchase invoice (PurcO) at head office, matching its lines to the
 * order's lines to record received quantities and costs. A document is identified across both
 * databases by InvNo, BranchNo and TestField together.
 */
#include "hq/HqOrders.h"

#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"
#include "core/Transaction.h"
#include "hq/HqLink.h"
#include "hq/RowValues.h"
#include "hq/SendToHq.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The documents whose lines still take stock off or on when they close.
const QString kOpenStates = u"('Open', 'LaybO', 'RecqO', 'OrdrO', 'PurcO', 'GRNO')"_s;

} // namespace

std::optional<qlonglong> EnsureLocalMasterStock(DbConnection& local, TDataForm& hq,
                                                const QString& code, int today) {
    // The select locks the branch's own rows of the code (BranchNo null) in Nr order, so it
    // belongs inside the caller's transaction; the lowest Nr is the one kept.
    const std::vector<Row> own =
        Statement(
            local,
            u"select Nr, Qty from stock_db where LMStockNo = ? and BranchNo is null order by Nr for update"_s)
            .Bind(code)
            .Rows();
    if (own.size() == 1) return own.front().Long(0);
    if (own.size() > 1) {
        // One row stays, with the others' quantities; the open documents'
        // lines that pointed at the others follow to it.
        const qlonglong keep = own.front().Long(0);
        // Example: rows Nr 5 (Qty 2), 9 (Qty 3) and 12 (Qty 1) keep 5; more becomes 4, others
        // becomes "9,12", and row 5 ends at Qty 6.
        double more = 0;
        QStringList others;
        for (std::size_t i = 1; i < own.size(); ++i) {
            more += own[i].Number(1);
            // The list holds numbers read as integers, so only digits and commas go into the
            // statements' text.
            others.append(QString::number(own[i].Long(0)));
        }
        Statement(local, u"update stock_db set Qty = ifnull(Qty, 0) + ? where Nr = ?"_s)
            .Bind(more)
            .Bind(keep)
            .Execute();
        // Only documents still in kOpenStates are repointed; the lines of closed documents keep
        // the deleted numbers.
        Statement(
            local,
            u"update invoiceitem_db i join invoice_db d on d.Nr = i.LinkId set i.StockNo = ? where "
            "d.InvClose in "_s +
                kOpenStates + u" and i.StockNo in ("_s + others.join(u',') + u')')
            .Bind(keep)
            .Execute(true);
        Statement(local, u"delete from stock_db where Nr in ("_s + others.join(u',') + u')')
            .Execute(true);
        return keep;
    }
    // Head office's own item of the code, with nothing of it in stock here
    // yet: its code is the one asked for, its quantity here none.
    static constexpr CarriedColumn kItem[] = {
        {u"Description", Carried::Text}, {u"CostPrice", Carried::Number}, {u"SalesPrice", Carried::Number},
        {u"Barcode", Carried::Text},     {u"NonStockItem", Carried::Text}, {u"AlertQty", Carried::Number},
        {u"StartingQty", Carried::Number}, {u"`Group`", Carried::Text},   {u"ExtraDescr", Carried::Text},
        {u"ModelNo", Carried::Text},
    };
    const std::optional<Row> item =
        Statement(hq.Connection, u"select "_s + ColumnNames(kItem) +
                                     u" from headoffice_stock where LMStockNo = ? order by Nr limit 1"_s)
            .Bind(code)
            .First();
    // Head office has no item of the code: the caller stores a stock number of 0.
    if (!item) return std::nullopt;
    const QVariantList values = CarriedValues(&*item, kItem);
    // One placeholder per carried column plus LMStockNo, DateCreated and DateChanged, with Qty as
    // the literal 0; the ten columns of kItem give 13 placeholders.
    Statement insert(local, u"insert into stock_db ("_s + ColumnNames(kItem) +
                                u", LMStockNo, DateCreated, DateChanged, Qty) values ("_s +
                                QStringList(int(values.size()) + 3, u"?"_s).join(u", "_s) + u", 0)"_s);
    for (const QVariant& v : values) insert.Bind(v);
    insert.Bind(code).Bind(today).Bind(today);
    insert.Execute();
    return insert.LastInsertId().toLongLong();
}

// Copies a head office order row, whose columns follow ReceiveHqOrders' select, into a new local
// note marked GRNO and returns its local Nr.
qlonglong InsertGrnFromHqOrder(DbConnection& local, const Row& order) {
    Statement insert(
        local,
        u"insert into invoice_db (ClientName, ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, "
        "ClientAdr3, ClientEMail, ClientPCode, ClientVatNo, InvDate, InvBy, InvClose, AmmTendered, "
        "InvoiceType, GLDebNo, CUSet, InvTotal, ShiftSet, InvNo, BranchNo, TermMonths, Premium, "
        "TestField) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'GRNO', ?, ?, ?, ?, ?, '', ?, ?, ?, "
        "?, "
        "?)"_s);
    // Columns 1 to 9 are the client's name, phones, address lines, e-mail, postcode and VAT
    // number.
    for (int i = 1; i <= 9; ++i)
        insert.Bind(TextOrEmpty(order, i));
    // Skips column 12 (InvClose, replaced by 'GRNO'), 18 (ShiftSet, replaced by '') and 20
    // (SyncHQ); BranchNo at 21 is the branch's own number, since the order was selected by it.
    insert.Bind(NumberOrZero(order, 10))
        .Bind(TextOrEmpty(order, 11))
        .Bind(NumberOrZero(order, 13))
        .Bind(TextOrEmpty(order, 14))
        .Bind(TextOrEmpty(order, 15))
        .Bind(NumberOrZero(order, 16))
        .Bind(NumberOrZero(order, 17))
        .Bind(NumberOrZero(order, 19))
        .Bind(NumberOrZero(order, 21))
        .Bind(NumberOrZero(order, 22))
        .Bind(NumberOrZero(order, 23))
        .Bind(TextOrEmpty(order, 24));
    insert.Execute();
    return insert.LastInsertId().toLongLong();
}

HqOrders::HqOrders(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress) {}

void HqOrders::ReceiveHqOrders(TDataForm& hq) {
    DbConnection& local = m_data.Connection;
    // The branch number from the settings; head office itself has 0.
    const int branch = BranchSetting(*m_data.Settings).toInt();
    const int today = DateToInt(QDate::currentDate());
    // Only closed orders (OrdrC) of this branch that have a GLDebNo and no SyncHQ stamp yet.
    const std::vector<Row> orders =
        Statement(
            hq.Connection,
            u"select Nr, ClientName, ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, ClientAdr3, "
            "ClientEMail, ClientPCode, ClientVatNo, InvDate, InvBy, InvClose, AmmTendered, "
            "InvoiceType, GLDebNo, CUSet, InvTotal, ShiftSet, InvNo, SyncHQ, BranchNo, TermMonths, "
            "Premium, TestField from invoice_db where (InvClose = 'OrdrC') and SyncHQ is null and "
            "BranchNo = ? and GLDebNo <> '' order by Nr"_s)
            .Bind(branch)
            .Rows();
    ProgressRun progress(m_progress, u"Requisitions"_s, int(orders.size()));
    for (const Row& order : orders) {
        // InvNo and TestField identify the note together with the branch number; they are read
        // once for the lookups and for the error text.
        const QVariant invNo = NumberOrZero(order, 19), stamp = TextOrEmpty(order, 24);
        try {
            // Each order is one local transaction: removing the old open note, any stock items
            // made or merged, and the new note and its lines are committed together.
            Transaction work(local);
            // A note received already stays as it is; one still open is
            // replaced by the order as it is now.
            if (!Statement(local, u"select Nr from invoice_db where InvNo = ? and BranchNo = ? and "
                                  u"InvClose = 'GRNC' "
                                  "and TestField = ? limit 1"_s)
                     .Bind(invNo)
                     .Bind(branch)
                     .Bind(stamp)
                     .First()) {
                // Lines are deleted through a join on the note, so they go before the note rows
                // they join to.
                Statement(local,
                          u"delete i from invoiceitem_db i join invoice_db d on d.Nr = i.LinkId "
                          u"where d.InvNo "
                          "= ? and d.BranchNo = ? and d.InvClose = 'GRNO' and d.TestField = ?"_s)
                    .Bind(invNo)
                    .Bind(branch)
                    .Bind(stamp)
                    .Execute(true);
                Statement(local, u"delete from invoice_db where InvNo = ? and BranchNo = ? and "
                                 u"InvClose = 'GRNO' and "
                                 "TestField = ?"_s)
                    .Bind(invNo)
                    .Bind(branch)
                    .Bind(stamp)
                    .Execute(true);
                const qlonglong note = InsertGrnFromHqOrder(local, order);
                const std::vector<Row> lines =
                    Statement(
                        hq.Connection,
                        u"select Nr, Description, Price, Qty, StockNo, LinkId, Discount, "
                        "CostPrice, LMStockNo, Comment from invoiceitem_db where LinkID = ? order "
                        "by Nr"_s)
                        .Bind(order.Value(0))
                        .Rows();
                // All lines go into one multi-row insert of nine values each; an order without
                // lines leaves the note without lines.
                if (!lines.empty()) {
                    QStringList rows;
                    QVariantList values;
                    for (const Row& l : lines) {
                        // A free-text line, or a code neither side has: no stock number.
                        std::optional<qlonglong> stockNo;
                        // Only a line with a head office stock number and a code looks up or makes
                        // a local item; the others get StockNo 0.
                        if (l.Long(4) != 0 && !l.Text(8).isEmpty())
                            stockNo = EnsureLocalMasterStock(local, hq, l.Text(8), today);
                        rows.append(u"(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
                        values << TextOrEmpty(l, 1) << NumberOrZero(l, 2) << NumberOrZero(l, 3)
                               << (stockNo ? QVariant(*stockNo) : QVariant(0)) << note
                               << NumberOrZero(l, 6) << NumberOrZero(l, 7) << TextOrEmpty(l, 8)
                               << TextOrEmpty(l, 9);
                    }
                    Statement insert(
                        local,
                        u"insert into invoiceitem_db (Description, Price, Qty, StockNo, LinkId, "
                        "Discount, CostPrice, LMStockNo, Comment) values "_s +
                            rows.join(u", "_s));
                    for (const QVariant& v : values)
                        insert.Bind(v);
                    insert.Execute();
                }
            }
            // Also committed when a closed note (GRNC) already exists, which changes nothing
            // locally.
            work.Commit();
        } catch (const DatabaseError& e) {
            // The error keeps its code and gains the order's invoice number; the throw leaves
            // before this order is marked, so a later run fetches it again.
            throw DatabaseError(u"Inv no: "_s + invNo.toString() +
                                    u" Rerun 'Send to hq' later or call support\n\n"_s +
                                    e.message(),
                                e.code());
        }
        // Fetched: marked at head office once the branch has the note.
        RetryingLocks(hq.Connection, [&] {
            // Marked only after the local commit: a run before the mark finds the same GRNO by
            // InvNo, branch and stamp and replaces it, so no second note appears.
            Statement(hq.Connection, u"update invoice_db set SyncHQ = ? where Nr = ?"_s)
                .Bind(today)
                .Bind(order.Value(0))
                .Execute(true);
        });
        progress.Step();
    }
}

// Sends local note nr to head office as an open purchase invoice for its order and writes the
// received quantities and costs onto the order's lines, all through one block run on the hq
// connection.
void HqOrders::PostGrnToHq(TDataForm& hq, qlonglong nr) {
    DbConnection& local = m_data.Connection;
    const std::optional<Row> note =
        Statement(local, u"select InvNo, BranchNo, TestField from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .First();
    // No note of that Nr: nothing is sent.
    if (!note) return;
    const QVariant invNo = NumberOrZero(*note, 0), branch = NumberOrZero(*note, 1),
                   stamp = TextOrEmpty(*note, 2);
    const std::vector<Row> orders =
        Statement(
            hq.Connection,
            u"select Nr, ClientName, InvDate, BranchNo, GLDebNo, InvNo, TestField from invoice_db "
            "where InvNo = ? and BranchNo = ? and InvClose = 'OrdrC' and TestField = ?"_s)
            .Bind(invNo)
            .Bind(branch)
            .Bind(stamp)
            .Rows();
    // Zero or several matching orders: nothing is sent.
    if (orders.size() != 1) {
        m_prompts.Message(u"Something went wrong contact support!"_s);
        return;
    }
    const Row& order = orders.front();
    // The purchase invoice of an earlier delivery: replaced while open,
    // left alone once head office closed it.
    const std::vector<Row> earlier =
        Statement(
            hq.Connection,
            u"select Nr, InvClose from invoice_db where InvNo = ? and BranchNo = ? and InvClose in "
            "('PurcO', 'PurcC') and TestField = ?"_s)
            .Bind(invNo)
            .Bind(branch)
            .Bind(stamp)
            .Rows();
    // One PurcC among them stops the send before anything is changed.
    for (const Row& e : earlier)
        if (e.Text(1) == u"PurcC") return;
    const std::vector<Row> lines =
        Statement(local, u"select Description, CostPrice, Price, Price2, Qty, ExtraDescr, StockNo, "
                         u"LMStockNo, Barcode, "
                         "ModelNo, Discount from invoiceitem_db where LinkId = ? order by Nr"_s)
            .Bind(nr)
            .Rows();
    const std::vector<Row> orderLines =
        Statement(
            hq.Connection,
            u"select Nr, LMStockNo, Description, Price2 from invoiceitem_db where LinkID = ? order by Nr"_s)
            .Bind(order.Value(0))
            .Rows();
    // Each note line's order line: by its code when one line has it, else
    // by its description.
    std::vector<const Row*> matched;
    for (const Row& l : lines) {
        std::vector<const Row*> byCode;
        const Row* byDescription = nullptr;
        // Codes and descriptions compare case-insensitively; byCode gathers every code match,
        // while byDescription keeps only the first.
        for (const Row& o : orderLines) {
            if (o.Text(1).compare(l.Text(7), Qt::CaseInsensitive) == 0) byCode.push_back(&o);
            if (!byDescription && o.Text(2).compare(l.Text(0), Qt::CaseInsensitive) == 0)
                byDescription = &o;
        }
        // Example: two order lines with code A12 make the code ambiguous, so the first one whose
        // description equals the note line's is taken; no match at all leaves nullptr.
        matched.push_back(byCode.size() == 1 ? byCode.front() : byDescription);
    }
    HqBlock block;
    for (const Row& e : earlier) {
        // Earlier open purchases are removed, lines first and then the header, before the new one
        // is inserted.
        block.Add(u"DELETE FROM invoiceitem_db WHERE LinkId = ?"_s, {e.Value(0)});
        block.Add(u"DELETE FROM invoice_db WHERE Nr = ?"_s, {e.Value(0)});
    }
    // InvBy is the user logged in at the branch; the other header fields come from the order.
    block.Add(u"INSERT INTO invoice_db (ClientName, InvDate, InvBy, InvClose, BranchNo, GLDebNo, "
              u"InvNo, TestField, "
              "ShiftSet) VALUES (?, ?, ?, 'PurcO', ?, ?, ?, ?, '')"_s,
              {TextOrEmpty(order, 1), NumberOrZero(order, 2), m_data.LoggedInUser,
               NumberOrZero(order, 3), TextOrEmpty(order, 4), NumberOrZero(order, 5),
               TextOrEmpty(order, 6)});
    // @purchase is a session variable: the statements must run in this order on the one hq
    // connection, and the line rows take it as their LinkID.
    block.Add(u"SET @purchase = LAST_INSERT_ID()"_s);
    if (!lines.empty()) {
        // A purchase line as head office closes it: the quantity received
        // (the note keeps it in Price2), the order line's second price, and
        // no stock number of the branch's (the close finds items by code).
        QStringList rows;
        QVariantList values;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Row& l = lines[i];
            // Ten bound values per row; StockNo is the literal 0.
            rows.append(u"(?, ?, ?, ?, ?, ?, 0, ?, ?, ?, @purchase, ?)"_s);
            // Price2 comes from the matched order line, 0 when there is none; Qty is the note's
            // Price2 (column 3).
            values << TextOrEmpty(l, 0) << NumberOrZero(l, 1) << NumberOrZero(l, 2)
                   << (matched[i] ? NumberOrZero(*matched[i], 3) : QVariant(0))
                   << NumberOrZero(l, 3) << TextOrEmpty(l, 5) << TextOrEmpty(l, 7)
                   << TextOrEmpty(l, 8) << TextOrEmpty(l, 9) << NumberOrZero(l, 10);
        }
        block.Add(u"INSERT INTO invoiceitem_db (Description, CostPrice, Price, Price2, Qty, "
                  u"ExtraDescr, StockNo, "
                  "LMStockNo, Barcode, ModelNo, LinkID, Discount) VALUES "_s +
                      rows.join(u", "_s),
                  values);
    }
    // Each order line takes what was received and its cost.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (matched[i])
            block.Add(u"UPDATE invoiceitem_db SET Qty = ?, CostPrice = ? WHERE Nr = ?"_s,
                      {NumberOrZero(lines[i], 3), NumberOrZero(lines[i], 1), matched[i]->Value(0)});
    // The statements are sent only here, after every read; until then this method has changed
    // nothing at head office.
    block.Run(hq.Connection);
}

} // namespace zelko
