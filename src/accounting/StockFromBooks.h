#pragma once
// "Stock from Ledgermate": head office's own stock (stock_db rows with no
// BranchNo) brought in line with the books' stock records ("Stock.DB"):
// each record becomes or updates the item with its code. The books keep
// prices without tax; the items carry them with the fixed 14 %.
//
// The books are read a thousand records at a time and only read; the
// items of a thousand are changed in one transaction, only in the columns
// that differ, so a second run right after the first writes nothing.
// Branch rows are never read, changed or deleted.

#include <QString>
#include <optional>

namespace zelko {

class Progress;
class Prompts;
class TDataForm2;

// The model number a description carries in its last brackets:
// "Kettle (KT-200)" gives "KT-200"; empty when the last ")" comes before
// the last "("; nothing (the item keeps its own) without a "(" or a ")".
std::optional<QString> ModelNoOf(const QString& description);

struct StockSyncCounts {
    int read = 0;     // the books' stock records
    int created = 0;  // new items (a code's duplicates replaced by one included)
    int changed = 0;  // items with a column brought up to date
    int replaced = 0; // items deleted because another item had their code
};

// The run, its path checks and its messages ("Finished with Sync"). An
// error stops it with "Stock Sync didn't finish, …" and the reason; the
// thousands committed before stay.
StockSyncCounts StockFromBooks(TDataForm2& data, Prompts& prompts, Progress& progress);

} // namespace zelko
