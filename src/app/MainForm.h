#pragma once
// TMainForm: the program's shell window, a thin widget over MainLogic.

#include "app/MainLogic.h"

#include <QMainWindow>
#include <map>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace zelko {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(MainLogic& logic, QWidget* parent = nullptr);

    // Runs the showing step; false when the program must end.
    bool Start();
    // Copies the view into the widgets ("painting"): which login box shows,
    // captions, status panels, enabled and visible commands.
    void ApplyView();

    QToolButton* Button(Command command) const;
    QAction* MenuAction(Command command) const;

    QGroupBox* DbLoginBox = nullptr;
    QLineEdit* DbLoginEdit = nullptr;
    QLineEdit* DbPasswordEdit = nullptr;
    QLineEdit* DbIpEdit = nullptr;
    QCheckBox* CreateUserCheck = nullptr;
    QPushButton* DbLoginButton = nullptr;
    QGroupBox* UserLoginBox = nullptr;
    QLineEdit* UserLoginEdit = nullptr;
    QLineEdit* UserPasswordEdit = nullptr;
    QPushButton* UserLoginButton = nullptr;
    QWidget* PurchasePanel = nullptr;
    QLabel* StatusUser = nullptr;
    QLabel* StatusServer = nullptr;
    QLabel* BackupWarning = nullptr; // shown while the last good backup is old

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* addToolButton(Command command, const QString& hint, const QString& objectName);
    void readFields();
    void run(Command command);
    void databaseLogin();
    void userLogin();

    MainLogic& m_logic;
    std::map<Command, QToolButton*> m_buttons;
    std::map<Command, QAction*> m_actions;
    QPushButton* m_purchaseInv = nullptr;
    QPushButton* m_requisitions = nullptr;
    QPushButton* m_orders = nullptr;
    QAction* m_housingAction = nullptr;
    bool m_dbBoxShown = false, m_userBoxShown = false;
    bool m_closing = false;
};

} // namespace zelko
