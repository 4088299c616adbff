#pragma once
// TListsMenu ("To do Menu"): a thin widget over ListsMenuLogic. It owns the
// progress window the long runs show while the menu is open.

#include "app/ListsMenuLogic.h"

#include <QDialog>
#include <map>

class QLabel;
class QPushButton;

namespace zelko {

class ProgressWindow;

class TListsMenu : public QDialog, private ListsWindows {
    Q_OBJECT
public:
    TListsMenu(TDataForm2& data, Prompts& prompts, QWidget* parent = nullptr);

    ListsMenuLogic& logic() { return m_logic; }
    ProgressWindow* progressWindow() const { return m_progress; }
    QPushButton* button(Command command) const { return m_buttons.at(command); }
    void ApplyView();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OpenCashUp() override;
    void OpenInvoiceLists() override;
    void OpenCashupLists() override;
    void OpenStockReports() override;
    void act(const std::function<void()>& action);

    TDataForm2& m_data;
    Prompts& m_prompts;
    ProgressWindow* m_progress;
    ListsMenuLogic m_logic;
    std::map<Command, QPushButton*> m_buttons;
    QLabel* m_status = nullptr;
};

} // namespace zelko
