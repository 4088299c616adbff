/*
 * Builds the Setup dialog: a Users tab with an editable grid over the user dataset, password
 * fields and action buttons, then one scrollable tab per option group taken from
 * SetupLogic::Options(). Most buttons and controls run their logic call through act(), which
 * copies the typed fields into the logic's View, runs the call under RunAction with the prompts,
 * and then pushes the View back into the widgets. The option controls show nothing stored until
 * Open() fills them with their signals blocked. reject() commits any pending grid edit and lets
 * the logic close before the dialog goes away.
 */
#include "app/UserForm.h"

#include "accounting/ui/LMSettingsForm.h"
#include "core/DataForm2.h"
#include "core/Dataset.h"
#include "core/Prompts.h"
#include "core/UserAction.h"
#include "core/ui/DatasetGrid.h"
#include "core/ui/DatasetModel.h"
#include "core/ui/NamedComboBox.h"
#include "print/ui/PrintOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Auto-default is turned off because QDialog makes its push buttons auto-default, and then Enter
// in any line edit would press one of them; Enter is wired explicitly where it is wanted.
QPushButton* button(const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

// Pages must exist before buildOptions adds its tabs to it, and the Users tab is added first so
// that it stays the first page.
TUserForm::TUserForm(TDataForm2& dataForm, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_data(dataForm), m_prompts(prompts), m_logic(dataForm, prompts) {
    setObjectName(u"UserForm"_s);
    setWindowTitle(u"Setup"_s);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget;
    Pages->setObjectName(u"SetupPages"_s);
    Pages->addTab(buildUsers(), u"Users"_s);
    buildOptions();
    layout->addWidget(Pages);
    // Within a 1024×768 screen, with room for its task bar.
    resize(900, 620);
}

QWidget* TUserForm::buildUsers() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    UsersGrid = new DatasetGrid;
    UsersGrid->setObjectName(u"UsersGrid"_s);
    UsersGrid->setAccessibleName(u"Users"_s);
    UsersGrid->setDataset(m_data.User_db, {{u"Nr"_s, QString(), GridColumn::Plain, true},
                                           {u"UserName"_s},
                                           {u"Rights"_s}});
    // Errors raised while editing the dataset through the grid are shown through the same prompts
    // as every other message.
    UsersGrid->datasetModel()->onError = [this](const QString& m) { m_prompts.Message(m); };
    // Names and rights are typed in place: a key starts editing its cell.
    UsersGrid->datasetModel()->setEditable(true);
    UsersGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Clicking a row goes through act, so the password fields are read before the logic reacts and
    // the View is applied after it.
    connect(UsersGrid, &QAbstractItemView::clicked, this, [this] { act([this] { m_logic.UserClicked(); }); });
    grid->addWidget(UsersGrid, 0, 0, 1, 3);
    auto* legend = new QLabel(u"Rights\n\n3 - POS\n4 - POS Manager\n5 - Everything"_s);
    grid->addWidget(legend, 0, 3);

    // Each edit gets an object name to be found by, and its caption as its accessible name.
    auto line = [](const QString& caption, const QString& name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setAccessibleName(caption);
        return e;
    };
    PasswordEdit = line(u"Password"_s, u"PasswordEdit"_s);
    RetypeEdit = line(u"Retype Password"_s, u"RetypeEdit"_s);
    for (QLineEdit* e : {PasswordEdit, RetypeEdit}) e->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    // Each label is made the buddy of its edit, which ties the caption to the field for mnemonics
    // and for screen readers.
    for (auto [caption, edit] : {std::pair{u"Password"_s, PasswordEdit}, std::pair{u"Retype Password"_s, RetypeEdit}}) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    grid->addLayout(form, 1, 0, 1, 4);
    auto* setPassword = button(u"Set Password:"_s, u"SetPasswordButton"_s);
    connect(setPassword, &QPushButton::clicked, this, [this] { act([this] { m_logic.SetPassword(); }); });
    // Pressing Enter in the retype field clicks Set Password, so the second entry also submits.
    connect(RetypeEdit, &QLineEdit::returnPressed, setPassword, &QPushButton::click);
    auto* insert = button(u"Insert"_s, u"InsertButton"_s);
    connect(insert, &QPushButton::clicked, this, [this] { act([this] { m_logic.Insert(); }); });
    auto* save = button(u"Save"_s, u"SaveButton"_s);
    // commitEditing runs first so that a cell still open in its editor is written to the dataset
    // before the logic saves.
    connect(save, &QPushButton::clicked, this, [this] {
        UsersGrid->commitEditing();
        act([this] { m_logic.Save(); });
    });
    auto* remove = button(u"Delete User"_s, u"DeleteUserButton"_s);
    connect(remove, &QPushButton::clicked, this, [this] { act([this] { m_logic.DeleteUser(); }); });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {setPassword, insert, save, remove}) buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 4);

    LastInvNoEdit = line(u"Last Inv No:"_s, u"LastInvNoEdit"_s);
    LastPurchaseInvNoEdit = line(u"Last Purchase Inv No:"_s, u"LastPurchaseInvNoEdit"_s);
    auto* numbers = new QFormLayout;
    for (auto [caption, edit] : {std::pair{u"Last Inv No:"_s, LastInvNoEdit},
                                 std::pair{u"Last Purchase Inv No:"_s, LastPurchaseInvNoEdit}}) {
        // The validator limits typing to whole numbers from 0 up to the largest int, and it is
        // owned by its edit.
        edit->setValidator(new QIntValidator(0, 2147483647, edit));
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        numbers->addRow(label, edit);
    }
    grid->addLayout(numbers, 3, 0, 1, 4);

    auto* kick = button(u"Test Kick Drawer"_s, u"TestKickDrawerButton"_s);
    connect(kick, &QPushButton::clicked, this, [this] { act([this] { m_logic.TestKickDrawer(); }); });
    auto* testReceipt = button(u"Test Receipt"_s, u"TestReceiptButton"_s);
    testReceipt->setToolTip(
        u"Prints a sample receipt with the heading and footer and opens the drawer"_s);
    // The logic is handed a print callback rather than a widget: the callback lets the user choose
    // the output through PrintWithOutputChoice, with this dialog as the parent.
    connect(testReceipt, &QPushButton::clicked, this, [this] {
        act([this] {
            m_logic.TestReceipt(
                [this](const QString& title, const std::function<void(PageWriter&)>& render) {
                    PrintWithOutputChoice(this, m_prompts, title, render);
                });
        });
    });
    auto* ping = button(u"Test Connection"_s, u"TestConnectionButton"_s);
    // The button is disabled for the duration of the call so it cannot be started again, and it is
    // re-enabled once act returns.
    connect(ping, &QPushButton::clicked, this, [this, ping] {
        ping->setEnabled(false); // the window stays responsive while it pings
        act([this] { m_logic.TestConnection(); });
        ping->setEnabled(true);
    });
    ImportButton = button(u"Import Users from Hq"_s, u"ImportUsersButton"_s);
    connect(ImportButton, &QPushButton::clicked, this, [this] { act([this] { m_logic.ImportUsers(); }); });
    auto* ledgermate = button(u"Ledgermate Setup"_s, u"LedgermateSetupButton"_s);
    // The settings dialog runs modally on the stack and bypasses act, so the Setup View is neither
    // read nor applied around it.
    connect(ledgermate, &QPushButton::clicked, this, [this] {
        TLMSettingsForm settings(*m_data.Settings, m_prompts, this);
        settings.exec();
    });
    auto* close = button(u"Close"_s, u"CloseButton"_s);
    // Close goes through reject, the same path taken by Escape and by closing the window, so the
    // final commit and the logic's Close always run.
    connect(close, &QPushButton::clicked, this, &TUserForm::reject);
    auto* more = new QHBoxLayout;
    for (QPushButton* b : {kick, testReceipt, ping, ImportButton, ledgermate, close})
        more->addWidget(b);
    grid->addLayout(more, 4, 0, 1, 4);
    return box;
}

void TUserForm::buildOptions() {
    // A page a group, in the order of the options; a page taller than the
    // window scrolls up and down, never sideways.
    std::map<QString, QFormLayout*> groups;
    // Creates a group's page the first time that group is named and returns its form afterwards.
    // Tabs therefore follow the order in which groups first appear, and Receipt Options comes
    // first because it is asked for before the loop.
    auto formOf = [&](const QString& group) {
        auto& form = groups[group];
        if (!form) {
            auto* page = new QWidget;
            form = new QFormLayout(page);
            // Long rows put the field under its label instead of widening the page. Together with
            // a resizable widget and no horizontal bar, the page keeps the viewport's width and
            // scrolls only vertically.
            form->setRowWrapPolicy(QFormLayout::WrapLongRows);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            auto* scroll = new QScrollArea;
            scroll->setObjectName(group + u" Page"_s);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(page);
            Pages->addTab(scroll, group);
        }
        return form;
    };
    // Receipt heading and footer, saved by their buttons.
    QFormLayout* receipt = formOf(u"Receipt Options"_s);
    HeadingEdit = new QPlainTextEdit;
    HeadingEdit->setObjectName(u"HeadingEdit"_s);
    HeadingEdit->setToolTip(u"Receipt Heading Space"_s);
    HeadingEdit->setAccessibleName(u"Receipt Heading Space"_s);
    FooterEdit = new QPlainTextEdit;
    FooterEdit->setObjectName(u"FooterEdit"_s);
    FooterEdit->setAccessibleName(u"Receipt Footer"_s);
    for (QPlainTextEdit* e : {HeadingEdit, FooterEdit}) e->setMaximumHeight(80);
    auto* saveHeading = button(u"Save Heading"_s, u"SaveHeadingButton"_s);
    connect(saveHeading, &QPushButton::clicked, this, [this] {
        readFields();
        act([this] { m_logic.SaveHeading(); });
    });
    auto* saveFooter = button(u"Save Footer"_s, u"SaveFooterButton"_s);
    connect(saveFooter, &QPushButton::clicked, this, [this] {
        readFields();
        act([this] { m_logic.SaveFooter(); });
    });
    // The edit sits in the label column and its save button in the field column.
    receipt->addRow(HeadingEdit, saveHeading);
    receipt->addRow(FooterEdit, saveFooter);

    // One control per option, chosen by its kind: a check box, a list, or otherwise a line edit,
    // which covers text, numbers and files. Open() looks up every option's control by key with
    // at(), so each option must get one here.
    for (const SetupLogic::Option& o : SetupLogic::Options()) {
        QFormLayout* form = formOf(o.group);
        using K = SetupLogic::Option::Kind;
        QWidget* control = nullptr;
        if (o.kind == K::Check) {
            auto* check = new QCheckBox(o.caption);
            connect(check, &QCheckBox::toggled, this,
                    [this, o](bool on) { act([this, o, on] { m_logic.Change(o, on ? u"-1"_s : u"0"_s); }); });
            form->addRow(check);
            control = check;
        } else if (o.kind == K::List) {
            auto* list = new NamedComboBox;
            list->addItems(o.items);
            // textActivated fires only on a user's choice. The list is then reset to the stored
            // value with signals blocked so that the reset does not write again; findText gives -1
            // when the stored value is not among the items, which leaves the list blank.
            connect(list, &QComboBox::textActivated, this, [this, o, list](const QString& item) {
                act([this, o, item] { m_logic.Change(o, item); });
                // A device found shows as the port name now mapped to it.
                const QSignalBlocker quiet(list);
                list->setCurrentIndex(list->findText(m_logic.Value(o)));
            });
            control = list;
        } else {
            auto* edit = new QLineEdit;
            // A width of zero or less leaves the length unlimited.
            if (o.width > 0) edit->setMaxLength(o.width);
            // Texts are written as they are typed; numbers when the field is
            // left, checked against their range by the logic: a refused one
            // is said so and the stored value shows again.
            if (o.kind == K::Text)
                connect(edit, &QLineEdit::textEdited, this,
                        [this, o](const QString& t) { act([this, o, t] { m_logic.Change(o, t); }); });
            else
                connect(edit, &QLineEdit::editingFinished, this, [this, o, edit] {
                    // Leaving a field whose text already matches the stored value writes nothing.
                    if (edit->text() == m_logic.Value(o)) return;
                    bool stored = false;
                    // stored stays false unless Change returns true, so a refused value, such as
                    // text outside the logic's range, is replaced by the stored one.
                    act([this, o, edit, &stored] { stored = m_logic.Change(o, edit->text()); });
                    if (!stored) edit->setText(m_logic.Value(o));
                });
            control = edit;
        }
        control->setObjectName(o.key + u"Control"_s);
        control->setAccessibleName(o.caption);
        // File options were built as line edits in the branch above, which is what the static_cast
        // relies on; the edit stretches and the button keeps its natural size. Check options get
        // no separate label because the box carries its own caption.
        if (o.kind == K::File) {
            // "..." chooses the file; the field shows what was stored.
            auto* edit = static_cast<QLineEdit*>(control);
            auto* choose = button(u"..."_s, o.key + u"ChooseButton"_s);
            choose->setAccessibleName(u"Choose "_s + o.caption);
            // After choosing, the field shows whatever is stored, whether or not a new file was
            // picked.
            connect(choose, &QPushButton::clicked, this, [this, o, edit] {
                act([this, o] { m_logic.ChooseFile(o); });
                edit->setText(m_logic.Value(o));
            });
            auto* row = new QHBoxLayout;
            row->addWidget(edit, 1);
            row->addWidget(choose);
            auto* label = new QLabel(o.caption);
            label->setBuddy(edit);
            form->addRow(label, row);
        } else if (o.kind != K::Check) {
            auto* label = new QLabel(o.caption);
            label->setBuddy(control);
            form->addRow(label, control);
        }
        OptionControls[o.key] = control;
    }
    // The backup folder's buttons, under its options.
    auto* backupNow = button(u"Backup Now"_s, u"BackupNowButton"_s);
    auto* checkBackup = button(u"Check Last Backup"_s, u"CheckBackupButton"_s);
    checkBackup->setToolTip(u"Restores the newest backup into a scratch database to show it loads"_s);
    // Both buttons share one handler through a member-function pointer.
    for (auto [b, run] : {std::pair{backupNow, &SetupLogic::BackupNow},
                          std::pair{checkBackup, &SetupLogic::CheckLastBackup}})
        connect(b, &QPushButton::clicked, this, [this, run] {
            // The wait cursor covers the synchronous run. Override cursors stack, so every set
            // must be matched by this restore.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            act([this, run] { (m_logic.*run)(); });
            QApplication::restoreOverrideCursor();
        });
    auto* backupButtons = new QHBoxLayout;
    backupButtons->addWidget(backupNow);
    backupButtons->addWidget(checkBackup);
    backupButtons->addStretch();
    // If the options include a Daily Backup group, the buttons go under its options; otherwise
    // this call adds a new page at the end.
    formOf(u"Daily Backup"_s)->addRow(backupButtons);
}

void TUserForm::Open() {
    // The logic loads through act, so its View is applied once here.
    act([this] { m_logic.Open(); });
    // The controls show what is stored; filling them writes nothing.
    for (const SetupLogic::Option& o : SetupLogic::Options()) {
        QWidget* control = OptionControls.at(o.key);
        // The blocker lasts one iteration, so no toggled, activated or edited signal writes the
        // value back.
        const QSignalBlocker quiet(control);
        const QString value = m_logic.Value(o);
        if (auto* check = qobject_cast<QCheckBox*>(control))
            check->setChecked(m_logic.Checked(o));
        else if (auto* list = qobject_cast<QComboBox*>(control)) {
            list->clear();
            // The items are refreshed from Choices, which may differ from the items the list was
            // built with.
            list->addItems(m_logic.Choices(o));           // with the devices found now
            list->setCurrentIndex(list->findText(value)); // -1: shows nothing
        } else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(value);
    }
    HeadingEdit->setPlainText(m_logic.view().heading);
    FooterEdit->setPlainText(m_logic.view().footer);
    LastInvNoEdit->setText(m_logic.view().lastInvNo);
    LastPurchaseInvNoEdit->setText(m_logic.view().lastPurchaseInvNo);
    // Applied again after the fields are filled, so the password fields and the import button
    // match the loaded View.
    applyView();
}

// Order matters: readFields gives the logic the text as it is typed now, and applyView shows what
// the logic changed, such as cleared passwords or focus requests.
void TUserForm::act(const std::function<void()>& action) {
    readFields();
    RunAction(m_prompts, action);
    applyView();
}

// Only these six free-text fields are copied; option controls write through their own signals.
void TUserForm::readFields() {
    SetupLogic::View& v = m_logic.view();
    v.password1 = PasswordEdit->text();
    v.password2 = RetypeEdit->text();
    v.heading = HeadingEdit->toPlainText();
    v.footer = FooterEdit->toPlainText();
    v.lastInvNo = LastInvNoEdit->text();
    v.lastPurchaseInvNo = LastPurchaseInvNoEdit->text();
}

void TUserForm::applyView() {
    SetupLogic::View& v = m_logic.view();
    // Text is set only when it differs, which leaves the cursor and the edit's signals untouched
    // when nothing changed.
    if (PasswordEdit->text() != v.password1) PasswordEdit->setText(v.password1);
    if (RetypeEdit->text() != v.password2) RetypeEdit->setText(v.password2);
    ImportButton->setEnabled(v.importEnabled);
    if (v.focusPassword) PasswordEdit->setFocus();
    if (v.focusGrid) {
        // A new user: the name is typed first.
        UsersGrid->setFocus();
        const Dataset& users = m_data.User_db;
        // Only a row being inserted gets its editor: RecNo() is used as the model row, and column
        // 1 is UserName.
        if (users.State() == DataState::Insert) {
            const QModelIndex name = UsersGrid->model()->index(users.RecNo(), 1);
            UsersGrid->setCurrentIndex(name);
            UsersGrid->edit(name);
        }
    }
    // The focus requests are one-shot, so a later act does not move focus again.
    v.focusPassword = v.focusGrid = false;
}

void TUserForm::reject() {
    UsersGrid->commitEditing();
    // The grid edit and the typed fields are taken in before Close, and RunAction is used without
    // act because no View needs applying to a closing window.
    readFields();
    // The window closes even when storing the last numbers failed: the
    // message says what was not stored.
    RunAction(m_prompts, [this] { m_logic.Close(); });
    QDialog::reject();
}

} // namespace zelko
