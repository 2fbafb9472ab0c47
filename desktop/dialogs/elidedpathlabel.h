// A one-line text for file paths that shortens a long path in its middle with an ellipsis.
#pragma once

#include <QFrame>
#include <QString>

// Shows its path on one line, never wrapped: when the path is wider than the room, its middle
// gives way to "…", so that the start of the folder and the file name stay readable. The whole
// path is the tooltip. Its width never grows the window beyond what the layout gives it.
class ElidedPathLabel final : public QFrame {
    Q_OBJECT
public:
    explicit ElidedPathLabel(QWidget* parent = nullptr);

    void setText(const QString& path);
    QString text() const { return m_path; }
    // The text as it shows at the current width.
    QString shownText() const;
    // How many characters the size hint asks room for (a longer path is shortened).
    void setPreferredChars(int chars);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    int m_preferredChars = 50;
};
