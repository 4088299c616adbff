#pragma once
// "Setup": a thin window over SetupLogic. Option controls are made from the
// logic's table of options; each writes its setting the moment it changes.
// The users and each group of options are a page of their own ("Users",
// "Receipt Options", …), so every option reads whole on a 1024×768 screen.

#include "app/SetupLogic.h"

#include <QDialog>
#include <functional>
#include <map>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zelko {

class DatasetGrid;
class Prompts;
class TDataForm2;

class TUserForm : public QDialog {
    Q_OBJECT
public:
    TUserForm(TDataForm2& dataForm, Prompts& prompts, QWidget* parent = nullptr);

    SetupLogic& logic() { return m_logic; }
    void Open();

    DatasetGrid* UsersGrid = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* RetypeEdit = nullptr;
    QPlainTextEdit* HeadingEdit = nullptr;
    QPlainTextEdit* FooterEdit = nullptr;
    QLineEdit* LastInvNoEdit = nullptr;
    QLineEdit* LastPurchaseInvNoEdit = nullptr;
    QPushButton* ImportButton = nullptr;
    QTabWidget* Pages = nullptr;
    // The control of each option, by its settings key.
    std::map<QString, QWidget*> OptionControls;

protected:
    void reject() override;

private:
    QWidget* buildUsers();
    void buildOptions();
    void act(const std::function<void()>& action);
    void readFields();
    void applyView();

    TDataForm2& m_data;
    Prompts& m_prompts;
    SetupLogic m_logic;
};

} // namespace zelko
