// The keep-aspect coupling of a width and a height edit: while the box is checked, typing one
// size sets the other to the same shape.
#pragma once

#include <QObject>

class QAbstractButton;
class QLineEdit;

class SizeCoupling final : public QObject {
    Q_OBJECT
public:
    // Takes the ratio of the sizes shown now.
    SizeCoupling(QLineEdit& x, QLineEdit& y, QAbstractButton& keepAspect, QObject* parent);

    // X / Y of the edits as they read now (not a number reads as 0).
    void TakeRatio();
    double Ratio() const { return m_ratio; }

signals:
    // The user typed into one of the edits (after the other followed, when it did).
    void edited();

private:
    void Couple(QLineEdit& changed, QLineEdit& other, bool changedIsX);

    QLineEdit& m_x;
    QLineEdit& m_y;
    QAbstractButton& m_keepAspect;
    double m_ratio = 0.0;
};
