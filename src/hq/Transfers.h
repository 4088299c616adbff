#pragma once
// Stock transfers from head office to a branch (at head office).

#include <QtGlobal>

namespace zelko {

class Prompts;
class TDataForm2;

// "Close Transfer": every line's quantity booked into the branch's stock
// row at head office (Qty = Qty + n; a row made from head office's own
// item when the branch has none of the code, or two, which the branch's
// next send merges) and the transfer closed, all in one transaction. A
// line whose item is found neither by code nor by number stops the close
// with "Run exits with error!" and books nothing. False when refused.
bool CloseTransfer(TDataForm2& data, Prompts& prompts, qlonglong transfer);

} // namespace zelko
