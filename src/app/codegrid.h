#pragma once

#include <QTableView>

#include <functional>

namespace vorn {

// The working-list grid: one column of codes, marked rows drawn as selected, the current row moved by the
// keys and the mouse as a data grid moves it. Key and mouse presses go to the handlers first; a handler
// that returns true has taken the event.
class CodeGrid : public QTableView
{
    Q_OBJECT
public:
    explicit CodeGrid(QWidget *parent = nullptr);

    std::function<bool(QKeyEvent *)> keyDownHandler;
    std::function<void(QKeyEvent *)> keyUpHandler;
    // Runs after the row under the pointer became the current row.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> mouseDownHandler;
    std::function<void()> doubleClickHandler;

    int currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
    void setCurrentRow(int row);
    // As wide as the longest codes of the classifiers need in the grid's font.
    QSize sizeHint() const override;
    // Never narrower: a window too narrow for the panels beside the list (the code tree of a deep
    // classifier) grows rather than cut the codes.
    QSize minimumSizeHint() const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace vorn
