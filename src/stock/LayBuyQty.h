#pragma once
// Quantities of stock codes held on open lay-buys ("LaybO"): read from the
// database only, so the till, the stock window and the purchase window can
// all ask without any sale window being open.

#include <QHash>
#include <QString>

namespace zelko {

class TDataForm2;

// Total Qty of the lines with this LM stock number on open lay-buys; 0 when none.
double LayBuyQtyForStockCode(TDataForm2& data, const QString& stockCode);
// The same for every stock code at once, keyed by the lower-cased code.
QHash<QString, double> LayBuyQtyByStockCode(TDataForm2& data);

} // namespace zelko
