/*
 * Implements Prompts with QMessageBox and QFileDialog, all parented to m_parent. Message boxes are
 * titled with the application name, except ConfirmDefaultNo, which uses "Confirm". File dialogs
 * take their filter from QtFilter.
 */
#include "core/ui/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
QString title() {
    return QApplication::applicationName();
}
} // namespace

void QtPrompts::Message(const QString& text) {
    QMessageBox::information(m_parent, title(), text);
}

bool QtPrompts::YesNo(const QString& text) {
    // Yes is the default button, so Enter answers yes.
    return QMessageBox::question(m_parent, title(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtPrompts::ConfirmDefaultNo(const QString& text) {
    // No is the default button, so Enter answers no.
    return QMessageBox::question(m_parent, u"Confirm"_s, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompts::OkCancel(const QString& text) {
    return QMessageBox::question(m_parent, title(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

QString QtPrompts::QtFilter(const QString& classicFilter) {
    // Parts are read in name/pattern pairs, and an unpaired last part is dropped. For example,
    // "Text|*.csv;*.txt" gives "Text (*.csv *.txt)".
    const QStringList parts = classicFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts[i] + u" ("_s + QString(parts[i + 1]).replace(u';', u' ') + u')');
    return filters.join(u";;"_s);
}

QString QtPrompts::SaveFileName(const FileDialogOptions& options) {
    QFileDialog dialog(m_parent, options.title, options.initialName, QtFilter(options.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(options.defaultSuffix);
    // Qt asks before overwriting unless told not to, so this is on only when
    // options.confirmOverwrite is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    // A name typed without an extension takes the one of the chosen filter
    // ("Excel Workbook (*.xlsx)" writes a workbook, not CSV).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        static const QRegularExpression pattern(uR"(\*\.(\w+))"_s);
        // Takes the first "*.ext" in the chosen filter. "All Files (*.*)" has no word character
        // after "*.", so it does not match and the suffix stays as it was.
        if (const QRegularExpressionMatch m = pattern.match(filter); m.hasMatch())
            dialog.setDefaultSuffix(m.captured(1));
    });
    // Cancel, or no file chosen, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString QtPrompts::OpenFileName(const FileDialogOptions& options) {
    QFileDialog dialog(m_parent, options.title, options.initialName, QtFilter(options.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that already exists can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(options.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void QtPrompts::Beep() {
    QApplication::beep();
}

} // namespace zelko
