#pragma once
// Purchase invoices to and from the books: sending one right after it is
// closed, and importing the books' purchase documents of one accounting
// period as closed purchase invoices.

#include <QString>
#include <functional>
#include <vector>

namespace zelko {

class Prompts;
class TDataForm2;

// The hand-off at the end of a purchase invoice's close: a closed, unsent
// one is offered for sending when the books' directory exists ("Do you
// want to send the Purchase inv into Ledgermate now?"); a sent one says
// "Invoice already send into Ledgermate!". Tables another program holds
// are tried five times 100 ms apart. A failed posting offers its error
// log. The program's date formats are never changed: the books keep their
// own.
void OfferPurchaseSend(TDataForm2& data, Prompts& prompts, qlonglong nr);

struct BooksPeriod {
    int id = 0;
    QString start, end; // yyyy-MM-dd
};
// The period chooser: the row chosen, or -1.
using ChoosePeriod = std::function<int(const std::vector<BooksPeriod>& periods)>;

// Import / "Purchase invoices from Ledgermate": every purchase document
// (type 12) of the chosen period that is not here yet becomes a closed
// purchase invoice with its lines, each in one transaction. A document
// whose number holds no invoice number at characters 3 to 8, or that
// refers to a user, account, message or stock record the books lack, is
// named in the error log and skipped. The invoices made.
int ImportPurchasesFromBooks(TDataForm2& data, Prompts& prompts, const ChoosePeriod& choose);

} // namespace zelko
