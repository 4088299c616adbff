/*
 * The program's main window: a toolbar of commands, an Edit menu, a purchase sub-panel, two login
 * group boxes and status-bar labels, all driven by MainLogic. Each user action follows the same
 * order: readFields copies the edits into the logic's View, one MainLogic method runs, then
 * ApplyView copies the View back into every widget. ApplyView is the only place where captions,
 * enabling and visibility change. A five-minute timer calls BackupTick, and closeEvent asks the
 * logic before the window may close.
 */
#include "app/MainForm.h"

#include "core/ui/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The label's buddy lets its mnemonic move focus to the edit. The caption doubles as the
// accessible name, and password fields mask their input.
QLineEdit* addField(QFormLayout* form, const QString& caption, const QString& objectName,
                    bool password = false) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    if (password) edit->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    edit->setAccessibleName(caption);
    form->addRow(label, edit);
    return edit;
}

} // namespace

TMainForm::TMainForm(MainLogic& logic, QWidget* parent) : QMainWindow(parent), m_logic(logic) {
    setObjectName(u"MainForm"_s);
    setWindowTitle(m_logic.view().caption);

    // Toolbar of large buttons, left to right.
    auto* toolbar = addToolBar(u"Main"_s);
    // addToolButton finds the toolbar by this object name, so it must be named before the first
    // addToolButton call.
    toolbar->setObjectName(u"MainToolBar"_s);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(48, 48));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The call order sets the left-to-right order. Each command needs an entry in addToolButton's
    // icon map, because at() throws otherwise.
    addToolButton(Command::PointOfSale, u"Point of Sale"_s, u"PointOfSaleButton"_s);
    addToolButton(Command::PurchasePanel, u"Purchase Invoices"_s, u"PurchaseButton"_s);
    addToolButton(Command::LayBuy, u"Lay Buy"_s, u"LayBuyButton"_s);
    addToolButton(Command::StockAdmin, u"Stock Admin"_s, u"StockAdminButton"_s);
    addToolButton(Command::BranchAdmin, u"Branch Admin"_s, u"BranchAdminButton"_s);
    addToolButton(Command::VariousLists, u"Various Lists or Runs"_s, u"ListsButton"_s);
    addToolButton(Command::HousingPlugin, u"Housing Plugin"_s, u"HousingButton"_s);
    // Log Out and Exit have no Command, are not stored in m_buttons, and Button() returns nullptr
    // for them.
    auto* logOut = new QToolButton;
    logOut->setObjectName(u"LogOutButton"_s);
    logOut->setText(u"Log Out"_s);
    logOut->setToolTip(u"Log Out"_s);
    logOut->setAccessibleName(u"Log Out"_s);
    logOut->setIcon(ThemeIcon(u"system-log-out"_s, QStyle::SP_DialogCancelButton));
    logOut->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->addWidget(logOut);
    auto* exitButton = new QToolButton;
    exitButton->setObjectName(u"ExitButton"_s);
    exitButton->setText(u"Exit Program"_s);
    exitButton->setToolTip(u"Exit Program"_s);
    exitButton->setAccessibleName(u"Exit Program"_s);
    exitButton->setIcon(ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton));
    exitButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->addWidget(exitButton);
    connect(logOut, &QToolButton::clicked, this, [this] {
        // Log Out calls the logic without readFields, then shows the resulting View.
        m_logic.LogOut();
        ApplyView();
    });
    // Exit goes through close(), so closeEvent's checks still apply.
    connect(exitButton, &QToolButton::clicked, this, &QWidget::close);

    // Menu "Edit".
    QMenu* edit = menuBar()->addMenu(u"&Edit"_s);
    const std::pair<Command, QString> items[] = {{Command::Setup, u"Setup"_s},
                                                 {Command::RebuildTables, u"Rebuild Tables"_s},
                                                 {Command::Backup, u"Backup"_s},
                                                 {Command::Restore, u"Restore"_s},
                                                 {Command::ClearProgram, u"Clear Program"_s}};
    for (const auto& [command, caption] : items) {
        QAction* action = edit->addAction(caption);
        // Spaces are dropped from the caption, so "Rebuild Tables" becomes "RebuildTablesAction".
        action->setObjectName(QString(caption).remove(u' ') + u"Action"_s);
        // The copy exists because a structured binding cannot be captured by a lambda before
        // C++20.
        const Command c = command;
        connect(action, &QAction::triggered, this, [this, c] { run(c); });
        m_actions[command] = action;
    }

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);

    // The panel the "Purchase Invoices" button shows and hides.
    PurchasePanel = new QWidget;
    PurchasePanel->setObjectName(u"PurchasePanel"_s);
    auto* panelLayout = new QHBoxLayout(PurchasePanel);
    m_purchaseInv = new QPushButton(u"Purchase Inv"_s);
    m_purchaseInv->setObjectName(u"PurchaseInvButton"_s);
    m_requisitions = new QPushButton(u"Requisitions"_s);
    m_requisitions->setObjectName(u"RequisitionsButton"_s);
    m_orders = new QPushButton(u"Orders"_s);
    m_orders->setObjectName(u"OrdersButton"_s);
    for (QPushButton* b : {m_purchaseInv, m_requisitions, m_orders})
        panelLayout->addWidget(b);
    panelLayout->addStretch();
    // The three panel buttons run their own commands, separate from the PurchasePanel button that
    // shows the panel.
    connect(m_purchaseInv, &QPushButton::clicked, this, [this] { run(Command::PurchaseInv); });
    connect(m_requisitions, &QPushButton::clicked, this, [this] { run(Command::Requisitions); });
    connect(m_orders, &QPushButton::clicked, this, [this] { run(Command::Orders); });
    layout->addWidget(PurchasePanel);

    auto* boxes = new QHBoxLayout;
    DbLoginBox = new QGroupBox(u"Database Login:"_s);
    DbLoginBox->setObjectName(u"DbLoginBox"_s);
    auto* dbForm = new QFormLayout(DbLoginBox);
    DbLoginEdit = addField(dbForm, u"Login:"_s, u"DbLoginEdit"_s);
    DbPasswordEdit = addField(dbForm, u"Password:"_s, u"DbPasswordEdit"_s, true);
    DbIpEdit = addField(dbForm, u"Ip:"_s, u"DbIpEdit"_s);
    CreateUserCheck = new QCheckBox(u"Create User"_s);
    CreateUserCheck->setObjectName(u"CreateUserCheck"_s);
    dbForm->addRow(QString(), CreateUserCheck);
    DbLoginButton = new QPushButton(u"Login"_s);
    DbLoginButton->setObjectName(u"DbLoginButton"_s);
    dbForm->addRow(QString(), DbLoginButton);

    UserLoginBox = new QGroupBox(u"User Login:"_s);
    UserLoginBox->setObjectName(u"UserLoginBox"_s);
    auto* userForm = new QFormLayout(UserLoginBox);
    UserLoginEdit = addField(userForm, u"Login:"_s, u"UserLoginEdit"_s);
    UserPasswordEdit = addField(userForm, u"Password:"_s, u"UserPasswordEdit"_s, true);
    UserLoginEdit->setMaxLength(45); // user_db.UserName
    // The password gets the same 45-character limit as the login.
    UserPasswordEdit->setMaxLength(45);
    UserLoginButton = new QPushButton(u"Login"_s);
    UserLoginButton->setObjectName(u"UserLoginButton"_s);
    userForm->addRow(QString(), UserLoginButton);

    // Both boxes start hidden; ApplyView shows whichever the View asks for.
    for (QGroupBox* box : {DbLoginBox, UserLoginBox}) {
        box->setMaximumWidth(360);
        box->hide();
    }
    boxes->addStretch();
    boxes->addWidget(DbLoginBox);
    boxes->addWidget(UserLoginBox);
    boxes->addStretch();
    layout->addStretch();
    layout->addLayout(boxes);
    // The stretch of 2 below against 1 above puts the login boxes about a third of the way down.
    layout->addStretch(2);
    setCentralWidget(central);

    connect(DbLoginButton, &QPushButton::clicked, this, &TMainForm::databaseLogin);
    // Enter in the password or IP field logs in, while Enter in the login field only moves to the
    // password.
    connect(DbPasswordEdit, &QLineEdit::returnPressed, this, &TMainForm::databaseLogin);
    connect(DbIpEdit, &QLineEdit::returnPressed, this, &TMainForm::databaseLogin);
    // qOverload<> picks the setFocus overload that takes no arguments.
    connect(DbLoginEdit, &QLineEdit::returnPressed, DbPasswordEdit,
            qOverload<>(&QWidget::setFocus));
    connect(UserLoginButton, &QPushButton::clicked, this, &TMainForm::userLogin);
    connect(UserPasswordEdit, &QLineEdit::returnPressed, this, &TMainForm::userLogin);
    connect(UserLoginEdit, &QLineEdit::returnPressed, UserPasswordEdit,
            qOverload<>(&QWidget::setFocus));

    StatusUser = new QLabel;
    StatusUser->setObjectName(u"StatusUser"_s);
    StatusUser->setMinimumWidth(180);
    StatusServer = new QLabel;
    StatusServer->setObjectName(u"StatusServer"_s);
    StatusServer->setMinimumWidth(100);
    statusBar()->addWidget(StatusUser);
    statusBar()->addWidget(StatusServer);
    BackupWarning = new QLabel;
    BackupWarning->setObjectName(u"BackupWarning"_s);
    BackupWarning->setStyleSheet(u"QLabel { color: #b00000; font-weight: bold; }"_s);
    // A permanent widget sits at the right and is not covered by showMessage texts.
    statusBar()->addPermanentWidget(BackupWarning);
    // The backup's warning and the daily backup's start, every few minutes.
    auto* backupTimer = new QTimer(this);
    // 5 * 60 * 1000 = 300000 ms, or five minutes.
    backupTimer->setInterval(5 * 60 * 1000);
    connect(backupTimer, &QTimer::timeout, this, [this] {
        m_logic.BackupTick(QDateTime::currentDateTime()); // files only: no database statement
        ApplyView();
    });
    backupTimer->start();
    // The first ApplyView shows the View as it stands now; Start later calls Show and applies it
    // again.
    ApplyView();
}

QToolButton* TMainForm::addToolButton(Command command, const QString& hint,
                                      const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(hint);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // One theme, one size (the toolbar's 48 pixels), an icon whose meaning
    // fits each command.
    struct Icon {
        const char16_t* name;
        QStyle::StandardPixmap fallback;
    };
    // The map is built once and shared by every call; a command missing from it makes at() throw.
    static const std::map<Command, Icon> icons = {
        {Command::PointOfSale, {u"accessories-calculator", QStyle::SP_DesktopIcon}},
        {Command::PurchasePanel, {u"x-office-document", QStyle::SP_FileDialogDetailedView}},
        {Command::LayBuy, {u"x-office-calendar", QStyle::SP_FileDialogInfoView}},
        {Command::StockAdmin, {u"package-x-generic", QStyle::SP_DirIcon}},
        {Command::BranchAdmin, {u"network-workgroup", QStyle::SP_DriveNetIcon}},
        {Command::VariousLists, {u"x-office-spreadsheet", QStyle::SP_FileDialogListView}},
        {Command::HousingPlugin, {u"go-home", QStyle::SP_ComputerIcon}}};
    const Icon& icon = icons.at(command);
    button->setIcon(ThemeIcon(QString::fromUtf16(icon.name), icon.fallback));
    // The QAction that addWidget returns is kept only for the housing button, because visibility
    // inside a toolbar goes through it.
    QAction* action = findChild<QToolBar*>(u"MainToolBar"_s)->addWidget(button);
    if (command == Command::HousingPlugin) m_housingAction = action;
    connect(button, &QToolButton::clicked, this, [this, command] { run(command); });
    m_buttons[command] = button;
    return button;
}

QToolButton* TMainForm::Button(Command command) const {
    // Returns nullptr for any command without a toolbar button.
    auto it = m_buttons.find(command);
    return it == m_buttons.end() ? nullptr : it->second;
}

QAction* TMainForm::MenuAction(Command command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

bool TMainForm::Start() {
    // ApplyView runs whether Show succeeds or not, and the result goes back to the caller.
    const bool ok = m_logic.Show();
    ApplyView();
    return ok;
}

void TMainForm::ApplyView() {
    const MainLogic::View& v = m_logic.view();
    setWindowTitle(v.caption);
    DbLoginEdit->setText(v.dbLogin);
    DbPasswordEdit->setText(v.dbPassword);
    DbIpEdit->setText(v.dbIp);
    CreateUserCheck->setChecked(v.createUser);
    UserLoginEdit->setText(v.userLogin);
    UserPasswordEdit->setText(v.userPassword);
    StatusUser->setText(v.statusUser);
    StatusServer->setText(v.statusServer);
    BackupWarning->setText(v.backupWarning);
    BackupWarning->setVisible(!v.backupWarning.isEmpty());

    // Never null, because the constructor always adds the PurchasePanel button.
    QToolButton* purchase = Button(Command::PurchasePanel);
    purchase->setToolTip(v.purchaseHint);
    purchase->setAccessibleName(v.purchaseHint);
    purchase->setText(v.purchaseHint);
    m_purchaseInv->setText(v.purchaseInvCaption);
    m_requisitions->setText(v.requisitionsCaption);
    m_orders->setEnabled(v.ordersEnabled);
    Button(Command::LayBuy)->setEnabled(v.layBuyEnabled);
    // A tool button inside a toolbar is shown and hidden through its action.
    m_housingAction->setVisible(v.housingVisible);
    PurchasePanel->setVisible(v.purchasePanelVisible);

    // Bring up the login box that is due and put the cursor in its first field;
    // a box already up keeps the cursor where the user has it.
    const bool showDb = v.showDbLogin == u"Yes";
    const bool showUser = v.showUserLogin == u"Yes";
    DbLoginBox->setVisible(showDb);
    UserLoginBox->setVisible(showUser);
    // m_dbBoxShown holds the previous state, so focus moves only when the box changes from hidden
    // to shown.
    if (showDb && !m_dbBoxShown) {
        DbLoginBox->raise();
        DbLoginEdit->setFocus();
    }
    if (showUser && !m_userBoxShown) {
        UserLoginBox->raise();
        UserLoginEdit->setFocus();
    }
    m_dbBoxShown = showDb;
    m_userBoxShown = showUser;
    // focusUserPassword is a one-time request: resetting it in the View stops the next ApplyView
    // from taking focus again. It runs after the box focus above, so the password field wins.
    if (showUser && v.focusUserPassword) {
        UserPasswordEdit->setFocus();
        UserPasswordEdit->selectAll();
        m_logic.view().focusUserPassword = false;
    }
}

// Must run before any logic call that reads the fields. ApplyView afterwards overwrites the edits,
// so any value the logic changed shows up.
void TMainForm::readFields() {
    MainLogic::View& v = m_logic.view();
    v.dbLogin = DbLoginEdit->text();
    v.dbPassword = DbPasswordEdit->text();
    v.dbIp = DbIpEdit->text();
    v.createUser = CreateUserCheck->isChecked();
    v.userLogin = UserLoginEdit->text();
    v.userPassword = UserPasswordEdit->text();
}

void TMainForm::run(Command command) {
    readFields();
    m_logic.Run(command);
    ApplyView();
}

void TMainForm::databaseLogin() {
    readFields();
    m_logic.DatabaseLogin();
    ApplyView();
}

void TMainForm::userLogin() {
    readFields();
    m_logic.UserLogin();
    ApplyView();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Once a close has been approved, a later close event, such as one raised during
    // m_logic.Close, is accepted without asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    // Not while another window holds the program (a backup or restore
    // running, a sale open): that window is finished first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        event->ignore();
        return;
    }
    // A false result from CloseQuery keeps the window open.
    if (!m_logic.CloseQuery()) {
        event->ignore();
        return;
    }
    // The flag is set before Close so that a nested close request is accepted directly.
    m_closing = true;
    m_logic.Close();
    event->accept();
}

} // namespace zelko
