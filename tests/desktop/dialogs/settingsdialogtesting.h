// What the display and tree settings tests share: opening a settings dialog as the menu does,
// typing into it and clicking its controls as a user does.
#pragma once

#include "commands.h"
#include "desktoptesting.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <initializer_list>

namespace settingsdialogtesting {

// Runs the Settings menu's command and gives the dialog it opened (null when none opened).
template <typename Dialog>
Dialog* OpenFromMenu(Desktop& desktop, const char* command)
{
    desktop.Window().Trigger(command);
    auto* dialog = desktop.Window().findChild<Dialog*>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Triggers the entry named `entry` of the first of `menus` that has it, and gives the dialog it
// opened (null when there is no such entry, it is disabled or no dialog opened).
template <typename Dialog>
Dialog* OpenFromEntry(Desktop& desktop, std::initializer_list<QMenu*> menus, const QString& entry)
{
    for (QMenu* menu : menus) {
        if (auto* action = menu->findChild<QAction*>(entry)) {
            if (!action->isEnabled())
                return nullptr;
            action->trigger();
            auto* dialog = desktop.Window().findChild<Dialog*>();
            return dialog && dialog->isVisible() ? dialog : nullptr;
        }
    }
    return nullptr;
}

template <typename T = QWidget>
T* Control(QDialog& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

inline QString Text(QDialog& dialog, const char* name)
{
    QLineEdit* edit = Control<QLineEdit>(dialog, name);
    return edit ? edit->text() : QStringLiteral("(no edit %1)").arg(QString::fromLatin1(name));
}

// Replaces an edit's text by typing, as a user does after selecting it all.
inline void Type(QDialog& dialog, const char* name, const QString& text)
{
    QLineEdit* edit = Control<QLineEdit>(dialog, name);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Clicks a button; a box or radio on its indicator.
inline void Click(QDialog& dialog, const char* name)
{
    auto* button = Control<QAbstractButton>(dialog, name);
    QVERIFY(button);
    const bool box = button->isCheckable();
    const QPoint at = box ? QPoint(std::min(8, button->width() / 2), button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Sets a check box or radio button as the user would, by clicking it when it differs.
inline void SetChecked(QDialog& dialog, const char* name, bool on)
{
    auto* button = Control<QAbstractButton>(dialog, name);
    QVERIFY(button);
    if (button->isChecked() != on)
        Click(dialog, name);
    QCOMPARE(button->isChecked(), on);
}

} // namespace settingsdialogtesting
