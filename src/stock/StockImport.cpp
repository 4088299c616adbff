#include "stock/StockImport.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "stock/StockLogic.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <csv.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

struct Collector {
    std::vector<QStringList> records;
    QStringList current;
};

// The first line's names as they stand: split on commas outside quotes,
// the quotes kept.
QStringList rawHeader(const QByteArray& line) {
    QStringList names;
    QString field;
    bool quoted = false;
    for (const QChar c : QString::fromUtf8(line)) {
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
            names.append(field.trimmed());
            field.clear();
        } else {
            field += c;
        }
    }
    names.append(field.trimmed());
    return names;
}

// The cost and reorder level: numbers kept to four decimals; empty is none.
bool number(const QString& text, double limit, QVariant* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v) || std::abs(v) >= limit) return false;
    *value = std::round(v * 10000.0) / 10000.0;
    return true;
}

} // namespace

bool ReadCsvFile(const QString& path, CsvFile* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QByteArray text = f.readAll();
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    // The header line, as it stands.
    qsizetype end = 0;
    for (bool quoted = false; end < text.size(); ++end) {
        if (text[end] == '"') quoted = !quoted;
        if (!quoted && (text[end] == '\n' || text[end] == '\r')) break;
    }
    *out = CsvFile();
    out->columns = rawHeader(text.left(end));
    int headerLines = 1;
    // The records after it, read by libcsv; each record's line counted.
    Collector c;
    csv_parser parser;
    if (csv_init(&parser, CSV_APPEND_NULL) != 0) {
        *error = u"the CSV reader cannot start"_s;
        return false;
    }
    auto field = [](void* data, size_t size, void* self) {
        auto* col = static_cast<Collector*>(self);
        col->current.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
    };
    auto record = [](int, void* self) {
        auto* col = static_cast<Collector*>(self);
        col->records.push_back(std::move(col->current));
        col->current.clear();
    };
    const QByteArray body = text.mid(end);
    // Fed a byte at a time, so that each record's first line is known: a
    // record starts where the parser leaves its between-records state
    // (blank lines and leading blanks keep it there).
    std::vector<int> starts;
    int line = headerLines;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        const bool between = parser.pstate == 0;
        if (csv_parse(&parser, body.constData() + i, 1, field, record, &c) != 1) break;
        if (between && parser.pstate != 0) starts.push_back(line);
        if (ch == '\n' || (ch == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'))) ++line;
    }
    if (csv_error(&parser) != CSV_SUCCESS || csv_fini(&parser, field, record, &c) != 0) {
        *error = QString::fromUtf8(csv_strerror(csv_error(&parser)));
        csv_free(&parser);
        return false;
    }
    csv_free(&parser);
    out->rows = std::move(c.records);
    out->lines = std::move(starts);
    out->lines.resize(out->rows.size(), 0);
    return true;
}

StockImportLogic::StockImportLogic(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress) {}

bool StockImportLogic::Load() {
    FileDialogOptions options;
    options.title = u"Open"_s;
    options.filter = u"csv|*.csv|All|*.*"_s;
    options.defaultSuffix = u"csv"_s;
    options.confirmOverwrite = false;
    const QString path = m_prompts.OpenFileName(options);
    return !path.isEmpty() && LoadFile(path);
}

bool StockImportLogic::LoadFile(const QString& path) {
    CsvFile file;
    QString error;
    if (!ReadCsvFile(path, &file, &error)) {
        m_prompts.Message(u"Cannot read "_s + path + u": "_s + error);
        return false;
    }
    m_file = std::move(file);
    m_loaded = true;
    return true;
}

int StockImportLogic::Import() {
    if (Refused(m_prompts, Command::ImportStockRDP, m_data.Rights())) return 0;
    if (!m_prompts.YesNo(u"Are you sure you want to import the Stock?"_s)) return 0;
    if (!m_loaded) {
        m_prompts.Message(u"Load an import file first."_s);
        return 0;
    }
    // Every fault of the file before anything is written.
    const char16_t* const names[] = {u"\"SuppCode\"", u"\"Description\"", u"\"MatlCat\"", u"\"MatID\"",
                                     u"\"CostPrice1\"", u"\"ReorderLevel\""};
    int at[6];
    QStringList faults;
    for (int i = 0; i < 6; ++i) {
        at[i] = int(m_file.columns.indexOf(QString::fromUtf16(names[i])));
        if (at[i] < 0) faults << u"The file has no column "_s + QString::fromUtf16(names[i]) + u'.';
    }
    struct Item {
        QString supplier, description, group, barcode;
        QVariant cost, reorder;
    };
    std::vector<Item> items;
    if (faults.isEmpty()) {
        items.reserve(m_file.rows.size());
        for (std::size_t r = 0; r < m_file.rows.size(); ++r) {
            const QStringList& row = m_file.rows[r];
            const QString line = u"Line "_s + QString::number(m_file.lines[r]) + u", "_s;
            Item item{row.value(at[0]), row.value(at[1]), row.value(at[2]), row.value(at[3]), {}, {}};
            for (const auto& [text, width, name] :
                 {std::tuple{item.description, 45, u"\"Description\""}, std::tuple{item.group, 20, u"\"MatlCat\""},
                  std::tuple{item.barcode, 30, u"\"MatID\""}})
                if (text.size() > width)
                    faults << line + QString::fromUtf16(name) + u": longer than "_s + QString::number(width) +
                                  u" characters."_s;
            if (!number(row.value(at[4]), 1e8, &item.cost))
                faults << line + u"\"CostPrice1\": \""_s + row.value(at[4]) + u"\" is not a cost."_s;
            if (!number(row.value(at[5]), 1e6, &item.reorder))
                faults << line + u"\"ReorderLevel\": \""_s + row.value(at[5]) + u"\" is not a quantity."_s;
            items.push_back(std::move(item));
        }
    }
    if (!faults.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(faults.size(), 20);
        QString text = u"Nothing was imported:\n"_s + faults.mid(0, shown).join(u'\n');
        if (faults.size() > shown) text += u"\n… and "_s + QString::number(faults.size() - shown) + u" more."_s;
        m_prompts.Message(text);
        return 0;
    }
    // In supplier order; rows of one supplier keep the file's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.supplier < b.supplier; });
    const int today = DateToInt(QDate::currentDate());
    {
        Transaction work(m_data.Connection);
        ProgressRun run(m_progress, u"Import Stock"_s, int(items.size()));
        int done = 0;
        for (const Item& item : items) {
            Statement insert(m_data.Connection, u"insert into stock_db (Description, `Group`, Barcode, CostPrice, "
                                                "AlertQty, DateCreated, NonStockItem) values (?, ?, ?, ?, ?, ?, "
                                                "'False')"_s);
            insert.Bind(item.description).Bind(item.group).Bind(item.barcode).Bind(item.cost).Bind(item.reorder)
                .Bind(today)
                .Execute();
            const int nr = insert.LastInsertId().toInt();
            Statement(m_data.Connection, u"update stock_db set LMStockNo = ? where Nr = ?"_s)
                .Bind(StockLogic::MakeLMStockNo(item.description, nr))
                .Bind(nr)
                .Execute(true);
            if (++done % 200 == 0) run.StepTo(done);
        }
        run.StepTo(done);
        work.Commit();
    }
    return int(items.size());
}

} // namespace zelko
