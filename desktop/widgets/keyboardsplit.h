// "Split" for a document window: the bar between its two panes moves by keyboard.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QSplitter;

// While it lives, the arrow keys move the splitter's first bar (16 pixels a press, 1 with
// Ctrl held); Enter, a mouse click, another key or leaving the window ends the move where
// the bar is, and Escape puts the bar back where it was. It belongs to the splitter and
// deletes itself when the move ends.
class KeyboardSplit final : public QObject {
    Q_OBJECT
public:
    static constexpr int kStep = 16;

    // Starts a move on the splitter, or returns the one already running there.
    static KeyboardSplit* Start(QSplitter& splitter);
    // The move running on the splitter, if any.
    static KeyboardSplit* Running(const QSplitter& splitter);

    ~KeyboardSplit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardSplit(QSplitter& splitter);
    void Move(int delta);
    void Finish(bool keep);

    QPointer<QSplitter> m_splitter;
    QList<int> m_original;
    bool m_finished = false;
};
