/*
 * Declares the two head-office dialogs. Each owns its logic object and passes itself to it,
 * through a privately inherited windows interface, as the callbacks the logic uses to print or to
 * open other windows. The widget pointers are public and named so that the forms can be driven and
 * checked from outside; each stays null until the constructor builds it.
 */
#pragma once
// TBranchForm ("Branch Setup") and TStockTransferForm ("Stock Transfer of
// <branch>"): thin widgets over BranchLogic and TransferLogic.

#include "hq/BranchLogic.h"
#include "hq/TransferLogic.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QLabel;
class QPushButton;

namespace zelko {

class DatasetGrid;
class FieldBinder;
class ProgressWindow;

// The private TransferWindows base is what m_logic receives as *this, giving it PrintPages and
// OpenBarcodeLabels.
class TStockTransferForm : public QDialog, private TransferWindows {
    Q_OBJECT
public:
    TStockTransferForm(TDataForm2& data, Prompts& prompts, int branch, const QString& name,
                       QWidget* parent = nullptr);
    ~TStockTransferForm() override;
    TransferLogic& logic() { return m_logic; }

    DatasetGrid *TransferGrid = nullptr, *StockGrid = nullptr, *LineGrid = nullptr;
    QLineEdit *DescSearch = nullptr, *BarcSearch = nullptr, *CreatedEdit = nullptr,
              *SentEdit = nullptr;
    QPushButton *CreateButton = nullptr, *DeleteButton = nullptr, *SaveButton = nullptr,
                *CloseTransferButton = nullptr, *AllButton = nullptr, *TransferButton = nullptr,
                *RemoveButton = nullptr, *RemoveAllButton = nullptr, *ReportButton = nullptr,
                *BarcodesButton = nullptr;
    QAction* OnlyNotSynced = nullptr;

private:
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override;
    void OpenBarcodeLabels() override;
    void act(const std::function<void()>& action);
    void showTransfer();

    // Declared before m_logic, which is constructed from them, because member order sets
    // construction order.
    TDataForm2& m_data;
    Prompts& m_prompts;
    TransferLogic m_logic;
};

// The private BranchWindows base lets m_logic call back into OpenTransfers.
class TBranchForm : public QDialog, private BranchWindows {
    Q_OBJECT
public:
    TBranchForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);
    ~TBranchForm() override;
    BranchLogic& logic() { return m_logic; }
    void Open();

    QLineEdit *SearchEdit = nullptr, *NameEdit = nullptr, *StartInvNoEdit = nullptr;
    QPushButton *ByNameButton = nullptr, *ByNumberButton = nullptr, *PriorButton = nullptr,
                *NextButton = nullptr, *InsertButton = nullptr, *EditButton = nullptr,
                *SaveButton = nullptr, *TransferButton = nullptr, *AccountButton = nullptr,
                *LockAccountButton = nullptr;
    QLabel* AccountLabel = nullptr;
    QAction* DeleteDocuments = nullptr;
    // Tests open the transfer window through this when set.
    std::function<void(int branch, const QString& name)> openTransfers;

private:
    void OpenTransfers(int branch, const QString& name) override;
    void act(const std::function<void()>& action);
    void applyLock();

    TDataForm2& m_data;
    Prompts& m_prompts;
    // Declared before m_logic, which is built with *m_progress. The window is owned by the dialog
    // as its Qt child.
    ProgressWindow* m_progress;
    BranchLogic m_logic;
    // Made in the constructor body, after m_logic exists.
    FieldBinder *m_details = nullptr, *m_start = nullptr;
};

} // namespace zelko
