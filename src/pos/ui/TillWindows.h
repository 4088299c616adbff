#pragma once
// The windows of other subsystems the till opens: the program passes its
// AppWindows, as the main window does.

class QWidget;

namespace zelko {

class InvoiceLogic;

class TillWindows {
public:
    virtual ~TillWindows() = default;
    // The lay-buy window over the open sale, modal over the till.
    virtual void OpenSaleLayBuy(InvoiceLogic& sale, QWidget* till) = 0;
    // "Cash In / Out…": a float, paid-in or paid-out typed at the till.
    virtual void OpenCashMovement(QWidget* till) = 0;
    // "No Sale": the drawer opened, and the opening recorded first.
    // Throws DatabaseError when it cannot be recorded.
    virtual void NoSale(QWidget* till) = 0;
};

} // namespace zelko
