#pragma once
// The To do Menu's "Extra Runs" and "One Time Fixes": deleting open
// documents, the branch's documents compared with head office's copies
// (the fault list), its stock at head office recomputed, the markers reset
// so documents are posted or transfers collected again, and two one-time
// fixes. Each run is one transaction, or one per document where documents
// are deleted, so a run stopped halfway leaves nothing done or a state the
// next run completes.

#include "core/Rights.h"

#include <QString>

namespace zelko {

class Progress;
class Prompts;
class TDataForm2;

class RepairRuns {
public:
    RepairRuns(TDataForm2& data, Prompts& prompts, Progress& progress);
    // One of the menus' commands (its rights checked by the caller); a line
    // for the menu's status, empty when nothing was done.
    QString Run(Command command);

private:
    QString removeOpen(const QString& state, const QString& question);
    QString compareToHq();
    QString fixStockAtHq();
    QString resetMarkers(Command command);
    QString layBuyFix();
    QString purchaseFix();

    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
};

} // namespace zelko
