#pragma once
// Small helpers of the grid tests: a shown host window and synthetic mouse
// and key events (the tests run on the offscreen platform).

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QWidget>

#include <memory>

#include "platform/grid/GridObject.h"

namespace gridtest {

// A window with a placeholder frame, as a window template has it.
struct Host {
    std::unique_ptr<QWidget> window;
    QFrame* placeholder = nullptr;

    explicit Host(QSize frame = QSize(600, 300))
    {
        window = std::make_unique<QWidget>();
        window->resize(frame.width() + 40, frame.height() + 40);
        placeholder = new QFrame(window.get());
        placeholder->setObjectName(QStringLiteral("外形框1"));
        placeholder->setGeometry(QRect(QPoint(20, 20), frame));
        window->show();
        QApplication::processEvents();
    }
};

inline void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

inline void click(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, mods);
}

inline void doubleClick(QWidget* w, QPoint pos)
{
    mouse(w, QEvent::MouseButtonPress, pos);
    mouse(w, QEvent::MouseButtonRelease, pos);
    mouse(w, QEvent::MouseButtonDblClick, pos);
    mouse(w, QEvent::MouseButtonRelease, pos);
}

inline void key(QWidget* w, int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

// The centre of a data cell in the grid's viewport.
inline QPoint cellCenter(const GridObject& grid, int row, int col)
{
    QTableView* v = grid.widget();
    const QModelIndex idx = v->model()->index(row - grid.fixedRows(), col);
    return v->visualRect(idx).center();
}

// Types text into a cell as the user does (the edit starts as a key or a
// double click would start it, the text is typed and Return ends it); false
// when the grid refused to start the edit.
inline bool typeCell(GridObject& grid, int row, int col, const QString& text)
{
    if (!grid.editCell(row, col))
        return false;
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid.widget()->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    if (!editor)
        return false;
    editor->setText(text);
    key(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}

// A grid over a shown host with a header and data rows of texts.
inline GridObject makeGrid(Host& host, const QStringList& headers, const QList<QStringList>& rows)
{
    GridObject g = GridObject::createOver(host.placeholder);
    g.setCols(int(headers.size()));
    g.setRows(1 + int(rows.size()));
    for (int c = 0; c < headers.size(); ++c)
        g.setTextMatrix(0, c, headers[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g.setTextMatrix(r + 1, c, rows[r][c]);
    QApplication::processEvents();
    return g;
}

} // namespace gridtest
