/*
 * Keeps the extraction text as a list of lines, one per entry. Add and Clear emit changed() for
 * each edit. SetText replaces the whole list from edited text without emitting changed().
 * PostMessage appends only the one message it recognizes. Saving writes every line as UTF-8 ending
 * in CR LF, either to a given path or to one picked in a save dialog, which reports any failure.
 */
#include "core/ExtractBuffer.h"

#include "core/Prompts.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace zelko {

void ExtractBuffer::Clear() {
    m_lines.clear();
    Q_EMIT changed();
}

void ExtractBuffer::Add(const QString& line) {
    m_lines.append(line);
    Q_EMIT changed();
}

void ExtractBuffer::SetText(const QString& text) {
    QString t = text;
    t.remove(u'\r');
    // CRs are dropped first so CR LF and LF text split alike. Empty text gives no lines rather
    // than one empty line. Unlike Add and Clear, no changed() is emitted.
    m_lines = t.isEmpty() ? QStringList() : t.split(u'\n');
}

bool ExtractBuffer::PostMessage(unsigned message, unsigned long long wParam, const char* lParam) {
    // Any other message, a wParam other than 1, or a null text is left unhandled and returns
    // false.
    if (message != kAddLineMessage || wParam != 1 || lParam == nullptr) return false;
    Add(QString::fromUtf8(lParam));
    return true;
}

bool ExtractBuffer::SaveToFile(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    for (const QString& line : m_lines) {
        file.write(line.toUtf8());
        // The last line also gets CR LF; an empty buffer gives an empty file.
        file.write("\r\n");
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool ExtractBuffer::SaveWithDialog(Prompts& prompts, const QString& initialName) const {
    FileDialogOptions options;
    options.initialName = initialName;
    options.title = u"Csv Extraction"_s;
    options.filter = u"Csv Files|*.csv|All Files|*.*"_s;
    options.defaultSuffix = u"csv"_s;
    options.confirmOverwrite = true;
    const QString path = prompts.SaveFileName(options);
    // An empty path is the dialog's cancel: nothing is written and no message is shown.
    if (path.isEmpty()) return false;
    QString error;
    if (!SaveToFile(path, &error)) {
        prompts.Message(u"Cannot save "_s + path + u": "_s + error);
        return false;
    }
    return true;
}

} // namespace zelko
