#pragma once
// The preview of a paged report: one page on screen at a time, laid out
// when it is shown, so the first page of a long list shows at once. Page
// Up/Down, Home/End and the buttons move; "Print" prints every page.

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zelko {

class PagedReport;
class Prompts;

class PagedPreview : public QDialog {
    Q_OBJECT
public:
    // A page that cannot be read is reported through prompts.
    PagedPreview(PagedReport& report, Prompts& prompts, const QString& title, QWidget* parent = nullptr);
    int Page() const { return m_page; }
    int PageCount() const { return m_pages; }
    void ShowPage(int page);
    QLabel* PageLabel = nullptr;  // "Page n of N"
    QLabel* PageImage = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void print();
    QSizeF paper() const;
    PagedReport& m_report;
    Prompts& m_prompts;
    QString m_title;
    int m_pages = 0;
    int m_page = 0;
};

// Shows the report in its preview, maximised.
void PreviewPagedReport(QWidget* parent, Prompts& prompts, const QString& title, PagedReport& report);

} // namespace zelko
