#pragma once
// The stock view the till, the stock window and the stock search share: the
// installation's own stock.

#include <QString>

namespace zelko {

class Dataset;

// Points the stock view at the installation's own stock ("where BranchNo is
// null"), ordered by `order` when given, and opens it on the record it stood on.
void OpenOwnStock(Dataset& stock, const QString& order = {});

} // namespace zelko
