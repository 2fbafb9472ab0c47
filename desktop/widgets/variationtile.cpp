// Painting and handling one variation tile.
#include "variationtile.h"

#include "expression.h"
#include "expressionmodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

// Draws one tile and turns mouse, keyboard and menu input into signals; it never acts on a choice
// itself. The setters store state and ask for a repaint, and paintEvent draws from that state
// alone. Without a tree the tile ignores clicks, drags, its menu and the keys that choose or lock,
// while the arrow keys still work. A left press either becomes a drag once the pointer has moved
// far enough or a click on release.
VariationTile::VariationTile(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(48, 48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWhatsThis(tr("A variation. Click it (or press Return; the arrow keys move between tiles) to grow the next round from it; double-click it "
                    "to use it in the document. Drag it onto a tree to put it in a branch's place, or onto "
                    "the main window for a new picture. Its menu (or L) locks it: a locked tile stays "
                    "through the next rounds."));
}

// Clears the waiting flag, so SetWaiting(true) has to come after SetTree(nullptr) to show an empty
// tile as working. The parent and lock flags stay as they were; the caller sets them for the new
// tree.
void VariationTile::SetTree(std::unique_ptr<EditNode> tree)
{
    m_tree = std::move(tree);
    m_picture = QImage();
    m_waiting = false;
    ++m_serial;
    update();
}

void VariationTile::SetWaiting(bool waiting)
{
    m_waiting = waiting;
    update();
}

void VariationTile::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void VariationTile::SetParentTile(bool parentTile)
{
    m_parentTile = parentTile;
    update();
}

void VariationTile::SetLocked(bool locked)
{
    m_locked = locked;
    update();
}

void VariationTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The inset leaves room for the frame. On a tile 100 wide the frame line runs at x = 1 and x =
    // 98, so the 3-wide pen covers 0 to 2 and 97 to 99, and the picture keeps 3 to 96.
    const QRect area = rect().adjusted(3, 3, -3, -3);
    if (m_parentTile || hasFocus()) {
        QPen pen(m_parentTile ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText));
        pen.setWidth(m_parentTile ? 3 : 1);
        if (!m_parentTile)
            pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    if (!m_picture.isNull()) {
        QSizeF size = m_picture.deviceIndependentSize();
        // Fits the whole picture and centres it: one of 200 by 100 in a 94 by 94 area becomes 94
        // by 47, placed 23.5 below the area's top.
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.x() + (area.width() - size.width()) / 2,
                            area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
        painter.drawImage(target, m_picture);
    } else if (m_tree || m_waiting) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter, tr("Working..."));
    }
    if (m_locked) {
        const QString text = tr("Locked");
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        // The text bounds are relative to the baseline, so only their padded size is used and the
        // box is placed anew in the corner.
        const QRect box = painter.fontMetrics().boundingRect(text).adjusted(-4, -2, 4, 2);
        const QRect placed(area.topLeft() + QPoint(4, 4), box.size());
        painter.fillRect(placed, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(placed, Qt::AlignCenter, text);
    }
}

void VariationTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        m_pressed = true;
    }
    QWidget::mousePressEvent(event);
}

void VariationTile::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && m_tree &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so that a release arriving afterwards does not count as
        // a click.
        m_pressed = false;
        StartDrag();
    }
}

void VariationTile::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of a double click's second press chooses nothing more.
    const bool click = m_pressed && event->button() == Qt::LeftButton && !m_doubleClicked;
    // Both flags are reset before the signal goes out, whichever button was released, so the next
    // press starts afresh.
    m_pressed = false;
    m_doubleClicked = false;
    // Releasing outside the tile cancels the click.
    if (click && m_tree && rect().contains(event->position().toPoint()))
        emit chosen();
}

void VariationTile::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_doubleClicked = true;
        emit doubleClicked();
    }
}

void VariationTile::keyPressEvent(QKeyEvent* event)
{
    if (m_tree && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit chosen();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: emit stepRequested(-1, 0); return;
    case Qt::Key_Right: emit stepRequested(1, 0); return;
    case Qt::Key_Up: emit stepRequested(0, -1); return;
    case Qt::Key_Down: emit stepRequested(0, 1); return;
    default: break;
    }
    // The parent tile cannot be locked, here or in the menu; its L key goes on to the base class.
    if (m_tree && event->key() == Qt::Key_L && !m_parentTile) {
        emit lockToggled(!m_locked);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VariationTile::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_tree)
        return;
    QMenu menu(this);
    QAction* use = menu.addAction(tr("&Use"));
    QAction* open = menu.addAction(tr("&Open as new picture"));
    menu.addSeparator();
    QAction* lock = menu.addAction(tr("&Lock"));
    lock->setCheckable(true);
    lock->setChecked(m_locked);
    lock->setEnabled(!m_parentTile);
    // Blocks until the menu closes and gives null when it is dismissed, which matches none of the
    // actions below.
    QAction* picked = menu.exec(event->globalPos());
    if (picked == use)
        emit useRequested();
    else if (picked == open)
        emit openRequested();
    else if (picked == lock)
        emit lockToggled(lock->isChecked());
}

void VariationTile::StartDrag()
{
    Expression built;
    std::string error;
    // A tree that cannot be built simply starts no drag.
    if (!BuildExpression(*m_tree, built, error))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ExpressionModel::BranchData(built.GetRoot()));
    if (!m_picture.isNull())
        drag->setPixmap(QPixmap::fromImage(m_picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
}
