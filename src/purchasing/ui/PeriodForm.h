#pragma once
// TPeriodForm: the books' accounting periods in a read-only grid to choose
// from; the period is the row current when the window closes (Enter,
// Escape or "Close").

#include "purchasing/BooksExchange.h"

#include <QDialog>

class QTableWidget;

namespace zelko {

class TPeriodForm : public QDialog {
    Q_OBJECT
public:
    TPeriodForm(const std::vector<BooksPeriod>& periods, QWidget* parent = nullptr);
    int CurrentRow() const;
    QTableWidget* Grid = nullptr;
};

} // namespace zelko
