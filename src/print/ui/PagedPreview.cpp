/*
 * A dialog showing one page of a paged report at a time, each drawn afresh on a screen-resolution
 * image when it is shown. The page count comes once, at construction, from a probe image of the
 * report's paper. Buttons and keys all go through ShowPage, which clamps the page. Print sets a
 * printer to the report's paper, takes the range, copies and collation from the print dialog, and
 * draws that range with a progress dialog that can cancel it. Failures while counting or drawing
 * are handled by RunAction with the prompts.
 */
#include "print/ui/PagedPreview.h"

#include "core/Prompts.h"
#include "core/UserAction.h"
#include "print/PageWriter.h"
#include "print/PagedReport.h"
#include "print/ui/PrintOutput.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
constexpr double kScreenDpi = 110;
}

PagedPreview::PagedPreview(PagedReport& report, Prompts& prompts, const QString& title, QWidget* parent)
    : QDialog(parent), m_report(report), m_prompts(prompts), m_title(title) {
    setObjectName(u"PagedPreview"_s);
    setWindowTitle(title);
    RunAction(m_prompts, [this] {
        // The page count as the screen lays the pages out.
        ImagePage probe(paper(), kScreenDpi);
        // At least one page is counted, so the clamp in ShowPage has a valid range and an empty
        // report still shows one blank page.
        m_pages = std::max(1, m_report.PageCount(probe.Writer()));
    });
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& caption, const std::function<void()>& action) {
        auto* b = new QPushButton(caption);
        // No button becomes the default that Enter would press.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        bar->addWidget(b);
        return b;
    };
    button(u"Print"_s, [this] { print(); });
    button(u"First"_s, [this] { ShowPage(0); });
    button(u"Previous"_s, [this] { ShowPage(m_page - 1); });
    button(u"Next"_s, [this] { ShowPage(m_page + 1); });
    button(u"Last"_s, [this] { ShowPage(m_pages - 1); });
    PageLabel = new QLabel;
    bar->addWidget(PageLabel);
    bar->addStretch();
    button(u"Close"_s, [this] { reject(); });
    PageImage = new QLabel;
    PageImage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setWidget(PageImage);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);
    ShowPage(0);
}

void PagedPreview::ShowPage(int page) {
    // Example: Next on the last of 3 pages asks for 3, which is clamped back to 2.
    m_page = std::clamp(page, 0, m_pages - 1);
    RunAction(m_prompts, [this] {
        ImagePage shown(paper(), kScreenDpi);
        m_report.RenderPage(m_page, shown.Writer());
        PageImage->setPixmap(QPixmap::fromImage(shown.Image()));
    });
    // The label is set even when drawing the page failed.
    PageLabel->setText(u"Page %1 of %2"_s.arg(m_page + 1).arg(m_pages));
}

QSizeF PagedPreview::paper() const {
    return m_report.PaperSize();
}

void PagedPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown: ShowPage(m_page + 1); return;
    case Qt::Key_PageUp: ShowPage(m_page - 1); return;
    case Qt::Key_Home: ShowPage(0); return;
    case Qt::Key_End: ShowPage(m_pages - 1); return;
    default: QDialog::keyPressEvent(event);
    }
}

void PagedPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(FileNameFor(m_title));
    printer.setFullPage(true);
    if (const QSizeF size = m_report.PaperSize();
        size == QSizeF(8.27, 11.69) || size == QSizeF(11.69, 8.27)) {
        printer.setPageOrientation(m_report.Landscape() ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait);
    } else { // a label row: a page of its own size
        printer.setPageSize(QPageSize(size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(m_title);
    // The dialog's range is limited to the pages counted for the screen.
    dialog.setMinMax(1, m_pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted) return;
    PageRange range;
    if (printer.printRange() == QPrinter::PageRange) {
        range.first = printer.fromPage();
        range.last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // The shown page counts from 0, the printer's pages from 1.
        range.first = range.last = m_page + 1;
    }
    // Copies the printer makes itself are sent once; otherwise (a PDF
    // file) each is drawn.
    if (!printer.supportsMultipleCopies()) {
        range.copies = printer.copyCount();
        range.collate = printer.collateCopies();
    }
    RunAction(m_prompts, [this, &printer, &range] {
        QPainter painter(&printer);
        if (!painter.isActive()) {
            m_prompts.Message(u"The printer "_s + printer.printerName() + u" cannot be started."_s);
            return;
        }
        // A long report prints with its progress shown and can be stopped;
        // the program answers meanwhile.
        QProgressDialog progress(u"Printing "_s + m_title + u"\u2026"_s, u"Cancel"_s, 0, 0, this);
        progress.setWindowModality(Qt::WindowModal);
        // The progress window shows only when printing takes longer than 500 ms.
        progress.setMinimumDuration(500);
        PainterCanvas canvas(painter, printer);
        PageWriter writer(canvas);
        const bool whole = RenderPageRange(m_report, writer, range, [&progress](int done, int total) {
            // The maximum is set on each step because the total is not known when the dialog is
            // built; a range of 0 to 0 shows as busy.
            progress.setMaximum(total);
            progress.setValue(done);
            // Processing events lets a click on Cancel register between pages.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        // A stopped print aborts the job, so the printer gets no partial output.
        if (!whole) printer.abort();
    });
}

void PreviewPagedReport(QWidget* parent, Prompts& prompts, const QString& title, PagedReport& report) {
    PagedPreview preview(report, prompts, title, parent);
    preview.setWindowState(Qt::WindowMaximized);
    // exec blocks until the preview is closed; the report must outlive it.
    preview.exec();
}

} // namespace zelko
