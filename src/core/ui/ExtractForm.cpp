/*
 * Shows an ExtractBuffer's lines in a non-wrapping plain text editor, with Save and Close buttons.
 * Text the user types is pushed into the buffer through SetText. The buffer's changed signal
 * reloads the editor, and m_reloading keeps that reload from being written back into the buffer.
 * Save hands the buffer and the prompts to SaveWithDialog.
 */
#include "core/ui/ExtractForm.h"

#include "core/ExtractBuffer.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

TExtractForm::TExtractForm(ExtractBuffer& buffer, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_buffer(buffer), m_prompts(prompts) {
    setWindowTitle(u"Extraction Form"_s);
    setObjectName(u"ExtractForm"_s);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setAccessibleName(u"Extraction"_s);
    auto* save = new QPushButton(u"&Save"_s, this);
    save->setObjectName(u"SaveButton"_s);
    auto* close = new QPushButton(u"&Close"_s, this);
    close->setObjectName(u"CloseButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(save, &QPushButton::clicked, this, [this] { m_buffer.SaveWithDialog(m_prompts); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Any change to the buffer, including the one SetText makes, refills the editor from Lines()
    // joined with newlines.
    connect(&m_buffer, &ExtractBuffer::changed, this, &TExtractForm::reload);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // While reload() is filling the editor, textChanged still fires; skipping it here keeps a
        // reload from feeding the same text back to SetText.
        if (!m_reloading) m_buffer.SetText(Memo1->toPlainText());
    });
    reload();
}

void TExtractForm::reload() {
    m_reloading = true;
    Memo1->setPlainText(m_buffer.Lines().join(u'\n'));
    m_reloading = false;
}

} // namespace zelko
