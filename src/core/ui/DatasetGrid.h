#pragma once
// A grid over a Dataset that keeps the grid's current row and the dataset's
// current record together, and reports title clicks, Enter, typed
// characters and double clicks to its window.

#include "core/ui/DatasetModel.h"

#include <QTableView>

namespace zelko {

class DatasetGrid : public QTableView {
    Q_OBJECT
public:
    explicit DatasetGrid(QWidget* parent = nullptr);

    void setDataset(Dataset& dataset, std::vector<GridColumn> columns);
    DatasetModel* datasetModel() const { return m_model; }
    // When set, a printable key pressed outside cell editing goes to
    // charTyped instead of starting an edit.
    void setCharJump(bool on) { m_charJump = on; }
    // Hands a cell being typed to the dataset and closes its editor.
    void commitEditing();
    bool editing() const { return state() == QAbstractItemView::EditingState; }

Q_SIGNALS:
    void titleClicked(int column);
    void enterPressed();
    void charTyped(QChar ch);
    void rowDoubleClicked();
    void keyActivity(); // any key press or release, click or wheel step

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followDataset(int row);
    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    bool m_charJump = false;
};

} // namespace zelko
