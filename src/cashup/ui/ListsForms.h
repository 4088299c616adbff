#pragma once
// TInvoiceListsForm ("Invoice Lists") and TCashupListForm ("CashupListForm"):
// thin widgets over ListsLogic, with the groups "Daily Print Info" and
// "Monthly List".

#include "cashup/ListsLogic.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QFormLayout;
class QVBoxLayout;

namespace zelko {

class ProgressWindow;

class ListsFormBase : public QDialog, private ListWindows {
    Q_OBJECT
public:
    ListsLogic& logic() { return m_logic; }
    void Open();

    QComboBox* UserBox = nullptr;
    QDateEdit* DateListEdit = nullptr;
    QDateEdit* Fromdate = nullptr;
    QDateEdit* ToDate = nullptr;
    QPushButton* PrintDayButton = nullptr;

protected:
    ListsFormBase(TDataForm2& data, Prompts& prompts, ListsLogic::Window window, QWidget* parent);
    // A button of the monthly group running action.
    QPushButton* addMonthly(const QString& caption, const std::function<void()>& action);
    // A button of the daily group, under "Print List".
    QPushButton* addDaily(const QString& caption, const std::function<void()>& action);
    void act(const std::function<void()>& action);
    TDataForm2& data() { return m_data; }
    Prompts& prompts() { return m_prompts; }

private:
    void Preview(const QString& title, PagedReport& report) override;
    void ShowGridExport() override;

    TDataForm2& m_data;
    Prompts& m_prompts;
    ListsLogic m_logic;
    QVBoxLayout* m_monthly = nullptr;
    QFormLayout* m_daily = nullptr;
};

class TInvoiceListsForm : public ListsFormBase {
    Q_OBJECT
public:
    TInvoiceListsForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);
};

// "Grid Export": the export query in a grid, written to CSV by "Export Grid".
class TGridExportForm : public QDialog {
    Q_OBJECT
public:
    TGridExportForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);
    ~TGridExportForm() override;
    QPushButton* ExportButton = nullptr;

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
    ProgressWindow* m_progress;
};

class TCashupListForm : public ListsFormBase {
    Q_OBJECT
public:
    TCashupListForm(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);
    QPushButton* ZReportsButton = nullptr;
};

} // namespace zelko
