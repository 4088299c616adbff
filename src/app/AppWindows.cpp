#include "app/AppWindows.h"

#include "app/ListsMenuForm.h"
#include "app/UserForm.h"
#include "cashup/ui/CashMovementDialog.h"
#include "core/DataForm2.h"
#include "core/Prompts.h"
#include "hq/ui/BranchForms.h"
#include "laybuy/ui/LayBuyForm.h"
#include "pos/ui/InvoiceForm.h"
#include "purchasing/ui/PurchaseForm.h"
#include "stock/ui/StockForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace zelko {

void AppWindows::OpenWindow(Command command, const QString& mode) {
    if (command == Command::PurchaseInv || command == Command::Orders || command == Command::Requisitions) {
        TPurchaseForm form(m_data, m_prompts, mode, m_mainWindow);
        form.Open();
        form.setWindowState(Qt::WindowMaximized);
        form.exec();
        return;
    }
    if (command == Command::PointOfSale) {
        TInvoiceForm form(m_data, m_prompts, *this, m_mainWindow);
        form.Open();
        form.exec();
        return;
    }
    if (command == Command::Setup) {
        TUserForm form(m_data, m_prompts, m_mainWindow);
        form.Open();
        form.exec();
        return;
    }
    if (command == Command::VariousLists) {
        TListsMenu menu(m_data, m_prompts, m_mainWindow);
        menu.exec();
        return;
    }
    if (command == Command::LayBuy) {
        TLayBuyForm form(m_data, m_prompts, nullptr, m_mainWindow);
        form.OpenMain();
        form.exec();
        return;
    }
    if (command == Command::BranchAdmin) {
        TBranchForm form(m_data, m_prompts, m_mainWindow);
        form.Open();
        form.exec();
        return;
    }
    if (command == Command::StockAdmin) {
        TStockForm form(m_data, m_prompts, m_mainWindow);
        form.Open();
        form.exec();
        return;
    }
    if (m_mainWindow)
        m_mainWindow->statusBar()->showMessage(QString::fromUtf16(RuleFor(command).caption) +
                                                   u" is not part of this release yet."_s,
                                               5000);
}

void AppWindows::OpenSaleLayBuy(InvoiceLogic& sale, QWidget* till) {
    TLayBuyForm layBuy(m_data, m_prompts, &sale, till);
    layBuy.OpenPos(sale.InvoiceTotal());
    layBuy.exec();
}

void AppWindows::OpenCashMovement(QWidget* till) {
    TCashMovementDialog dialog(m_data, m_prompts, till);
    dialog.exec();
}

void AppWindows::NoSale(QWidget* till) {
    ReceiptDrawer drawer(till, m_data, m_prompts);
    CashDrawer(m_data, m_prompts, drawer).NoSale();
}

void AppWindows::StartHousing(const QString& path) {
    // The shell's "open" action, without waiting.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_prompts.Message(u"Cannot start "_s + path);
}

namespace {
// The busy window: no cancel, and neither Escape nor the close button
// takes it away while the outside program runs.
class BusyDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};
} // namespace

AppWindows::AppWindows(TDataForm2& data, Prompts& prompts, QMainWindow*& mainWindow)
    : m_data(data), m_prompts(prompts), m_mainWindow(mainWindow) {}

AppWindows::~AppWindows() = default;

void AppWindows::showBusy(const QString& text) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (m_mainWindow) m_mainWindow->statusBar()->showMessage(text);
    // The whole program waits: no window takes input until it ends.
    auto busy = std::make_unique<BusyDialog>(text, QString(), 0, 0, m_mainWindow);
    busy->setWindowTitle(MainLogic::kAppTitle);
    busy->setCancelButton(nullptr);
    busy->setWindowModality(Qt::ApplicationModal);
    busy->setMinimumDuration(0);
    busy->setAccessibleName(text);
    busy->show();
    m_busy = std::move(busy);
}

void AppWindows::ShowBusy(const QString& text) {
    if (!text.isEmpty() && m_busy) {
        // The next step of the same job.
        m_busy->setLabelText(text);
        m_busy->setAccessibleName(text);
        if (m_mainWindow) m_mainWindow->statusBar()->showMessage(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (!text.isEmpty()) {
        showBusy(text);
        // Painted now, before the work holds the program.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        m_busy.reset();
        QApplication::restoreOverrideCursor();
        if (m_mainWindow) m_mainWindow->statusBar()->clearMessage();
    }
}

void AppWindows::RunInSteps(const QString& caption, const std::function<void(const StepReport&)>& work) {
    showBusy(caption + u"\u2026"_s);
    struct Done {
        AppWindows& windows;
        ~Done() { windows.ShowBusy(QString()); }
    } done{*this};
    QProgressDialog* busy = m_busy.get();
    busy->setAutoReset(false);
    busy->setAutoClose(false);
    busy->setRange(0, 1);
    busy->setValue(0);
    QMainWindow* main = m_mainWindow;
    // The work runs on a thread of its own; this one paints the window and
    // moves its bar as each step begins, and takes no input meanwhile.
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work([busy, main](int step, int total, const QString& text) {
                QMetaObject::invokeMethod(
                    busy,
                    [busy, main, step, total, text] {
                        busy->setMaximum(std::max(total, 1));
                        busy->setValue(step);
                        busy->setLabelText(text);
                        busy->setAccessibleName(text);
                        if (main) main->statusBar()->showMessage(text);
                    },
                    Qt::QueuedConnection);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure) std::rethrow_exception(failure);
}

void AppWindows::EndProgram() {
    // The restored database may differ from everything held in memory: the
    // program ends at once, as the message said.
    QCoreApplication::exit(0);
}

void AppWindows::StartBackup() {
    // A program of its own at a lower priority, so neither this window nor
    // the tills wait for it; it writes its result to its own output (the
    // journal under the timer) and the main window sees the file it made.
    QProcess::startDetached(u"nice"_s, {u"-n"_s, u"10"_s, QCoreApplication::applicationFilePath(), u"--backup"_s},
                            m_data.ProgramDir);
}

} // namespace zelko
