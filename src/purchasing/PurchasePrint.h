#pragma once
// The printed requisition, order or purchase invoice: A4, the business's
// logo, name and address, the creditor and the document, one boxed row per
// line (at the VAT rate of Settings/Vat), the totals and the footer text.

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace zelko {

class PageWriter;
class SettingsFile;
class TDataForm2;

enum class PurchaseKind { Requisition, Order, PurchaseInvoice };
// mode: the purchase window's ("", "orders", "hqrecq", "GRN").
PurchaseKind PurchaseKindOf(const QString& mode, bool branch);

struct PurchaseDoc {
    struct Line {
        QString description, lmStockNo;
        double qty = 0, costPrice = 0;
    };
    int invNo = 0, branchNo = 0, invDate = 0;
    QString clientName, clientVatNo, clientAdr1, clientAdr2, clientAdr3, clientPCode, clientTelW, clientTelC, invBy;
    std::vector<Line> lines;
    double total = 0; // excluding VAT, with the lines' discounts
    QStringList client, footer;
    QImage logo;
};
PurchaseDoc ReadPurchaseDoc(TDataForm2& data, qlonglong nr);

struct PurchasePrintLayout {
    double vat = 14;
    int lineCount = 27;
    double bottomStart = 8.5;
    int footerFontSize = 10;
    static PurchasePrintLayout FromSettings(const SettingsFile& settings);
};
void PrintPurchaseDocument(const PurchaseDoc& doc, PurchaseKind kind, const PurchasePrintLayout& layout,
                           PageWriter& page);

} // namespace zelko
