#pragma once
// The status of an invoice_db document, kept as its five-character text in
// InvClose ("Open", "Close", "LaybO" …, compared case-sensitively). Inside
// the program it is this enum; the text appears only where it is stored or
// shown.

#include <QString>

namespace zelko {

enum class InvStatus {
    None, // empty, or a text that is no status
    Open,
    Close,
    LaybO,
    LaybC,
    LaybX, // LaybX: a lay-buy cancelled, its payments refunded
    RecqO,
    RecqC,
    RecqR,
    OrdrO,
    OrdrC,
    PurcO,
    PurcC,
    GRNO,
    GRNC
};

InvStatus InvStatusOf(const QString& stored);
// The stored text; empty for None.
QString StoredText(InvStatus status);
// A sale that has left the till: closed, or a lay-buy (open, paid off or
// cancelled).
// Its lines are neither scanned, searched nor deleted, and it is never
// numbered, checked or taken off stock again.
bool IsFinal(InvStatus status);
// A document of any kind that is closed: a final sale, or a closed
// requisition, order, purchase invoice or goods-received note (or a
// requisition head office took on).
bool IsClosedDocument(InvStatus status);

} // namespace zelko
