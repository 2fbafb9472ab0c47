// "Set Tree Appearence": the thumbnail size of the tree views, whether trees open fully, and
// which views the choice goes to.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class ScopeBox;
class UiServices;

// The dialog's controls by their object names (the scopes: ScopeBox::kButtonNames).
namespace treecontrol {
inline constexpr char kThumbSize[] = "thumbSize";
inline constexpr char kExpandTree[] = "expandTree";
inline constexpr char kOk[] = "ok";
inline constexpr char kCancel[] = "cancel";
} // namespace treecontrol

class TreeDialog final : public QDialog {
    Q_OBJECT
public:
    struct Values {
        int thumbSize = 0;        // 0 to 64; 0 keeps the size of the views that have one
        bool expandTree = false;
        int scope = -1;           // see scope:: in scopebox.h; -1 for none
    };

    TreeDialog(UiServices& ui, const Values& values, QWidget* parent = nullptr);

    // The values as confirmed by OK.
    const Values& Result() const { return m_values; }

    // OK: reads the size (0 to 64) and closes; a size out of range is told and the dialog
    // stays open.
    void accept() override;

    // The page of the user guide that F1 opens.
    static QString HelpPage();

private:
    UiServices& m_ui;
    Values m_values;
    QLineEdit* m_thumbSize = nullptr;
    QCheckBox* m_expandTree = nullptr;
    ScopeBox* m_scope = nullptr;
};
