#pragma once
// "Count…": the cash counted note by note and coin by coin. One line per
// denomination, Tab moves down the list, the total follows what is typed,
// Enter accepts.

#include "cashup/CashUpSlip.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace zelko {

class TDenominationDialog : public QDialog {
    Q_OBJECT
public:
    TDenominationDialog(std::vector<Denomination> denominations, QWidget* parent = nullptr);
    QStringList Counts() const;
    std::vector<QLineEdit*> CountEdits;

private:
    void showTotal();
    std::vector<Denomination> m_denominations;
    QLabel* m_total = nullptr;
};

} // namespace zelko
