#pragma once
// The extraction window's content: a scratch list of text lines that runs
// fill (error logs, exports) and the user saves as a CSV file.

#include <QObject>
#include <QStringList>

namespace zelko {

class Prompts;

class ExtractBuffer : public QObject {
    Q_OBJECT
public:
    // The window message that appends a line (wParam 1, lParam a text).
    static constexpr unsigned kAddLineMessage = 0x0401;

    using QObject::QObject;

    const QStringList& Lines() const { return m_lines; }
    void Clear();
    void Add(const QString& line);
    void SetText(const QString& text); // the user edited the text area

    // In-process form of the window message: with message 0x0401, wParam 1
    // and a zero-terminated UTF-8 text, the text is added as a line.
    // Returns whether the message was handled.
    bool PostMessage(unsigned message, unsigned long long wParam, const char* lParam);

    // Writes the lines (CR LF line ends) to path; false with the reason in
    // *error when the file cannot be written.
    bool SaveToFile(const QString& path, QString* error = nullptr) const;
    // Asks for a file in the "Csv Extraction" dialog and saves there; false
    // when the user cancels or writing fails (the failure is reported).
    bool SaveWithDialog(Prompts& prompts, const QString& initialName = {}) const;

Q_SIGNALS:
    void changed();

private:
    QStringList m_lines;
};

} // namespace zelko
