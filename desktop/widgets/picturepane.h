// The status bar's pane that names the input picture.
#pragma once

#include <QLabel>

// Shows the whole text when there is room and otherwise elides it in the middle, so that a
// long path keeps its folder's start and its file name and never widens the window. The
// whole text is also the pane's tooltip.
class PicturePane final : public QLabel {
    Q_OBJECT
public:
    explicit PicturePane(const QString& text, QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_fullText;
};
