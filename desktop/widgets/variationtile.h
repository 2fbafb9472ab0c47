// One tile of the Variations window: a variation's picture, chosen by a click, used by a
// double click, dragged as a branch, locked from its menu.
#pragma once

#include "edittree.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QMenu;

class VariationTile final : public QWidget {
    Q_OBJECT
public:
    explicit VariationTile(QWidget* parent = nullptr);

    // The tree the tile shows, or none (an empty tile while its round is drawn).
    void SetTree(std::unique_ptr<EditNode> tree);
    const EditNode* Tree() const { return m_tree.get(); }
    // Counts the trees the tile has shown: a picture calculated for an earlier one is not its.
    int Serial() const { return m_serial; }
    // An empty tile whose variation is being drawn.
    void SetWaiting(bool waiting);
    std::unique_ptr<EditNode> TakeTree() { return std::move(m_tree); }

    // The picture, once calculated; a null image shows "Working...".
    void SetPicture(const QImage& picture);
    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }

    // The parent of the round (drawn with a frame) and a tile locked by the user.
    void SetParentTile(bool parentTile);
    bool IsParentTile() const { return m_parentTile; }
    void SetLocked(bool locked);
    bool IsLocked() const { return m_locked; }

signals:
    void chosen();
    // A double click: its first click has already chosen the tile.
    void doubleClicked();
    void useRequested();
    void openRequested();
    void lockToggled(bool locked);
    // An arrow key: the keyboard moves to the neighbouring tile.
    void stepRequested(int columns, int rows);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void StartDrag();

    std::unique_ptr<EditNode> m_tree;
    QImage m_picture;
    int m_serial = 0;
    bool m_waiting = false;
    bool m_parentTile = false;
    bool m_locked = false;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_doubleClicked = false;
};
