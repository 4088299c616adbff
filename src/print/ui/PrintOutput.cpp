/*
 * Asks where a print goes (printer, preview or PDF file) and sends a render callback or a paged
 * report there. A QPrinter is first set with the document's name, full-page mode, paper and copy
 * count. The printer route draws after the system print dialog. The preview route uses the paged
 * preview for a paged report and Qt's print preview otherwise. The file route writes a PDF that
 * holds each copy. Database errors raised while drawing a file or a preview leave these functions
 * for the caller's action; a failure to write a PDF becomes a message.
 */
#include "print/ui/PrintOutput.h"

#include "core/DatabaseError.h"
#include "core/Prompts.h"
#include "print/PageWriter.h"
#include "print/PagedReport.h"
#include "print/ui/PagedPreview.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
enum Output { ToPrinter, ToPreview, ToFile };

// False when the printer cannot be started.
bool draw(QPrinter* printer, const std::function<void(PageWriter&)>& render) {
    QPainter painter(printer);
    // When the painter cannot begin, nothing is rendered and the caller reports the printer.
    if (!painter.isActive()) return false;
    PainterCanvas canvas(painter, *printer);
    PageWriter writer(canvas);
    render(writer);
    return true;
}
} // namespace

namespace {
void setPaper(QPrinter& printer, const Paper& paper) {
    if (paper.size.isValid()) {
        printer.setPageSize(QPageSize(paper.size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
        printer.setPageOrientation(QPageLayout::Portrait);
    } else {
        printer.setPageOrientation(paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
}
} // namespace

QString FileNameFor(const QString& title) {
    QString name = title.trimmed();
    for (QChar& c : name)
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = u'-';
    // A title that is empty or only spaces gives "document".
    return name.isEmpty() ? u"document"_s : name;
}

void PrintWithOutputChoice(QWidget* parent, Prompts& prompts, const QString& title,
                           const std::function<void(PageWriter&)>& render, bool landscape) {
    PrintWithOutputChoice(parent, prompts, title, render, Paper{landscape, {}}, 1);
}

namespace {
void printWithChoice(QWidget* parent, Prompts& prompts, const QString& title,
                     const std::function<void(PageWriter&)>& render, const Paper& paper, int copies,
                     PagedReport* paged);
} // namespace

void PrintWithOutputChoice(QWidget* parent, Prompts& prompts, const QString& title,
                           const std::function<void(PageWriter&)>& render, const Paper& paper, int copies) {
    printWithChoice(parent, prompts, title, render, paper, copies, nullptr);
}

void PrintWithOutputChoice(QWidget* parent, Prompts& prompts, const QString& title,
                           PagedReport& report, int copies) {
    const QSizeF size = report.PaperSize();
    // An A4 report passes an invalid size, so setPaper leaves the printer's own paper and sets
    // only the orientation; any other size is set exactly.
    const bool a4 = size == QSizeF(8.27, 11.69) || size == QSizeF(11.69, 8.27);
    printWithChoice(
        parent, prompts, title, [&report](PageWriter& w) { RenderAllPages(report, w); },
        Paper{report.Landscape(), a4 ? QSizeF() : size}, copies, &report);
}

namespace {
void printWithChoice(QWidget* parent, Prompts& prompts, const QString& title,
                     const std::function<void(PageWriter&)>& render, const Paper& paper, int copies,
                     PagedReport* paged) {
    QDialog choice(parent);
    choice.setObjectName(u"PrintOutputDialog"_s);
    choice.setWindowTitle(title);
    auto* box = new QGroupBox(u"Report Destination"_s);
    auto* options = new QVBoxLayout(box);
    auto* group = new QButtonGroup(&choice);
    const std::pair<QString, Output> items[] = {
        {u"&Printer"_s, ToPrinter}, {u"Pre&view"_s, ToPreview}, {u"&File (PDF)"_s, ToFile}};
    for (const auto& [caption, id] : items) {
        auto* radio = new QRadioButton(caption);
        group->addButton(radio, id);
        options->addWidget(radio);
    }
    // The printer is the default choice and has the focus, so accepting straight away prints.
    group->button(ToPrinter)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &choice, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &choice, &QDialog::reject);
    auto* layout = new QVBoxLayout(&choice);
    layout->addWidget(box);
    layout->addWidget(buttons);
    group->button(ToPrinter)->setFocus();
    if (choice.exec() != QDialog::Accepted) return;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(FileNameFor(title)); // the print dialog's file name
    printer.setFullPage(true);
    setPaper(printer, paper);
    // A copy count below 1 becomes 1; the print dialog starts with this count.
    printer.setCopyCount(std::max(1, copies));
    switch (group->checkedId()) {
    case ToPrinter: {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        // Rendering happens only when the dialog is accepted; cancelling prints nothing and shows
        // no message.
        if (dialog.exec() == QDialog::Accepted && !draw(&printer, render))
            prompts.Message(u"The printer "_s + printer.printerName() + u" cannot be started."_s);
        break;
    }
    case ToPreview:
        if (paged)
            PreviewPagedReport(parent, prompts, title, *paged);
        else
            PreviewPages(parent, title, render, paper);
        break;
    case ToFile: {
        FileDialogOptions pdfFile;
        pdfFile.title = title;
        pdfFile.filter = u"PDF Files|*.pdf|All Files|*.*"_s;
        pdfFile.defaultSuffix = u"pdf"_s;
        pdfFile.initialName = FileNameFor(title) + u".pdf"_s;
        const QString path = prompts.SaveFileName(pdfFile);
        // An empty path means the save dialog was cancelled.
        if (path.isEmpty()) return;
        try {
            // A file holds each copy.
            WritePdf(path, [&render, copies](PageWriter& w) {
                // Example: with 2 copies, render runs, a new page starts, then render runs again.
                for (int c = 0; c < std::max(1, copies); ++c) {
                    if (c > 0) w.NewPage();
                    render(w);
                }
            }, paper);
        } catch (const DatabaseError&) {
            throw; // to the user's action, with the reconnect rules
        } catch (const std::runtime_error& e) {
            prompts.Message(QString::fromStdString(e.what()));
        }
        break;
    }
    }
}

} // namespace

void PreviewPages(QWidget* parent, const QString& title, const std::function<void(PageWriter&)>& render,
                  bool landscape) {
    PreviewPages(parent, title, render, Paper{landscape, {}});
}

void PreviewPages(QWidget* parent, const QString& title, const std::function<void(PageWriter&)>& render,
                  const Paper& paper) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(FileNameFor(title)); // the print dialog's file name
    printer.setFullPage(true);
    setPaper(printer, paper);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // A page that cannot be read is not drawn through the dialog's own
    // code: the preview closes and the failure goes to the user's action.
    std::optional<DatabaseError> failure;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&render, &failure, &preview](QPrinter* device) {
                         try {
                             // A printer that cannot start is not reported here: draw's false
                             // result is ignored.
                             draw(device, render);
                         } catch (const DatabaseError& e) {
                             failure = e;
                             // Rejection is queued through a zero timer, so the dialog closes
                             // after this paint handler returns.
                             QTimer::singleShot(0, &preview, &QDialog::reject);
                         }
                     });
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
    // The failure is rethrown after exec returns, outside the dialog's event handling.
    if (failure) throw *failure;
}

} // namespace zelko
