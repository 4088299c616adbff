#include "hq/SendToHq.h"

#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/HqLink.h"
#include "hq/RowValues.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// A branch numbers its sales and its purchase documents apart: a sale's
// copy at head office is the sale of its number and branch, a
// requisition's the requisition (RecqC) of its number and branch.
const QString kSales = u"('Open', 'Close', 'LaybO', 'LaybC', 'LaybX')"_s;

using enum Carried;

constexpr CarriedColumn kHeaderColumns[] = {
    {u"ClientName", Text},  {u"ClientTelW", Text},   {u"ClientTelC", Text},  {u"ClientAdr1", Text},
    {u"ClientAdr2", Text},  {u"ClientAdr3", Text},   {u"ClientEMail", Text}, {u"ClientPCode", Text},
    {u"ClientVatNo", Text}, {u"InvDate", Number},    {u"InvBy", Text},       {u"InvClose", Text},
    {u"AmmTendered", Number}, {u"InvoiceType", Text}, {u"GLDebNo", Text},    {u"CUSet", Number},
    {u"InvTotal", Number},  {u"InvNo", Number},      {u"BranchNo", Number},  {u"Days30", Number},
    {u"Days60", Number},    {u"Days90", Number},     {u"Days120", Number},   {u"TermMonths", Number},
    {u"Premium", Number},
    {u"CancelDate", AsIs}, // none but a cancelled lay-buy's
    {u"CloseTime", AsIs},  {u"CostTotal", AsIs},      {u"RefundTotal", AsIs}, // the owner's overview's
};
constexpr int kInvDate = ColumnIndex(kHeaderColumns, u"InvDate");
static_assert(kInvDate >= 0);
// Sent as the branch's own cash-up, or the previous copy's.
constexpr int kCUSet = ColumnIndex(kHeaderColumns, u"CUSet");
static_assert(kCUSet >= 0);

constexpr CarriedColumn kStockColumns[] = {
    {u"Description", Text}, {u"CostPrice", Number},  {u"SalesPrice", Number}, {u"Barcode", Text},
    {u"NonStockItem", Text}, {u"Changed", Text},     {u"Qty", Number},        {u"AlertQty", Number},
    {u"StartingQty", Number}, {u"`Group`", Text},    {u"SalesPrice2", Number}, {u"ExtraDescr", Text},
    {u"ModelNo", Text},
};
constexpr int kStockQty = ColumnIndex(kStockColumns, u"Qty");
static_assert(kStockQty >= 0);

constexpr CarriedColumn kCashUpColumns[] = {
    {u"`Date`", Number},         {u"`User`", Text},           {u"RealCashTotal", Number},
    {u"RealChequesTotal", Number}, {u"RealCreditCardTotal", Number}, {u"RealOtherTotal", Number},
    {u"CountCashTotal", Number}, {u"CountChequesTotal", Number}, {u"CountCreditCardTotal", Number},
    {u"CountOtherTotal", Number}, {u"TotalInvoices", Number},  {u"`TimeStamp`", Text},
    {u"CUClosed", Text},         {u"FloatTotal", Number},     {u"PaidInTotal", Number},
    {u"PaidOutTotal", Number},
};

} // namespace

void HqBlock::Add(const QString& statement, const QVariantList& values) {
    m_sql += statement + u";\n"_s;
    m_values += values;
}

void HqBlock::Open(const QString& header, const QVariantList& values) {
    m_sql += header + u'\n';
    m_values += values;
}

void HqBlock::Run(DbConnection& hq) {
    Statement s(hq, u"BEGIN NOT ATOMIC\n"_s + m_sql + u"END"_s);
    for (const QVariant& v : m_values)
        s.Bind(v);
    s.Execute(); // never repeated: it counts stock down
}

QString HqHeaderColumns() {
    return ColumnNames(kHeaderColumns);
}

QString BranchStockColumns() {
    return ColumnNames(kStockColumns);
}

void FindHqBranchStockRow(HqBlock& block, const QString& code, int branch,
                          const std::optional<Row>& own, int today, double unsent) {
    // Two rows for one code become one, made afresh.
    block.Add(u"SET @rows = (SELECT COUNT(*) FROM stock_db WHERE LMStockNo = ? AND BranchNo = ?)"_s, {code, branch});
    block.Add(u"IF @rows > 1 THEN DELETE FROM stock_db WHERE LMStockNo = ? AND BranchNo = ?; END IF"_s,
              {code, branch});
    QVariantList values{code};
    values += CarriedValues(own ? &*own : nullptr, kStockColumns, 1); // after the row's LMStockNo
    values[1 + kStockQty] = values[1 + kStockQty].toDouble() + unsent;
    values << today << today << code << branch;
    // A missing row starts with the branch's own quantity as head office
    // has yet to learn it (the sales not delivered yet, which the branch
    // took off already, added back: their delivery lowers it); its main
    // stock number is head office's own row of the code when there is
    // exactly one.
    block.Add(u"IF @rows <> 1 THEN "
              u"SET @main = "
              "(SELECT IF(COUNT(*) = 1, MIN(Nr), NULL) FROM headoffice_stock WHERE LMStockNo = ?); "
              "INSERT INTO stock_db ("_s +
                  BranchStockColumns() +
                  u", DateCreated, DateChanged, LMStockNo, BranchNo, BranchMainStockNo) VALUES (?, "
                  u"?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, @main); END IF"_s,
              values);
}

void CopyInvoiceHeaderToHq(HqBlock& block, const Row& head, int today) {
    QVariantList values = CarriedValues(&head, kHeaderColumns);
    values << today;
    QStringList places;
    for (int i = 0; i < int(values.size()); ++i)
        places.append(i == kCUSet ? u"IF(IFNULL(@previous, 0) = 0, ?, @previous)"_s : u"?"_s);
    block.Add(u"INSERT INTO invoice_db ("_s + HqHeaderColumns() +
                  u", SyncHQ, ShiftSet) VALUES ("_s + places.join(u", "_s) + u", '')"_s,
              values);
    block.Add(u"SET @link = LAST_INSERT_ID()"_s);
}

SendToHq::SendToHq(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress), m_orders(data, prompts, progress) {}

int SendToHq::branch() const {
    return BranchSetting(*m_data.Settings).toInt();
}

HqSendCounts SendToHq::Run() {
    m_counts = HqSendCounts();
    // Every closed sale with a total belongs to a cash-up before anything goes.
    if (Statement(m_data.Connection,
                  u"select CUSet from invoice_db where Invclose = 'Close' and CUSet is null and "
                  "InvTotal <> 0 limit 1"_s)
            .First()) {
        m_prompts.Message(u"Cash up first!"_s);
        return m_counts;
    }
    if (Refused(m_prompts, Command::ListsSendTransactions, m_data.Rights())) return m_counts;
    const SettingsFile& settings = *m_data.Settings;
    if (BranchSetting(settings) == u"0") {
        m_prompts.Message(u"Add Branch Detail in setup!"_s);
        return m_counts;
    }
    if (!ConfirmSlowConnection(settings, m_prompts)) return m_counts;
    if (!m_prompts.YesNo(
            u"Are you sure you want to send Invoices, ARE YOUR INTERNET CONNECTION ACTIVE!"_s))
        return m_counts;
    TDataForm hq;
    if (!OpenHqConnection(hq, m_data, m_prompts,
                          u"Can't connect to HQ, Please try again later!"_s))
        return m_counts;
    // Head office keeps what a branch sends under the branch's row: without
    // it nothing goes.
    if (!Statement(hq.Connection, u"select Nr from branch_db where Nr = ?"_s).Bind(branch()).First()) {
        m_prompts.Message(u"Branch not found!"_s);
        return m_counts;
    }
    Invoices(hq);
    CashUps(hq);
    if (settings.ReadBool(u"LayBuySetup"_s, u"Enable"_s, false)) Payments(hq);
    m_orders.ReceiveHqOrders(hq);
    hq.Connection.Close();
    m_prompts.Message(u"Finished sending Invoices / Transactions!"_s);
    return m_counts;
}

void SendToHq::Invoices(TDataForm& hq) {
    std::vector<qlonglong> nrs;
    for (const Row& r :
         Statement(
             m_data.Connection,
             u"select Nr from invoice_db where SyncHQ is null and ((Invclose = "
             "'Close') or (Invclose = 'LaybC') or (Invclose = 'LaybO') or (Invclose = 'LaybX') or "
             "(InvClose = 'RecqC') or (InvClose = 'GRNC')) Order by InvNo"_s)
             .Rows())
        nrs.push_back(r.Long(0));
    ProgressRun progress(m_progress, u"Invoices"_s, int(nrs.size()));
    const int today = DateToInt(QDate::currentDate());
    for (const qlonglong nr : nrs) {
        if (!sendInvoice(hq, nr, today)) return; // the later phases still run
        progress.Step();
    }
}

bool SendToHq::sendInvoice(TDataForm& hq, qlonglong nr, int today) {
    DbConnection& local = m_data.Connection;
    const std::optional<Row> head =
        Statement(local, u"select "_s + HqHeaderColumns() + u" from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .First();
    if (!head) {
        m_prompts.Message(u"Invoice not found, RUN STOPPED!"_s);
        return false;
    }
    const QString invNo = head->Text(17);
    const QString state = head->Text(11);
    auto mark = [&] {
        Statement(local, u"update invoice_db set SyncHQ = ? where Nr = ?"_s)
            .Bind(today)
            .Bind(nr)
            .Execute(true);
        ++m_counts.invoices;
    };
    // Head office keeps a branch's documents under this branch's number.
    if (head->IsNull(18) || head->Int(18) != branch()) {
        m_prompts.Message(u"Invoice skipped something went wrong "_s + invNo);
        mark();
        return true;
    }
    try {
        // A session the link left behind at head office may hold the rows a
        // moment longer: its deadlock costs an attempt, not the run.
        RetryingLocks(hq.Connection, [&] {
            Transaction work(hq.Connection);
            if (state == u"GRNC") {
                m_orders.PostGrnToHq(hq, nr);
            } else {
                const bool requisition = state == u"RecqC";
                const QString family = requisition ? u"('RecqC')"_s : kSales;
                const QVariant inv = head->Value(17), br = branch();
                HqBlock block;
                // An earlier copy: its cash-up number kept (head office may have
                // given it its own since), what it took from the branch's stock
                // given back (a cancelled lay-buy's copy took nothing), then it
                // goes with its lines.
                // A requisition head office has taken on (RecqR, with its order
                // and purchase invoice of the same number) is left as it is.
                if (requisition)
                    block.Open(u"IF NOT EXISTS (SELECT 1 FROM invoice_db WHERE InvNo = ? AND "
                               u"BranchNo = ? AND InvClose = "
                               "'RecqR') THEN"_s,
                               {inv, br});
                block.Add(u"SET @previous = (SELECT CUSet FROM invoice_db WHERE InvNo = ? AND "
                          u"BranchNo = ? AND InvClose "
                          "IN "_s +
                              family + u" ORDER BY Nr LIMIT 1)"_s,
                          {inv, br});
                if (!requisition)
                    block.Add(
                        // The copy's lines first, then their rows by number: never a
                        // walk of the stock that locks other branches' rows.
                        u"UPDATE (SELECT i.StockNo, SUM(i.Qty) AS q FROM invoiceitem_db i JOIN invoice_db d ON "
                        "d.Nr = i.LinkId WHERE d.InvNo = ? AND d.BranchNo = ? AND d.InvClose IN "_s +
                            family +
                            u" AND d.InvClose <> 'LaybX' GROUP BY i.StockNo) g STRAIGHT_JOIN stock_db s ON s.Nr = "
                            "g.StockNo SET s.Qty = IFNULL(s.Qty, 0) + g.q"_s,
                        {inv, br});
                block.Add(u"DELETE i FROM invoiceitem_db i JOIN invoice_db d ON d.Nr = i.LinkId "
                          u"WHERE d.InvNo = ? AND "
                          "d.BranchNo = ? AND d.InvClose IN "_s +
                              family,
                          {inv, br});
                block.Add(
                    u"DELETE FROM invoice_db WHERE InvNo = ? AND BranchNo = ? AND InvClose IN "_s +
                        family,
                    {inv, br});

                const std::vector<Row> lines =
                    Statement(local, u"select Description, Price, Qty, Discount, CostPrice, "
                                     u"LMStockNo, Comment from "
                                     "invoiceitem_db where LinkId = ? order by Nr"_s)
                        .Bind(nr)
                        .Rows();
                // The codes of the lines, each once, with what the lines sell of it.
                QStringList codes;
                QHash<QString, double> sold;
                // A cancelled lay-buy takes nothing from the branch's stock:
                // its earlier copy's share was given back above.
                if (!requisition && state != u"LaybX")
                    for (const Row& l : lines) {
                        const QString code = l.Text(5);
                        if (code.isEmpty()) continue; // a line without a code has no stock row
                        if (!sold.contains(CodeKey(code))) codes.append(code);
                        sold[CodeKey(code)] += l.Number(2);
                    }
                if (!codes.isEmpty()) {
                    // The branch's own rows of those codes, for rows head office lacks.
                    QStringList places;
                    for (qsizetype i = 0; i < codes.size(); ++i)
                        places.append(u"?"_s);
                    Statement own(
                        local, u"select LMStockNo, "_s + BranchStockColumns() +
                                   u" from stock_db where BranchNo is null and LMStockNo in ("_s +
                                   places.join(u", "_s) + u") order by Nr"_s);
                    for (const QString& code : codes)
                        own.Bind(code);
                    QHash<QString, Row> ownRows;
                    for (const Row& r : own.Rows())
                        if (!ownRows.contains(CodeKey(r.Text(0))))
                            ownRows.insert(CodeKey(r.Text(0)), r);
                    // What the sales not delivered yet took off the branch's stock.
                    Statement unsent(
                        local,
                        u"select i.LMStockNo, sum(i.Qty) from invoiceitem_db i join invoice_db d "
                        "on d.Nr = i.LinkId where d.SyncHQ is null and d.InvClose in ('Close', "
                        "'LaybC') and i.LMStockNo in ("_s +
                            places.join(u", "_s) + u") group by i.LMStockNo"_s);
                    for (const QString& code : codes)
                        unsent.Bind(code);
                    QHash<QString, double> pending;
                    for (const Row& r : unsent.Rows())
                        pending[CodeKey(r.Text(0))] += r.Number(1);
                    for (const QString& code : codes) {
                        const auto it = ownRows.constFind(CodeKey(code));
                        FindHqBranchStockRow(block, code, branch(),
                                             it == ownRows.constEnd() ? std::nullopt
                                                                      : std::optional<Row>(*it),
                                             today, pending.value(CodeKey(code)));
                    }
                }
                CopyInvoiceHeaderToHq(block, *head, today);
                if (!lines.empty()) {
                    QStringList rows;
                    QVariantList values;
                    for (const Row& l : lines) {
                        const bool stock = !requisition && !l.Text(5).isEmpty();
                        rows.append(
                            stock ? u"(?, ?, ?, (SELECT MIN(Nr) FROM stock_db WHERE LMStockNo "
                                    u"= ? AND BranchNo = "
                                    "?), @link, ?, ?, ?, ?)"_s
                                  : u"(?, ?, ?, NULL, @link, ?, ?, ?, ?)"_s);
                        values << TextOrEmpty(l, 0) << NumberOrZero(l, 1) << NumberOrZero(l, 2);
                        if (stock) values << l.Text(5) << br;
                        values << NumberOrZero(l, 3) << NumberOrZero(l, 4) << TextOrEmpty(l, 5)
                               << TextOrEmpty(l, 6);
                    }
                    block.Add(
                        u"INSERT INTO invoiceitem_db (Description, Price, Qty, StockNo, LinkId, "
                        u"Discount, CostPrice, "
                        "LMStockNo, Comment) VALUES "_s +
                            rows.join(u", "_s),
                        values);
                }
                // The branch's stock at head office lowered by what was sold,
                // from the value head office holds now.
                for (const QString& code : codes)
                    block.Add(u"UPDATE stock_db SET Qty = IFNULL(Qty, 0) - ?, LastSold = GREATEST(IFNULL(LastSold, 0), "
                              "?) WHERE LMStockNo = ? AND BranchNo = ?"_s,
                              {sold.value(CodeKey(code)), head->Value(kInvDate), code, br});
                if (requisition) block.Add(u"END IF"_s);
                block.Run(hq.Connection);
            }
            work.Commit();
        });
    } catch (const DatabaseError& e) {
        throw DatabaseError(u"Inv no: "_s + invNo +
                                u" Rerun 'Send to hq' later or call support\n\n"_s + e.message(),
                            e.code());
    }
    mark(); // only once head office has it
    return true;
}

void SendToHq::CashUps(TDataForm& hq) {
    DbConnection& local = m_data.Connection;
    std::vector<qlonglong> nrs;
    for (const Row& r :
         Statement(local, u"select Nr from cashup_db where SyncHQ is null order by Nr"_s).Rows())
        nrs.push_back(r.Long(0));
    if (nrs.empty()) return;
    ProgressRun progress(m_progress, u"Cash Up"_s, int(nrs.size()));
    const int today = DateToInt(QDate::currentDate());
    for (const qlonglong nr : nrs) {
        const std::optional<Row> c =
            Statement(local, u"select "_s + ColumnNames(kCashUpColumns) + u" from cashup_db where Nr = ?"_s)
                .Bind(nr)
                .First();
        if (!c) {
            m_prompts.Message(u"Cash up not found, run stopped!"_s);
            return;
        }
        // The documents this cash-up covers, as the branch holds them.
        std::vector<qlonglong> invNos;
        for (const Row& r :
             Statement(local,
                       u"select InvNo from invoice_db where CUSet = ? and InvClose in "_s + kSales)
                 .Bind(nr)
                 .Rows())
            invNos.push_back(r.Long(0));
        RetryingLocks(hq.Connection, [&] {
            Transaction work(hq.Connection);
            // Head office keeps a cash-up under the branch that sent it.
            const QVariantList values = CarriedValues(&*c, kCashUpColumns);
            QStringList places(int(values.size()) + 1, u"?"_s);
            Statement insert(hq.Connection, u"insert into cashup_db ("_s + ColumnNames(kCashUpColumns) +
                                                u", BranchNo) values ("_s + places.join(u", "_s) + u')');
            for (const QVariant& v : values)
                insert.Bind(v);
            insert.Bind(branch()).Execute();
            const qlonglong hqNr = insert.LastInsertId().toLongLong();
            const int copies =
                Statement(hq.Connection, u"select count(*) from cashup_db where BranchNo = ? and `User` = ? and "
                                         "`TimeStamp` = ? and TotalInvoices = ?"_s)
                    .Bind(branch())
                    .Bind(values[1])
                    .Bind(values[11])
                    .Bind(values[10])
                    .Value<int>();
            if (copies == 1) {
                // Only the documents of this cash-up take head office's number.
                for (std::size_t from = 0; from < invNos.size(); from += 1000) {
                    QStringList keys;
                    for (std::size_t i = from; i < std::min(invNos.size(), from + 1000); ++i)
                        keys.append(QString::number(invNos[i]));
                    Statement(
                        hq.Connection,
                        u"update invoice_db set CUSet = ? where CUSet = ? and BranchNo = ? and "
                        "InvClose in "_s +
                            kSales + u" and InvNo in ("_s + keys.join(u',') + u')')
                        .Bind(hqNr)
                        .Bind(nr)
                        .Bind(branch())
                        .Execute(true);
                }
                work.Commit();
            } // held already: this copy is dropped, and the cash-up marked
        });
        Statement(local, u"update cashup_db set SyncHQ = ? where Nr = ?"_s)
            .Bind(today)
            .Bind(nr)
            .Execute(true);
        ++m_counts.cashUps;
        progress.Step();
    }
}

void SendToHq::Payments(TDataForm& hq) {
    DbConnection& local = m_data.Connection;
    const std::vector<Row> payments =
        Statement(local, u"select Nr, Description, Ammount, `Date`, LinkID, PaymentType, "
                         u"PaymentBy, BranchNo from "
                         "trans_db where SyncHQ is null order by Nr"_s)
            .Rows();
    if (payments.empty()) return;
    ProgressRun progress(m_progress, u"Lay buy Payments"_s, int(payments.size()));
    const int today = DateToInt(QDate::currentDate());
    for (const Row& p : payments) {
        // One statement, its own transaction: head office keeps a payment
        // it already holds (the branch's number of it) as it is.
        RetryingLocks(hq.Connection, [&] {
            Statement(hq.Connection, u"insert into trans_db (Description, Ammount, `Date`, LinkID, "
                                     u"PaymentType, PaymentBy, "
                                     "SyncHQ, BranchNo, BranchTransNr) values (?, ?, ?, ?, ?, ?, "
                                     "?, ?, ?) on duplicate key "
                                     "update BranchTransNr = BranchTransNr"_s)
                .Bind(TextOrEmpty(p, 1))
                .Bind(NumberOrZero(p, 2))
                .Bind(NumberOrZero(p, 3))
                .Bind(NumberOrZero(p, 4))
                .Bind(TextOrEmpty(p, 5))
                .Bind(TextOrEmpty(p, 6))
                .Bind(today)
                .Bind(p.IsNull(7) ? QVariant(branch()) : p.Value(7))
                .Bind(p.Value(0))
                .Execute(true); // a second run changes nothing more
        });
        Statement(local, u"update trans_db set SyncHQ = ? where Nr = ?"_s)
            .Bind(today)
            .Bind(p.Value(0))
            .Execute(true);
        ++m_counts.payments;
        progress.Step();
    }
}

} // namespace zelko
