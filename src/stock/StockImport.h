#pragma once
// "Import CSV Files" (TImportForm): a stock list exported by another
// system, loaded and shown as it stands, then added to the stock file as
// new items. The whole file is checked first (its named columns, numbers,
// lengths) and every bad row reported with its line; then every row goes
// in within one transaction, each with its LM stock number, so a failure
// leaves the stock file as it was.

#include "sheets/CsvFile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zelko {

class Progress;
class Prompts;
class TDataForm2;

class StockImportLogic {
public:
    StockImportLogic(TDataForm2& data, Prompts& prompts, Progress& progress);
    // "Load Import File": the open dialog, then the file; false when
    // cancelled or unreadable (the reason shown).
    bool Load();
    bool LoadFile(const QString& path);
    const CsvFile& File() const { return m_file; }
    bool Loaded() const { return m_loaded; }
    // "Import Stock RDP": rights 5, the question, the checks, the rows in
    // supplier order in one transaction. The items added (0 when refused,
    // declined or the file has faults, which are shown).
    int Import();

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    CsvFile m_file;
    bool m_loaded = false;
};

} // namespace zelko
