#pragma once
// A grid over a Dataset that keeps the grid's current row and the dataset's
// current record together, and reports title clicks, Enter, typed
// characters and double clicks to its window.

#include "core/ui/DatasetModel.h"

#include <QTableView>
#include <functional>

class QScrollBar;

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
    // A windowed dataset's scroll bar: where the current record stands among
    // all rows (null for a static dataset, whose rows all sit in the grid).
    QScrollBar* positionBar() const { return m_positionBar; }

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
    // Typing a cell's first letters finds a row, except while a row is being
    // edited: then the record never moves under the user's typing.
    void keyboardSearch(const QString& search) override;
    void updateGeometries() override;

private:
    void followDataset(int row);
    // Windowed datasets: the scroll bar over all rows, and the rows held
    // following the user's moves.
    void updateWindowed();
    void showPosition();
    void positionAction(int action);
    void moveBy(int rows);
    // Runs a move the user asked for; a failure goes to the model's onError.
    void guarded(const std::function<void()>& move);
    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    bool m_charJump = false;
    QScrollBar* m_positionBar = nullptr;
    int m_visualLine = -1; // the current row's line on screen, kept over a refill
    bool m_fillQueued = false;
    bool m_dragQueued = false;
    int m_wheelRest = 0;
};

} // namespace zelko
