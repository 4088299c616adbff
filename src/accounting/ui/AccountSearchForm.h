#pragma once
// TAccountSearchForm ("Account Search") over an AccountSearch: the accounts
// by code or description (title click), a typed character jumps, Enter or a
// double click chooses.

#include <QDialog>

class QTableWidget;

namespace zelko {

class AccountSearch;

class TAccountSearchForm : public QDialog {
    Q_OBJECT
public:
    TAccountSearchForm(AccountSearch& search, QWidget* parent = nullptr);
    QTableWidget* Grid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    AccountSearch& m_search;
};

// The batch types of the books to choose from ("Batch Type Search"): the
// row of the current one given, the chosen row returned (-1: none).
int ChooseBatchType(QWidget* parent, const QStringList& ids, const QStringList& descriptions, int current);

} // namespace zelko
