// The picture pane of the status bar: the whole name when it fits, elided in the middle otherwise.
#include "picturepane.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

PicturePane::PicturePane(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    SetFullText(text);
}

void PicturePane::SetFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    Elide();
    updateGeometry();
}

QSize PicturePane::sizeHint() const
{
    // The text's width rounded up: eliding compares it in fractions of a pixel.
    const int text = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_fullText)));
    const QMargins margins = contentsMargins();
    return QSize(text + 2 * margin() + margins.left() + margins.right(), QLabel::sizeHint().height());
}

// A few characters' room at least, so that an elided name still shows where it ends.
QSize PicturePane::minimumSizeHint() const
{
    return QSize(std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QLatin1Char('x')) * 12),
                 QLabel::minimumSizeHint().height());
}

void PicturePane::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void PicturePane::Elide()
{
    const int room = contentsRect().width() - 2 * margin();
    QLabel::setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, std::max(room, 0)));
}
