// "Apply to:" of the display settings: this view only, this and next views, or all views.
#pragma once

#include <QGroupBox>

class QRadioButton;

// The scopes by number, as the settings store keeps them.
namespace scope {
inline constexpr int kThisView = 0;
inline constexpr int kThisAndNextViews = 1;
inline constexpr int kAllViews = 2;
} // namespace scope

class ScopeBox final : public QGroupBox {
    Q_OBJECT
public:
    // Object names of the three buttons, by scope.
    static constexpr const char* kButtonNames[3] = {"scopeThisView", "scopeNextViews", "scopeAllViews"};

    // `whatsThis` explains the three scopes for the settings of this dialog, in order.
    ScopeBox(const QString (&whatsThis)[3], QWidget* parent);

    // The scope chosen, or -1 when none is.
    int Scope() const;
    // Checks the scope's button; any other number leaves none checked.
    void SetScope(int scope);
    QRadioButton* Button(int scope) const { return m_buttons[scope]; }
    // Tab goes from `before` through the three buttons to `after`.
    void ChainTabOrder(QWidget* before, QWidget* after);

private:
    QRadioButton* m_buttons[3] = {};
};
