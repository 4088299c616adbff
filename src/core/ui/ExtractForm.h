#pragma once
// "Extraction Form": the scratch text area over an ExtractBuffer, with a
// button that saves its lines through the "Csv Extraction" dialog.

#include <QDialog>

class QPlainTextEdit;

namespace zelko {

class ExtractBuffer;
class Prompts;

class TExtractForm : public QDialog {
    Q_OBJECT
public:
    TExtractForm(ExtractBuffer& buffer, Prompts& prompts, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;

private:
    void reload();
    ExtractBuffer& m_buffer;
    Prompts& m_prompts;
    bool m_reloading = false;
};

} // namespace zelko
