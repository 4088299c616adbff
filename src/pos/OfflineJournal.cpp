#include "pos/OfflineJournal.h"

#include "core/Connection.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "core/DatabaseError.h"
#include "core/InvStatus.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "pos/InvoiceLogic.h"
#include "pos/InvoiceLogic.h"
#include "pos/LocalDb.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The journal's layout; a journal of a later layout is refused, not guessed at.
constexpr int kJournalVersion = 1;
constexpr int kDuplicateKey = 1062;

// Cents or hundredths as the server's decimal text: -1205 -> "-12.05".
QString Decimal(qint64 hundredths) {
    const qint64 whole = hundredths / 100, part = hundredths % 100;
    QString text = QString::number(std::abs(whole)) + u'.' +
                   QString::number(std::abs(part)).rightJustified(2, u'0');
    return hundredths < 0 ? u'-' + text : text;
}

constexpr const char* kJournalSchema =
    "create table if not exists journal_info (Key text primary key, Value integer not null);"
    "create table if not exists sale ("
    " Seq integer primary key autoincrement,"
    " OfflineId text not null unique, OfflineKey text not null,"
    " ServerNr integer not null, BranchNo integer not null, InvDate integer not null,"
    " InvBy text, ClientName text, ClientTelW text, ClientTelC text, ClientAdr1 text,"
    " ClientAdr2 text, ClientAdr3 text, ClientPCode text, ClientVatNo text,"
    " ClientEMail text, GLDebNo text, RefNo text,"
    " Total integer not null, FirstTender integer not null, SecondTender integer not null,"
    " InvoiceType text not null,"
    " StoredInvNo integer);" // null while the sale waits for the server
    "create index if not exists sale_waiting on sale (StoredInvNo, Seq);"
    "create table if not exists line ("
    " Seq integer not null references sale (Seq), LineNo integer not null,"
    " StockNo integer not null, Description text, Price integer not null,"
    " Price2 integer not null, Qty integer not null, Discount integer not null,"
    " CostPrice integer not null, LMStockNo text, Comment text, ModelNo text,"
    " ExtraDescr text, Barcode text,"
    " primary key (Seq, LineNo));"
    "create table if not exists till_user (UserName text primary key, Nr integer not null,"
    " Password text not null, Rights integer not null);"
    // The shape of the sale window's views, to open them when the server is away.
    "create table if not exists view_shape (View text primary key, Shape text not null);"
    "insert or ignore into journal_info (Key, Value) values ('NextId', 1);";

} // namespace

OfflineJournal::OfflineJournal(const QString& path, const QString& workstation) : m_workstation(workstation) {
    if (m_workstation.isEmpty() || m_workstation.contains(u' '))
        throw DatabaseError(u"The till's journal needs a workstation name without spaces, not \""_s +
                            m_workstation + u"\"."_s);
    m_db = std::make_unique<LocalDb>(path, u"The till's journal"_s, kJournalVersion, kJournalSchema);
    // Every sale reaches the disk before its drawer opens.
    m_db->Exec("pragma synchronous = full");
}

OfflineJournal::~OfflineJournal() = default;

const QString& OfflineJournal::Path() const {
    return m_db->Path();
}

// The next id of this workstation, taken in the caller's unit of work.
QString OfflineJournal::takeId() {
    LocalStatement next(*m_db, "select Value from journal_info where Key = 'NextId'");
    next.Step();
    const QString id = m_workstation + u'-' + QString::number(next.Long(0));
    LocalStatement(*m_db, "update journal_info set Value = Value + 1 where Key = 'NextId'").Run();
    return id;
}

// Ids from now on are above the server's highest, in the caller's unit of work.
void OfflineJournal::raiseNextId(qint64 highestOnServer) {
    LocalStatement(*m_db, "update journal_info set Value = max(Value, ?) where Key = 'NextId'")
        .Bind(highestOnServer + 1)
        .Run();
}

void OfflineJournal::Store(OfflineSale& sale) {
    LocalWork work(*m_db);
    const QString id = takeId();
    const QString key = QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    LocalStatement insert(*m_db,
                 "insert into sale (OfflineId, OfflineKey, ServerNr, BranchNo, InvDate, InvBy,"
                 " ClientName, ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode,"
                 " ClientVatNo, ClientEMail, GLDebNo, RefNo, Total, FirstTender, SecondTender, InvoiceType)"
                 " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(id).Bind(key).Bind(sale.serverNr).Bind(sale.branchNo).Bind(sale.invDate).Bind(sale.invBy);
    insert.Bind(sale.clientName).Bind(sale.clientTelW).Bind(sale.clientTelC).Bind(sale.clientAdr1);
    insert.Bind(sale.clientAdr2).Bind(sale.clientAdr3).Bind(sale.clientPCode).Bind(sale.clientVatNo);
    insert.Bind(sale.clientEMail).Bind(sale.glDebNo).Bind(sale.refNo);
    insert.Bind(sale.total).Bind(sale.firstTender).Bind(sale.secondTender).Bind(sale.invoiceType);
    insert.Run();
    const qint64 seq = sqlite3_last_insert_rowid(m_db->Handle());
    LocalStatement line(*m_db,
               "insert into line (Seq, LineNo, StockNo, Description, Price, Price2, Qty, Discount,"
               " CostPrice, LMStockNo, Comment, ModelNo, ExtraDescr, Barcode)"
               " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int lineNo = 0;
    for (const OfflineLine& l : sale.lines) {
        line.Bind(seq).Bind(++lineNo).Bind(l.stockNo).Bind(l.description).Bind(l.price).Bind(l.price2);
        line.Bind(l.qty).Bind(l.discount).Bind(l.costPrice).Bind(l.lmStockNo).Bind(l.comment);
        line.Bind(l.modelNo).Bind(l.extraDescr).Bind(l.barcode);
        line.Run();
    }
    work.Commit();
    sale.seq = seq;
    sale.offlineId = id;
    sale.offlineKey = key;
}

void OfflineJournal::RememberShape(const QString& view, const QString& shape) {
    if (Shape(view) == shape) return;
    LocalWork work(*m_db);
    LocalStatement(*m_db, "insert or replace into view_shape (View, Shape) values (?, ?)").Bind(view).Bind(shape).Run();
    work.Commit();
}

QString OfflineJournal::Shape(const QString& view) {
    LocalStatement find(*m_db, "select Shape from view_shape where View = ?");
    find.Bind(view);
    return find.Step() ? find.Text(0) : QString();
}

void OfflineJournal::RememberUser(const TillUser& user) {
    LocalWork work(*m_db);
    LocalStatement(*m_db, "insert or replace into till_user (UserName, Nr, Password, Rights) values (?, ?, ?, ?)")
        .Bind(user.name)
        .Bind(user.nr)
        .Bind(QString(user.passwordHash.isNull() ? u""_s : user.passwordHash))
        .Bind(qint64(user.rights))
        .Run();
    work.Commit();
}

std::optional<TillUser> OfflineJournal::RememberedUser(const QString& name) {
    LocalStatement read(*m_db, "select Nr, Password, Rights from till_user where UserName = ?");
    read.Bind(name);
    if (!read.Step()) return std::nullopt;
    return TillUser{read.Long(0), name, read.Text(1), int(read.Long(2))};
}

int OfflineJournal::Waiting() {
    LocalStatement count(*m_db, "select count(*) from sale where StoredInvNo is null");
    count.Step();
    return int(count.Long(0));
}

std::vector<OfflineSale> OfflineJournal::WaitingSales(int limit) {
    std::vector<OfflineSale> sales;
    // One read: the sales and their lines in one snapshot.
    LocalWork snapshot(*m_db, false);
    LocalStatement head(*m_db,
               "select Seq, OfflineId, OfflineKey, ServerNr, BranchNo, InvDate, InvBy, ClientName,"
               " ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, ClientVatNo,"
               " ClientEMail, GLDebNo, RefNo, Total, FirstTender, SecondTender, InvoiceType"
               " from sale where StoredInvNo is null order by Seq limit ?");
    head.Bind(limit);
    while (head.Step()) {
        OfflineSale s;
        int c = 0;
        s.seq = head.Long(c++);
        s.offlineId = head.Text(c++);
        s.offlineKey = head.Text(c++);
        s.serverNr = head.Long(c++);
        s.branchNo = int(head.Long(c++));
        s.invDate = int(head.Long(c++));
        s.invBy = head.Text(c++);
        for (QString* text : {&s.clientName, &s.clientTelW, &s.clientTelC, &s.clientAdr1, &s.clientAdr2,
                              &s.clientAdr3, &s.clientPCode, &s.clientVatNo, &s.clientEMail, &s.glDebNo,
                              &s.refNo})
            *text = head.Text(c++);
        s.total = head.Long(c++);
        s.firstTender = head.Long(c++);
        s.secondTender = head.Long(c++);
        s.invoiceType = head.Text(c++);
        sales.push_back(std::move(s));
    }
    LocalStatement lines(*m_db,
                "select StockNo, Description, Price, Price2, Qty, Discount, CostPrice, LMStockNo,"
                " Comment, ModelNo, ExtraDescr, Barcode from line where Seq = ? order by LineNo");
    for (OfflineSale& s : sales) {
        lines.Bind(s.seq);
        while (lines.Step()) {
            OfflineLine l;
            l.stockNo = lines.Long(0);
            l.description = lines.Text(1);
            l.price = lines.Long(2);
            l.price2 = lines.Long(3);
            l.qty = lines.Long(4);
            l.discount = lines.Long(5);
            l.costPrice = lines.Long(6);
            l.lmStockNo = lines.Text(7);
            l.comment = lines.Text(8);
            l.modelNo = lines.Text(9);
            l.extraDescr = lines.Text(10);
            l.barcode = lines.Text(11);
            s.lines.push_back(std::move(l));
        }
        lines.Reset();
    }
    snapshot.Commit();
    return sales;
}

void OfflineJournal::MarkStored(qint64 seq, qint64 invNo) {
    // A mark need not wait for the disk: one lost to a power cut is made
    // again by the next replay, which finds the sale on the server by its id.
    m_db->Exec("pragma synchronous = normal");
    try {
        LocalWork work(*m_db);
        LocalStatement(*m_db, "update sale set StoredInvNo = ? where Seq = ?").Bind(invNo).Bind(seq).Run();
        work.Commit();
    } catch (...) {
        m_db->Exec("pragma synchronous = full");
        throw;
    }
    m_db->Exec("pragma synchronous = full");
}

qint64 OfflineJournal::StoredNumber(const QString& offlineId) {
    LocalStatement read(*m_db, "select StoredInvNo from sale where OfflineId = ?");
    read.Bind(offlineId);
    return read.Step() ? read.Long(0) : 0;
}

void OfflineJournal::CatchUp(qint64 highestOnServer) {
    LocalWork work(*m_db);
    raiseNextId(highestOnServer);
    work.Commit();
}

QString OfflineJournal::Renumber(qint64 seq, qint64 highestOnServer) {
    LocalWork work(*m_db);
    raiseNextId(highestOnServer);
    const QString id = takeId();
    LocalStatement(*m_db, "update sale set OfflineId = ? where Seq = ?").Bind(id).Bind(seq).Run();
    work.Commit();
    return id;
}

// ------------------------------------------------------------ the replay

namespace {

// The highest sequence number of this workstation's ids on the server,
// read from the unique index's range of them.
qint64 highestServerId(DbConnection& server, const OfflineJournal& journal) {
    const QString prefix = journal.Workstation() + u'-';
    return Statement(server, u"select max(cast(substring(OfflineId, ?) as unsigned)) from invoice_db "
                             "where OfflineId like ?"_s)
        .Bind(int(prefix.size()) + 1)
        .Bind(QString(LikePattern(prefix) + u'%'))
        .template Value<qlonglong>(0);
}

// Stores one sale in the caller's transaction: its number on the server.
qint64 storeSale(DbConnection& server, const OfflineSale& sale) {
    qint64 nr = 0;
    qint64 invNo = 0;
    if (sale.serverNr != 0) {
        // The server's copy of the sale being rung up when the link went: it
        // becomes this sale while it is still open there. One closed or made
        // a lay-buy at another till meanwhile is left as it is, and the
        // money taken here is stored as a sale of its own.
        const std::optional<Row> open =
            Statement(server, u"select InvClose, InvNo, InvTotal, AmmTendered, Premium, InvoiceType, OfflineId "
                              "from invoice_db where Nr = ? and BranchNo <=> ? for update"_s)
                .Bind(sale.serverNr)
                .Bind(sale.branchNo)
                .First();
        if (open && InvStatusOf(open->Text(0)) == InvStatus::Open) {
            nr = sale.serverNr;
            invNo = open->Long(1); // a quote printed earlier keeps its number
        } else if (open && InvStatusOf(open->Text(0)) == InvStatus::Close && open->IsNull(6) &&
                   Cents(open->Number(2)) == sale.total && Cents(open->Number(3)) == sale.firstTender &&
                   Cents(open->Number(4)) == sale.secondTender && open->Text(5) == sale.invoiceType) {
            // Closed by this till's own close, whose answer the lost link
            // took: the till closed it again offline with the same money.
            // It is that sale, stored once, and now known by its id too.
            Statement(server, u"update invoice_db set OfflineId = ?, OfflineKey = ? where Nr = ?"_s)
                .Bind(sale.offlineId)
                .Bind(sale.offlineKey)
                .Bind(sale.serverNr)
                .Execute();
            return open->Long(1);
        }
    }
    if (invNo == 0) invNo = NextSalesNumber(server);
    const QVariantList header{sale.clientName,  sale.clientTelW,   sale.clientTelC,  sale.clientAdr1,
                              sale.clientAdr2,  sale.clientAdr3,   sale.clientPCode, sale.clientVatNo,
                              sale.clientEMail, sale.glDebNo,      sale.refNo,       sale.invDate,
                              sale.invBy,       sale.branchNo,     invNo,            Decimal(sale.total),
                              Decimal(sale.firstTender), Decimal(sale.secondTender), sale.invoiceType,
                              sale.offlineId,   sale.offlineKey};
    static const QString columns =
        u"ClientName, ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, "
        "ClientVatNo, ClientEMail, GLDebNo, RefNo, InvDate, InvBy, BranchNo, InvNo, InvTotal, "
        "AmmTendered, Premium, InvoiceType, OfflineId, OfflineKey"_s;
    if (nr != 0) {
        Statement(server, u"delete from invoiceitem_db where LinkId = ?"_s).Bind(nr).Execute();
        QString set;
        for (const QString& column : columns.split(u", "_s))
            set += column + u" = ?, "_s;
        Statement update(server, u"update invoice_db set "_s + set +
                                     u"InvClose = 'Close', ShiftSet = '' where Nr = ?"_s);
        for (const QVariant& v : header) update.Bind(v);
        update.Bind(nr).Execute();
    } else {
        Statement insert(server, u"insert into invoice_db ("_s + columns +
                                     u", InvClose, ShiftSet) values ("_s +
                                     QString(u"?, "_s).repeated(int(header.size())) + u"'Close', '')"_s);
        for (const QVariant& v : header) insert.Bind(v);
        insert.Execute();
        nr = insert.LastInsertId().toLongLong();
    }
    // The lines in one statement, or a few for a sale of very many, so no
    // statement outgrows what the server takes in one packet.
    constexpr std::size_t kLinesPerInsert = 500;
    for (std::size_t from = 0; from < sale.lines.size(); from += kLinesPerInsert) {
        const std::size_t to = std::min(sale.lines.size(), from + kLinesPerInsert);
        QString sql = u"insert into invoiceitem_db (LinkId, StockNo, Description, Price, Price2, Qty, "
                      "Discount, CostPrice, LMStockNo, Comment, ModelNo, ExtraDescr, Barcode) values "_s;
        for (std::size_t i = from; i < to; ++i)
            sql += (i > from ? u", "_s : QString()) + u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
        Statement lines(server, sql);
        for (std::size_t i = from; i < to; ++i) {
            const OfflineLine& l = sale.lines[i];
            lines.Bind(nr).Bind(l.stockNo).Bind(l.description).Bind(Decimal(l.price));
            lines.Bind(Decimal(l.price2)).Bind(Decimal(l.qty)).Bind(Decimal(l.discount));
            lines.Bind(Decimal(l.costPrice)).Bind(l.lmStockNo).Bind(l.comment).Bind(l.modelNo);
            lines.Bind(l.extraDescr).Bind(l.barcode);
        }
        lines.Execute();
    }
    // Stock is lowered by what was sold, in the order of the items' numbers
    // so tills replaying at once wait for each other instead of deadlocking.
    std::vector<std::pair<qint64, qint64>> taken;
    for (const OfflineLine& l : sale.lines) taken.emplace_back(l.stockNo, l.qty);
    std::stable_sort(taken.begin(), taken.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [stockNo, qty] : taken)
        Statement(server, u"update stock_db set Qty = Qty - ?, LastSold = greatest(ifnull(LastSold, 0), ?) where "
                          "Nr = ? and NonStockItem = \"False\""_s)
            .Bind(Decimal(qty))
            .Bind(sale.invDate)
            .Bind(stockNo)
            .Execute();
    StoreSaleSummary(server, nr, QVariant()); // the hour it was sold is not known
    return invNo;
}

} // namespace

int ReplayOfflineSales(DbConnection& server, OfflineJournal& journal,
                       const std::function<void(const OfflineSale&, qint64)>& stored) {
    int count = 0;
    for (;;) {
        std::vector<OfflineSale> sales = journal.WaitingSales(100);
        if (sales.empty()) break;
        for (OfflineSale& sale : sales) {
            const qint64 invNo = RetryingLocks(server, [&]() -> qint64 {
                for (int attempt = 1;; ++attempt) {
                    try {
                        Transaction work(server);
                        // The id decides: a sale the server committed before
                        // (its answer lost, the program stopped before marking
                        // it) is never stored twice. The id's unique index is
                        // the guard: a replay of this journal running at once
                        // elsewhere makes this one's insert fail, and the sale
                        // is looked at again.
                        const std::optional<Row> held =
                            Statement(server, u"select InvNo, OfflineKey from invoice_db where OfflineId = ?"_s)
                                .Bind(sale.offlineId)
                                .First();
                        if (held && held->Text(1) == sale.offlineKey) return held->Long(0);
                        if (!held) {
                            const qint64 number = storeSale(server, sale);
                            work.Commit();
                            return number;
                        }
                    } catch (const DatabaseError& e) {
                        if (e.code() != kDuplicateKey || attempt > 1 || InTransaction(server)) throw;
                        continue;
                    }
                    // Another sale holds the id: this journal was made anew
                    // after one that was lost. The sale takes the next free id.
                    if (attempt > 1)
                        throw DatabaseError(u"Offline sale "_s + sale.offlineId +
                                            u" could not be given an id of its own."_s);
                    sale.offlineId = journal.Renumber(sale.seq, highestServerId(server, journal));
                }
            });
            journal.MarkStored(sale.seq, invNo);
            ++count;
            if (stored) stored(sale, invNo);
        }
    }
    return count;
}

void CatchUpOfflineIds(DbConnection& server, OfflineJournal& journal) {
    journal.CatchUp(highestServerId(server, journal));
}

OfflineReplayer::OfflineReplayer(const QString& journalPath, const QString& workstation, const DbConnection& server,
                                 std::chrono::milliseconds pause)
    : m_path(journalPath), m_workstation(workstation),
      m_worker(
          server, pause,
          [this](DbConnection& connection) {
              try {
                  // Asked even when nothing waits: a step that ends well
                  // says the server answers (the till comes back online).
                  Statement(connection, u"select 1"_s).Value<int>(0);
                  m_stored += ReplayOfflineSales(connection, journal());
              } catch (...) {
                  m_waiting = journal().Waiting();
                  throw;
              }
              m_waiting = journal().Waiting();
              return false;
          },
          [this] { m_waiting = journal().Waiting(); }) {}

OfflineJournal& OfflineReplayer::journal() {
    if (!m_journal) m_journal = std::make_unique<OfflineJournal>(m_path, m_workstation);
    return *m_journal;
}

QString OfflineJournalPath(const TDataForm2& data) {
    const QString path = data.Settings->ReadString(u"Offline"_s, u"Journal"_s, QString()).trimmed();
    return path.isEmpty() ? QDir(data.ProgramDir).filePath(u"OfflineSales.db"_s) : path;
}

QString OfflineWorkstation(const TDataForm2& data) {
    QString name = data.Settings->ReadString(u"Offline"_s, u"Workstation"_s, QString()).trimmed();
    if (name.isEmpty()) name = QSysInfo::machineHostName();
    // An id is "<workstation>-<n>" in a column of 40: a name of at most 20
    // characters without blanks.
    name.replace(u' ', u'_');
    return name.isEmpty() ? u"TILL"_s : name.left(20);
}

std::unique_ptr<OfflineJournal> OpenTillJournal(const TDataForm2& data) {
    return std::make_unique<OfflineJournal>(OfflineJournalPath(data), OfflineWorkstation(data));
}

int StoreWaitingOfflineSales(TDataForm2& data) {
    const QString path = OfflineJournalPath(data);
    if (!QFileInfo::exists(path)) return 0;
    OfflineJournal journal(path, OfflineWorkstation(data));
    if (journal.Waiting() == 0) return 0;
    try {
        ReplayOfflineSales(data.Connection, journal);
    } catch (const DatabaseError& e) {
        if (!e.ConnectionLost()) throw;
    }
    return journal.Waiting();
}

} // namespace zelko
