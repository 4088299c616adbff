#pragma once
// "Stock Reports" (TStockReportsForm): the stock list and the out-of-stock
// list of this location's own stock or of a branch's, and the average
// sales per month of every own item. The reports are laid out a page at a
// time, each page read with one statement, so the first page of a list of
// a million items shows at once.

#include "print/PagedReport.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QHash>
#include <optional>
#include <vector>

namespace zelko {

class DbConnection;
class Prompts;
class TDataForm2;

class StockListReport : public PagedReport {
public:
    enum class Kind { Stock, OutOfStock };
    // branch: a branch's Nr, or none for this location's own stock.
    StockListReport(DbConnection& connection, Kind kind, std::optional<int> branch, bool excludeZero,
                    const QDate& today);
    QString Title() const;
    int PageCount(const PageWriter& writer) override;
    void RenderPage(int page, PageWriter& writer) override;

private:
    QString where() const;
    DbConnection& m_connection;
    Kind m_kind;
    std::optional<int> m_branch;
    bool m_excludeZero;
    QDate m_today;
    std::optional<int> m_rows;
};

class AverageSalesReport : public PagedReport {
public:
    static constexpr int kItemsPerPage = 62;
    // clientLines: "client.txt" of the program directory, on the first page.
    AverageSalesReport(DbConnection& connection, const QDate& from, const QDate& to, QStringList clientLines);
    int Months() const { return m_months; }
    // The quantity of an LM stock number sold from–to on closed sales and
    // paid-up lay-buys, as the report shows it (per month when the range
    // spans a month or more).
    double Average(const QString& lmStockNo);
    int PageCount(const PageWriter& writer) override;
    void RenderPage(int page, PageWriter& writer) override;

private:
    void readSold();
    DbConnection& m_connection;
    QDate m_from, m_to;
    QStringList m_client;
    int m_months;
    std::optional<int> m_items;
    std::optional<QHash<QString, double>> m_sold;
};

// The window's logic: the choices and the three reports' rights.
class StockReportsLogic {
public:
    struct View {
        bool local = true; // "Local Stock list"
        QStringList branches; // "Branch select:"
        std::vector<int> branchNrs;
        int branch = -1; // index into branches
        bool excludeZero = true;
        QDate from, to;
    };
    class Windows {
    public:
        virtual ~Windows() = default;
        virtual void Preview(const QString& title, PagedReport& report) = 0;
    };
    StockReportsLogic(TDataForm2& data, Prompts& prompts, Windows& windows);
    View& view() { return m_view; }
    void Open(const QDate& today);
    void StockList(const QDate& today);
    void OutOfStockList(const QDate& today);
    void AverageSales();

private:
    bool refused();
    std::optional<int> branch();
    TDataForm2& m_data;
    Prompts& m_prompts;
    Windows& m_windows;
    View m_view;
};

} // namespace zelko
