#pragma once
// The stock view the till, the stock window and the stock search share: the
// installation's own stock.

#include <QString>
#include <QVariant>
#include <optional>

namespace zelko {

class Dataset;
class TDataForm2;

// What a sale line takes from a stock item.
struct StockItem {
    QVariant nr, description, salesPrice, salesPrice2, costPrice, lmStockNo, modelNo;
};

// The own-stock item whose `column` ("Barcode" or "LMStockNo") equals code
// in any case, looked up on the server through the column's index, not in
// the stock view: the till scans as fast with a million items as with a
// hundred. The first by Nr when several match.
std::optional<StockItem> FindOwnStockItem(TDataForm2& data, const QString& column,
                                          const QString& code);
// The current record of a stock view.
StockItem CurrentStockItem(const Dataset& stock);

// Points the stock view at the installation's own stock ("where BranchNo is
// null"), ordered by `order` ("Qty" or "Qty DESC"; by Nr when empty), and
// opens it on the record it stood on. The view is windowed: it holds only
// the rows near its current record, however large the stock.
void OpenOwnStock(Dataset& stock, const QString& order = {});

} // namespace zelko
