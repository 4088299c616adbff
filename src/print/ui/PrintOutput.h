#pragma once
// Pages through the printer driver: the user chooses the output (the
// printer, a preview shown maximised, or a PDF file), then the pages are
// drawn there. Every window that prints pages calls this.

#include <QString>
#include <functional>

class QWidget;

namespace zelko {

class PageWriter;
class Prompts;

void PrintWithOutputChoice(QWidget* parent, Prompts& prompts, const QString& title,
                           const std::function<void(PageWriter&)>& render, bool landscape = false);
// A document's title as a file name: the characters no file name may hold
// ("/" of a date among them) become "-".
QString FileNameFor(const QString& title);
// The same on paper of a size of its own (labels). copies: how many times
// the printer prints the pages.
void PrintWithOutputChoice(QWidget* parent, Prompts& prompts, const QString& title,
                           const std::function<void(PageWriter&)>& render, const struct Paper& paper, int copies);

// The same over a paged report: its preview lays out a page when shown,
// so a long run of labels is never held in memory whole.
void PrintWithOutputChoice(QWidget* parent, Prompts& prompts, const QString& title,
                           class PagedReport& report, int copies);

// The report preview, maximised: the pages on screen, from which the user
// prints them (the print dialog also offers a PDF file).
void PreviewPages(QWidget* parent, const QString& title, const std::function<void(PageWriter&)>& render,
                  bool landscape = false);
void PreviewPages(QWidget* parent, const QString& title, const std::function<void(PageWriter&)>& render,
                  const struct Paper& paper);

} // namespace zelko
