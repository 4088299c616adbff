/*
 * The "To do Menu" dialog, whose two menus and two-column button grid are built from
 * ListsMenuLogic's static tables. Each item hands its command to m_logic.Press through act.
 * TListsMenu also implements ListsWindows, so the logic calls back into it to open the cash-up,
 * list and stock-report forms as nested modal dialogs. After every action, and on every show,
 * ApplyView copies the logic's View into the buttons' enabled state and the status label.
 */
#include "app/ListsMenuForm.h"

#include "cashup/ui/CashUpForm.h"
#include "cashup/ui/ListsForms.h"
#include "stock/ui/StockReportsForm.h"
#include "core/UserAction.h"
#include "core/ui/ProgressWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

// m_progress is declared before m_logic, so it is built first and can be passed as *m_progress.
// The ProgressWindow is parented to the dialog and is destroyed with it.
TListsMenu::TListsMenu(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_data(data),
      m_prompts(prompts), m_progress(new ProgressWindow(this)), m_logic(data, prompts, *m_progress, *this) {
    setObjectName(u"ListsMenu"_s);
    setWindowTitle(u"To do Menu"_s);

    auto* menuBar = new QMenuBar;
    auto addRuns = [this](QMenu* menu, const std::vector<Command>& commands, int breakAfter) {
        int n = 0;
        for (Command c : commands) {
            // A separator goes before the item at index breakAfter, so 4 puts one between the
            // fourth and fifth items. With -1 it never matches, because n starts at 0.
            if (n++ == breakAfter) menu->addSeparator();
            QAction* a = menu->addAction(QString::fromUtf16(RuleFor(c).caption));
            connect(a, &QAction::triggered, this, [this, c] { act([this, c] { m_logic.Press(c); }); });
        }
    };
    addRuns(menuBar->addMenu(u"Extra Runs"_s), ListsMenuLogic::ExtraRuns(), 4);
    addRuns(menuBar->addMenu(u"One Time Fixes"_s), ListsMenuLogic::OneTimeFixes(), -1);

    auto* grid = new QGridLayout;
    int i = 0;
    for (const ListsMenuLogic::Button& b : ListsMenuLogic::Buttons()) {
        auto* button = new QPushButton(QString::fromUtf16(RuleFor(b.command).caption));
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        button->setMinimumHeight(40);
        const Command c = b.command;
        connect(button, &QPushButton::clicked, this, [this, c] { act([this, c] { m_logic.Press(c); }); });
        // Buttons fill two columns row by row; for example, the sixth button (i = 5) lands at row
        // 2, column 1.
        grid->addWidget(button, i / 2, i % 2);
        // ApplyView looks up three commands with at(), so those commands must be in Buttons().
        m_buttons[c] = button;
        ++i;
    }
    m_status = new QLabel;
    m_status->setObjectName(u"StatusLabel"_s);
    auto* close = new QPushButton(u"Close"_s);
    close->setObjectName(u"BitBtn1"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(grid);
    layout->addWidget(m_status);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TListsMenu::OpenCashUp() {
    TCashUpForm form(m_data, m_prompts, this);
    form.Open();
    form.exec();
}

void TListsMenu::OpenInvoiceLists() {
    TInvoiceListsForm form(m_data, m_prompts, this);
    form.Open();
    form.exec();
}

void TListsMenu::OpenCashupLists() {
    TCashupListForm form(m_data, m_prompts, this);
    form.Open();
    form.exec();
}

void TListsMenu::OpenStockReports() {
    TStockReportsForm form(m_data, m_prompts, this);
    form.Open();
    form.exec();
}

void TListsMenu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The enabling rules are re-read on every show, so settings changed elsewhere take effect when
    // the menu reappears.
    act([this] { m_logic.Show(); });
}

void TListsMenu::act(const std::function<void()>& action) {
    RunAction(m_prompts, action);
    // ApplyView runs after every action, so the widgets reflect whatever View the action left.
    ApplyView();
}

void TListsMenu::ApplyView() {
    const ListsMenuLogic::View& v = m_logic.view();
    m_buttons.at(Command::ListsStockFromLM)->setEnabled(v.stockFromLMEnabled);
    m_buttons.at(Command::ListsStockFromHQ)->setEnabled(v.hqEnabled);
    m_buttons.at(Command::ListsSendTransactions)->setEnabled(v.hqEnabled);
    // An empty status clears the line under the buttons.
    m_status->setText(v.status);
}

} // namespace zelko
