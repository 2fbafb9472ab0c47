// The keep-aspect coupling.
#include "sizecoupling.h"

#include "numberfield.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

SizeCoupling::SizeCoupling(QLineEdit& x, QLineEdit& y, QAbstractButton& keepAspect, QObject* parent)
    : QObject(parent), m_x(x), m_y(y), m_keepAspect(keepAspect)
{
    TakeRatio();
    // Only what the user types couples the sizes: the coupling's own writes do not answer.
    connect(&x, &QLineEdit::textEdited, this, [this] { Couple(m_x, m_y, true); });
    connect(&y, &QLineEdit::textEdited, this, [this] { Couple(m_y, m_x, false); });
    connect(&keepAspect, &QAbstractButton::clicked, this, &SizeCoupling::TakeRatio);
}

void SizeCoupling::TakeRatio()
{
    m_ratio = LooseNumber(m_x) / LooseNumber(m_y);
}

// Typing one size sets the other from the ratio, truncated toward zero, unless they already
// agree. Without a usable ratio (a height of 0 when it was taken) the sizes stay apart.
void SizeCoupling::Couple(QLineEdit& changed, QLineEdit& other, bool changedIsX)
{
    if (m_keepAspect.isChecked() && m_ratio > 0.0 && std::isfinite(m_ratio)) {
        const double typed = LooseNumber(changed);
        const double shown = LooseNumber(other);
        if (changedIsX ? typed != shown * m_ratio : shown != typed * m_ratio) {
            const double wanted = std::trunc(changedIsX ? typed / m_ratio : typed * m_ratio);
            other.setText(QString::number(static_cast<qulonglong>(std::min(wanted, 1e15))));
        }
    }
    emit edited();
}
