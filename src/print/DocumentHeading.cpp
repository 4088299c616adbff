/*
 * Prints the right-hand heading column from the writer's current line. The business lines and a
 * dashed rule go at 4.75 inches, in bold. Two tab stops follow: a 1-inch label cell and a 2.5-inch
 * value cell. The party's name and each detail go through these stops as a label and value pair,
 * and an empty detail prints no line at all.
 */
#include "print/DocumentHeading.h"

#include "print/PageWriter.h"

using namespace Qt::StringLiterals;

namespace zelko {

void PrintDocumentParty(PageWriter& p, const DocumentParty& d) {
    p.SetFont(u"Arial"_s, 10, true);
    for (const QString& line : d.business) {
        p.PrintLeft(line, 4.75);
        p.NewLine();
    }
    p.PrintLeft(QString(51, u'-'), 4.75);
    p.ClearTabs();
    p.SetTab(4.75, 1.0, PageAlign::Left, false);
    // The -1 places the value stop directly after the label stop, at 4.75 + 1.0 = 5.75 inches.
    p.SetTab(-1, 2.5, PageAlign::Left, false);
    p.NewLine();
    p.PrintTab(u"Name:"_s);
    p.PrintTab(d.name);
    p.NewLine();
    p.NewLine();
    p.SetFont(u"Arial"_s, 8);
    auto pair = [&p](const QString& label, const QString& value, bool when) {
        if (!when) return;
        p.PrintTab(label);
        p.PrintTab(value);
        p.NewLine();
    };
    pair(u"Vat No:"_s, d.vatNo, !d.vatNo.isEmpty());
    pair(u"Address:"_s, d.adr1, !d.adr1.isEmpty());
    pair(QString(), d.adr2, !d.adr2.isEmpty());
    // The postal code prints only when the third address line has a value; with no adr3 the code
    // is left out even if it is set.
    pair(QString(), d.adr3 + u' ' + d.postalCode, !d.adr3.isEmpty());
    pair(u"Tel (W):"_s, d.telW, !d.telW.isEmpty());
    pair(u"Tel (C):"_s, d.telC, !d.telC.isEmpty());
    p.NewLine();
    pair(d.byLabel, d.by, true);
    pair(d.dateLabel, d.date, true);
    p.PrintTab(d.numberLabel);
    p.PrintTab(d.number);
}

} // namespace zelko
