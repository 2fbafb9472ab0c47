// The preview of the custom save dialog: the page shape of the margins, black, with the picture
// fitted into it at the size chosen.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

struct PreviewLayout {
    QRect page;      // the page shape fitted into the preview; empty when there is none
    QRect picture;   // the picture within the page (the page itself without margins)
};

// Where the page and the picture of an `x` by `y` picture with margin mode `marginMode` lie in
// a preview of `area`: the page's ratio fitted into the area, centred, and the picture's ratio
// fitted into the page the same way.
PreviewLayout LayOutPreview(QSize area, double x, double y, int marginMode);

class SavePreview final : public QWidget {
    Q_OBJECT
public:
    SavePreview(const QImage& picture, QWidget* parent);

    // The size and margins to show.
    void Show(double x, double y, int marginMode);
    PreviewLayout Layout() const { return LayOutPreview(size(), m_x, m_y, m_marginMode); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    double m_x = 0.0;
    double m_y = 0.0;
    int m_marginMode = 0;
};
