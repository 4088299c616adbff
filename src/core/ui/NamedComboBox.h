#pragma once
// A list box that keeps its accessible name when it holds a value. Qt's own
// accessible combo box on Linux gives its current text as its name (a screen
// reader then says "Cash", not "Payment type:"); this one gives the name it
// was given and its current text as its value.

#include <QComboBox>

namespace zelko {

class NamedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace zelko
