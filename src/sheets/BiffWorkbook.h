#pragma once
// An Excel 97-2003 workbook read from its own records. FreeXL gives a
// formula cell as empty (a price worked out by a formula would come in as
// nothing) and misreads or drops texts that run on over several records
// (a long text, a text past 8 KB of the table of texts), so the workbooks
// Excel 97 and later write are read here; FreeXL reads the older ones.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zelko::sheets {

class TableBuilder;

class BiffWorkbook {
public:
    // Reads the workbook's own records: its sheets, texts and formats.
    // Throws SheetError when the file is no compound file with a workbook
    // in it, or its structure cannot be followed.
    explicit BiffWorkbook(const QString& path);
    // Whether the workbook is one of Excel 97 or later (BIFF8), the kind
    // read here.
    bool IsBiff8() const { return m_biff8; }
    // The worksheets' names, in the workbook's order.
    QStringList Sheets() const;
    // Every cell of one worksheet into `table`: texts, numbers (dates as
    // dates), booleans, errors as the sheet shows them ("#DIV/0!") and
    // each formula's stored result. Throws SheetError.
    void Read(const QString& sheet, TableBuilder& table) const;

private:
    void readGlobals();
    QString cellNumber(double value, quint16 style) const;
    QByteArray m_stream;
    bool m_biff8 = false;
    struct Sheet {
        QString name;
        qint64 at;
    };
    std::vector<Sheet> m_sheets;
    QStringList m_texts;              // the table of texts (SST)
    std::vector<bool> m_dateStyles;   // by cell style (XF): whether it shows a date
    QDate m_epoch{1899, 12, 30};
};

} // namespace zelko::sheets
