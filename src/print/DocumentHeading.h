#pragma once
// The right-hand column of an A4 document's heading, shared by the sales
// invoice and the purchase documents: the business's lines and a rule at
// 4.75 inches, the other party's name, VAT number, address and telephones
// (only the lines that have a value), then who made the document, its date
// and its number.

#include <QString>
#include <QStringList>

namespace zelko {

class PageWriter;

struct DocumentParty {
    QStringList business; // client.txt
    QString name, vatNo, adr1, adr2, adr3, postalCode, telW, telC;
    QString byLabel, by, dateLabel, date, numberLabel, number;
};

// Starts in Arial 10 bold at the writer's current line; ends with the
// number printed, its font Arial 8.
void PrintDocumentParty(PageWriter& page, const DocumentParty& party);

} // namespace zelko
