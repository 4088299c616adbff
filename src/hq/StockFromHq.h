#pragma once
// "Stock from HQ" at a branch: head office's closed transfers for this
// branch that it has not collected yet, booked line by line into the
// branch's own stock (an item found by its code first, then by head
// office's number when that item has no code; made when the branch has
// none; its descriptions, codes and prices brought in line), each line
// stamped at head office after the branch committed it and each finished
// transfer stamped Sync.
//
// A line booked here is recorded in the branch's own transfer line table
// under head office's number of it, in the transaction that changes the
// stock, so a line whose head-office stamp was lost with the link is
// stamped, never booked twice.

#include <QtGlobal>

namespace zelko {

class Progress;
class Prompts;
class Row;
class TDataForm;
class TDataForm2;

struct StockFromHqCounts {
    int lines = 0;     // lines booked into the branch's stock
    int transfers = 0; // transfers finished (Sync)
};

class StockFromHq {
public:
    StockFromHq(TDataForm2& data, Prompts& prompts, Progress& progress);
    // The command: its checks, the question, the run, "Finished with Sync".
    StockFromHqCounts Run();
    // The transfers, on an open head-office connection.
    void Collect(TDataForm& hq);

private:
    void book(TDataForm& hq, qlonglong transfer, const Row& line, const Row& item, int today);

    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    StockFromHqCounts m_counts;
};

} // namespace zelko
