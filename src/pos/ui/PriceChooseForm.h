#pragma once
// "Choose Sales Price": two buttons with an item's two selling prices.

#include <QDialog>

class QPushButton;

namespace zelko {

class PriceChooseFrm : public QDialog {
    Q_OBJECT
public:
    PriceChooseFrm(double price1, double price2, QWidget* parent = nullptr);
    // The price of the button pressed; 0 when closed without a choice.
    double ChosenPrice() const { return m_chosen; }
    static double Choose(double price1, double price2, QWidget* parent);

    QPushButton* Price1Button = nullptr;
    QPushButton* Price2Button = nullptr;

private:
    double m_chosen = 0;
};

} // namespace zelko
