/*
 * Builds a settings dialog from the LMSettings::Keys() table. Each flag key becomes a check box;
 * every other key becomes a labelled line edit, with a "..." button when it has a pick mode. Every
 * toggle or keystroke is written at once through m_lm inside RunAction, so there is no apply step
 * and Close only dismisses. pick opens the books at the configured path and fills the line edit
 * from a batch-type or account chooser; the edit's textChanged handler then stores the value.
 */
#include "accounting/ui/LMSettingsForm.h"

#include "accounting/AccountSearch.h"
#include "accounting/Books.h"
#include "accounting/ui/AccountSearchForm.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"
#include "core/UserAction.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

TLMSettingsForm::TLMSettingsForm(SettingsFile& settings, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompts(prompts), m_lm(settings) {
    setObjectName(u"LMSettingsForm"_s);
    setWindowTitle(u"Ledgermate Settings"_s);
    auto* form = new QFormLayout;
    for (const LMSettings::Key& k : LMSettings::Keys()) {
        // The table's UTF-16 strings are converted once. key is captured by value in the lambdas
        // below.
        const QString key = QString::fromUtf16(k.key), caption = QString::fromUtf16(k.caption);
        if (k.flag) {
            auto* box = new QCheckBox(caption);
            box->setObjectName(QString::fromUtf16(k.control));
            // The initial state is set before the connect, so loading the form writes nothing
            // back.
            box->setChecked(m_lm.Flag(key));
            connect(box, &QCheckBox::toggled, this,
                    [this, key](bool on) { RunAction(m_prompts, [&] { m_lm.SetFlag(key, on); }); });
            form->addRow(QString(), box);
            // Edit and Check look keys up with at(), which throws for a key of the other kind or
            // an unknown key.
            m_checks[key] = box;
            continue;
        }
        // The starting text is given before textChanged is connected, so filling the form does not
        // call Change.
        auto* edit = new QLineEdit(m_lm.Text(key));
        edit->setObjectName(QString::fromUtf16(k.control));
        edit->setAccessibleName(caption);
        connect(edit, &QLineEdit::textChanged, this,
                [this, key](const QString& text) { RunAction(m_prompts, [&] { m_lm.Change(key, text); }); });
        m_edits[key] = edit;
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        const QString mode = QString::fromUtf16(k.pickMode);
        // An empty pickMode gives a plain label-and-edit row with no chooser.
        if (mode.isEmpty()) {
            form->addRow(label, edit);
            continue;
        }
        auto* more = new QToolButton;
        more->setText(u"..."_s);
        more->setToolTip(u"Choose from the books"_s);
        more->setAccessibleName(caption + u" choose"_s);
        // The mode decides in pick between the batch-type list and the account search.
        connect(more, &QToolButton::clicked, this, [this, key, mode] { pick(key, mode); });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(more);
        form->addRow(label, row);
    }
    auto* close = new QPushButton(u"Close"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TLMSettingsForm::pick(const QString& key, const QString& mode) {
    // at() cannot miss here, because only line-edit keys get a "..." button.
    QLineEdit* edit = m_edits.at(key);
    RunAction(m_prompts, [&] {
        // A non-empty PathProblem text means the books cannot be opened; it is shown and nothing
        // else happens.
        if (const QString problem = Books::PathProblem(m_settings); !problem.isEmpty()) {
            m_prompts.Message(problem);
            return;
        }
        Books books(Books::Path(m_settings)); // bound for the pick-list only
        if (mode == u"BatchType") {
            books.Attach({u"BatTypes.DB"_s});
            QStringList ids, descriptions;
            int current = -1;
            for (const Row& r : books.Rows(u"select WBatchTypeID, SDescription from BatTypes.DB"_s)) {
                // The current row is the index of the id equal to the trimmed edit text. For
                // example, text " 3 " with ids read "1", "3" gives current = 1. If several ids
                // match, the last one wins.
                if (r.Text(0) == edit->text().trimmed()) current = int(ids.size());
                ids.append(r.Text(0));
                descriptions.append(r.Text(1));
            }
            const int chosen = ChooseBatchType(this, ids, descriptions, current);
            // setText fires textChanged, and that handler stores the key.
            if (chosen >= 0) edit->setText(ids[chosen]); // writes the key
            return;
        }
        books.Attach({u"Account.DB"_s});
        AccountSearch search;
        // Every mode other than "BatchType" reaches here and is passed to AccountSearch::Open
        // together with the edit's present text.
        search.Open(books, mode, edit->text());
        TAccountSearchForm form(search, this);
        // The edit changes only when the dialog is accepted and the search has a current record.
        if (form.exec() == QDialog::Accepted && search.Current()) edit->setText(search.ChosenValue());
    });
}

} // namespace zelko
