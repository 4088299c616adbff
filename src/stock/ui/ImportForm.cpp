/*
 * Shows a loaded CSV file read-only in a grid and runs the stock import from two buttons. Each
 * button runs its StockImportLogic call through RunAction with the dialog's prompts. A successful
 * load points CsvFileModel at the logic's own file, and each import adds its count to the running
 * total that Imported() reports. The model holds only a pointer to that file, so the destructor
 * detaches it before the logic is destroyed.
 */
#include "stock/ui/ImportForm.h"

#include "core/UserAction.h"
#include "core/ui/ProgressWindow.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelko {

// The loaded file as the grid shows it: the first line's names as column
// titles, the records as rows, nothing changed.
class CsvFileModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The reset around the pointer swap makes any attached view drop its cached rows and columns
    // and ask for the counts again, so switching files or clearing to null leaves no stale
    // indexes.
    void SetFile(const CsvFile* file) {
        beginResetModel();
        m_file = file;
        endResetModel();
    }
    // The table is flat: a valid parent has no children, and with no file both counts are 0, so
    // the grid is empty until the first load.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_file ? 0 : int(m_file->rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_file ? 0 : int(m_file->columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !m_file) return {};
        return m_file->rows.Cell(std::size_t(index.row()), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || !m_file) return {};
        if (orientation == Qt::Horizontal) return m_file->columns.value(section);
        // Each row's vertical header comes from the file's lines entry at the same position, not
        // from a row number.
        return m_file->lines[std::size_t(section)];
    }

private:
    const CsvFile* m_file = nullptr;
};

// m_logic takes *m_progress, which works because the header declares m_progress before m_logic, so
// the progress window is built first; keep that declaration order.
TImportForm::TImportForm(TDataForm2& data, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_progress(new ProgressWindow(this)), m_logic(data, prompts, *m_progress),
      m_model(new CsvFileModel(this)) {
    setObjectName(u"ImportForm"_s);
    setWindowTitle(u"Import CSV Files"_s);
    Grid = new QTableView;
    Grid->setModel(m_model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setMinimumSectionSize(200);
    Grid->horizontalHeader()->setDefaultSectionSize(200);
    LoadButton = new QPushButton(u"&Load Import File"_s);
    ImportButton = new QPushButton(u"&Import Stock RDP"_s);
    auto* close = new QPushButton(u"Close"_s);
    // With auto-default off, pressing Enter in the dialog fires none of the three buttons.
    for (QPushButton* b : {LoadButton, ImportButton, close}) b->setAutoDefault(false);
    connect(LoadButton, &QPushButton::clicked, this, [this] {
        bool loaded = false;
        // loaded stays false unless Load runs and returns true, so the grid is pointed at the file
        // only after a successful load.
        RunAction(m_prompts, [this, &loaded] { loaded = m_logic.Load(); });
        if (loaded) ShowFile();
    });
    connect(ImportButton, &QPushButton::clicked, this, [this] {
        RunAction(m_prompts, [this] { m_imported += m_logic.Import(); });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LoadButton);
    buttons->addWidget(ImportButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(1000, 600);
    LoadButton->setFocus();
}

TImportForm::~TImportForm() {
    // The grid outlives the logic's file while the dialog is taken down.
    m_model->SetFile(nullptr);
}

void TImportForm::ShowFile() {
    // The address of the logic's file is the same for every load, so the reset here is what makes
    // the grid show the new contents.
    m_model->SetFile(&m_logic.File());
}

} // namespace zelko
