#include "accounting/StockRecords.h"

#include "accounting/Books.h"

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The package's prices exclude the fixed 14 % VAT the program's include.
double exclusive(double inclusive) { return inclusive * 100.0 / 114.0; }
QString twoDecimals(double v) { return QString::number(v, 'f', 2); }
} // namespace

StockRecordUpdate UpdateLMStockRecord(Books& books, const LocalStockItem& item) {
    // "=" on a text compares exactly (SQLite's binary collation), as the
    // package's code lookup does.
    const std::vector<Row> found =
        books.Rows(u"select rowid, FSellingPrice1, FSellingPrice2, SDescription, SExtraDesc from Stock.DB "
                   "where SStockCode = ? order by WStockID limit 1"_s,
                   {item.lmStockNo});
    if (found.empty()) return StockRecordUpdate::NotFound;
    const Row& r = found.front();
    QStringList set;
    QVariantList values;
    for (const auto& [column, stored, inclusive] :
         {std::tuple{u"FSellingPrice1"_s, r.Number(1), item.salesPrice},
          std::tuple{u"FSellingPrice2"_s, r.Number(2), item.salesPrice2}}) {
        if (twoDecimals(stored) != twoDecimals(exclusive(inclusive))) {
            set.append(column + u" = ?"_s);
            values.append(exclusive(inclusive));
        }
    }
    // The books keep 35 characters of a description, 255 of the extra one.
    const QString description = item.description.left(35), extra = item.extraDescr.left(255);
    if (r.Text(3) != description) {
        set.append(u"SDescription = ?"_s);
        values.append(description);
    }
    if (r.Text(4) != extra) {
        set.append(u"SExtraDesc = ?"_s);
        values.append(extra);
    }
    if (set.isEmpty()) return StockRecordUpdate::Unchanged;
    values.append(r.Value(0));
    books.Exec(u"update Stock.DB set "_s + set.join(u", "_s) + u" where rowid = ?"_s, values);
    return StockRecordUpdate::Updated;
}

} // namespace zelko
