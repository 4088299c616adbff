#pragma once
// A benchmark database on the test server, filled once per process.

#include "core/DataForm2.h"

#include <memory>

namespace zelko::bench {

// The database "zb_<pid>" with `count` own stock rows; created on first use.
TDataForm2& StockDatabase(int count);
// Drops every benchmark database of this process.
void DropAll();

} // namespace zelko::bench
