/*
 * Asks the user to pick one of two sale prices. It shows two labelled, enlarged buttons side by
 * side, each showing its price to two decimals. A click stores that button's price and accepts.
 * Choose runs the dialog modally and returns the stored price, which stays 0 if the dialog is
 * closed without a click.
 */
#include "pos/ui/PriceChooseForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace zelko {

PriceChooseFrm::PriceChooseFrm(double price1, double price2, QWidget* parent) : QDialog(parent) {
    setObjectName(u"PriceChooseFrm"_s);
    setWindowTitle(u"Choose Sales Price"_s);
    auto* layout = new QGridLayout(this);
    // The buttons and labels are created without a parent; addWidget reparents them to the dialog,
    // which then owns them. For example, a price of 12.5 gives a button reading "12.50".
    auto add = [this, layout](int column, const QString& caption, double price, const QString& name) {
        auto* button = new QPushButton(QString::number(price, 'f', 2));
        button->setObjectName(name);
        button->setAccessibleName(caption);
        button->setMinimumSize(160, 60);
        QFont f = button->font();
        f.setPointSize(f.pointSize() * 2);
        button->setFont(f);
        auto* label = new QLabel(caption);
        label->setBuddy(button);
        layout->addWidget(label, 0, column);
        layout->addWidget(button, 1, column);
        // The price is captured by value, so each button stores its own unrounded price rather
        // than its two-decimal text.
        connect(button, &QPushButton::clicked, this, [this, price] {
            m_chosen = price;
            accept();
        });
        return button;
    };
    Price1Button = add(0, u"Sales Price 1"_s, price1, u"Price1Button"_s);
    Price2Button = add(1, u"Sales Price 2"_s, price2, u"Price2Button"_s);
    // Makes Enter pick the first price.
    Price1Button->setDefault(true);
}

double PriceChooseFrm::Choose(double price1, double price2, QWidget* parent) {
    PriceChooseFrm dialog(price1, price2, parent);
    // The exec() result is not checked; a rejected dialog is detected only by ChosenPrice() still
    // being 0.
    dialog.exec();
    return dialog.ChosenPrice();
}

} // namespace zelko
