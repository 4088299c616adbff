#pragma once
// TImportForm ("Import CSV Files"): the loaded file in a grid, every column
// as it stands, and the import; a thin widget over StockImportLogic.

#include "stock/StockImport.h"

#include <QDialog>

class QPushButton;
class QTableView;

namespace zelko {

class CsvFileModel;
class ProgressWindow;

class TImportForm : public QDialog {
    Q_OBJECT
public:
    TImportForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);
    ~TImportForm() override;
    StockImportLogic& logic() { return m_logic; }
    int Imported() const { return m_imported; }
    void ShowFile(); // the grid after a load

    QTableView* Grid = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* ImportButton = nullptr;

private:
    Prompts& m_prompts;
    ProgressWindow* m_progress;
    StockImportLogic m_logic;
    CsvFileModel* m_model;
    int m_imported = 0;
};

} // namespace zelko
