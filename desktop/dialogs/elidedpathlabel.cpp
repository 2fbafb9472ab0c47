// A one-line path text shortened in its middle.
#include "elidedpathlabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

// Shows a path on one line and cuts out its middle when the room is short. The full path stays in
// m_path, the tool tip and the accessible description; shownText() shortens it for the current
// width at each painting, so a resize needs no extra step.
ElidedPathLabel::ElidedPathLabel(QWidget* parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedPathLabel::setText(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    setToolTip(path);
    setAccessibleDescription(path);
    update();
}

QString ElidedPathLabel::shownText() const
{
    const int room = contentsRect().width();
    return fontMetrics().elidedText(m_path, Qt::ElideMiddle, room);
}

void ElidedPathLabel::setPreferredChars(int chars)
{
    m_preferredChars = chars;
    // The preferred length enters sizeHint(), so the layout has to ask for it again.
    updateGeometry();
}

QSize ElidedPathLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int preferred = metrics.averageCharWidth() * m_preferredChars;
    // The text's width plus 2 spare pixels, limited to the preferred length and then raised to at
    // least ten characters. With 7 pixels per character and 40 preferred, a text of 500 pixels
    // asks for 280 and one of 30 for 70.
    const int wanted = std::min(metrics.horizontalAdvance(m_path) + 2, preferred);
    const QMargins margins = contentsMargins();
    return QSize(std::max(wanted, metrics.averageCharWidth() * 10) + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

QSize ElidedPathLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // Does not depend on the path, so a long one cannot force the window wide.
    return QSize(metrics.averageCharWidth() * 10 + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

void ElidedPathLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // An enabled label uses the active colour even while its window is inactive.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}
