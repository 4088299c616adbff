#pragma once
// Stock records of the books ("Stock.DB") against the program's own stock.

#include <QString>

namespace zelko {

class Books;

// What the books' stock record takes from a local stock item.
struct LocalStockItem {
    QString lmStockNo, description, extraDescr;
    double salesPrice = 0, salesPrice2 = 0; // including the fixed 14 % VAT
};

enum class StockRecordUpdate { NotFound, Unchanged, Updated };

// Brings the books' stock record whose SStockCode is the item's LM stock
// number (exactly) up to date: selling prices 1 and 2 (excluding 14 % VAT,
// compared as texts with two decimals, stored unrounded), description and
// extra description; stored once, only when something differs.
// "Stock.DB" must be attached.
StockRecordUpdate UpdateLMStockRecord(Books& books, const LocalStockItem& item);

} // namespace zelko
