// Moving the bar of a document window's splitter with the keyboard.
#include "keyboardsplit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSplitter>

#include <algorithm>

KeyboardSplit* KeyboardSplit::Running(const QSplitter& splitter)
{
    // A finished move waits for its deletion a while; it no longer counts.
    for (KeyboardSplit* move : splitter.findChildren<KeyboardSplit*>(QString(), Qt::FindDirectChildrenOnly))
        if (!move->m_finished)
            return move;
    return nullptr;
}

KeyboardSplit* KeyboardSplit::Start(QSplitter& splitter)
{
    if (KeyboardSplit* running = Running(splitter))
        return running;
    return new KeyboardSplit(splitter);
}

KeyboardSplit::KeyboardSplit(QSplitter& splitter) : QObject(&splitter), m_splitter(&splitter), m_original(splitter.sizes())
{
    QApplication::setOverrideCursor(splitter.orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    // Keys go to whichever widget has the focus: the move watches them all until it ends.
    qApp->installEventFilter(this);
}

KeyboardSplit::~KeyboardSplit()
{
    if (!m_finished)
        QApplication::restoreOverrideCursor();
}

void KeyboardSplit::Move(int delta)
{
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 2)
        return;
    const int total = sizes[0] + sizes[1];
    sizes[0] = std::clamp(sizes[0] + delta, 0, total);
    sizes[1] = total - sizes[0];
    m_splitter->setSizes(sizes);
}

void KeyboardSplit::Finish(bool keep)
{
    if (m_finished)
        return;
    m_finished = true;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (!keep && m_splitter)
        m_splitter->setSizes(m_original);
    deleteLater();
}

bool KeyboardSplit::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here, also while the splitter's widgets are being
    // destroyed: the splitter is looked at only for the events the move takes, and its
    // pointer is tested without reading it as a splitter.
    if (m_finished || m_splitter.isNull())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->modifiers() & Qt::ControlModifier ? 1 : kStep;
        const bool horizontal = m_splitter->orientation() == Qt::Horizontal;
        int delta = 0;
        switch (key->key()) {
        case Qt::Key_Left: delta = horizontal ? -step : 0; break;
        case Qt::Key_Right: delta = horizontal ? step : 0; break;
        case Qt::Key_Up: delta = horizontal ? 0 : -step; break;
        case Qt::Key_Down: delta = horizontal ? 0 : step; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            break;
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return false;
        default:
            // Any other key ends the move and does its own work.
            if (event->type() == QEvent::KeyPress)
                Finish(true);
            return false;
        }
        // The move takes its keys before any shortcut or widget sees them.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            if (key->key() == Qt::Key_Escape)
                Finish(false);
            else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                Finish(true);
            else
                Move(delta);
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::ApplicationDeactivate:
        Finish(true);
        return false;
    default:
        return false;
    }
}
