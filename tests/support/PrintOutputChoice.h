#pragma once
// The print output choice ("Printer", "Preview", "File (PDF)") answered
// with the PDF file once it opens; the file's name comes from the prompts.
#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

namespace zelko::test {

inline void ChoosePdfOutputWhenAsked() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("PrintOutputDialog") && w->isVisible()) {
                for (QRadioButton* r : w->findChildren<QRadioButton*>())
                    if (r->text().contains(QLatin1String("PDF"))) r->setChecked(true);
                static_cast<QDialog*>(w)->accept();
            }
    });
}

} // namespace zelko::test
