// A translation that marks every text the program asks for, and searches of menus and whole
// widget trees for texts that never asked: such a text cannot be translated.
#pragma once

#include "elidedpathlabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

namespace translationtesting {

// Put before every line of every translated text.
inline const QString kMark = QStringLiteral("\u00bb");

class MarkingTranslator final : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        QString text = kMark + QString::fromUtf8(sourceText);
        return text.replace(QLatin1Char('\n'), QLatin1Char('\n') + kMark);
    }
};

// The marking translation, installed while it lives. Widgets made before it keep their texts,
// so it is installed before the program starts.
class MarkedTranslation {
public:
    MarkedTranslation() { QCoreApplication::installTranslator(&m_translator); }
    ~MarkedTranslation() { QCoreApplication::removeTranslator(&m_translator); }
    MarkedTranslation(const MarkedTranslation&) = delete;
    MarkedTranslation& operator=(const MarkedTranslation&) = delete;

private:
    MarkingTranslator m_translator;
};

// Whether every line of `text` went through the translation; an empty text has nothing to
// translate. A translated text with an untranslated piece joined on a line of its own fails.
inline bool IsMarked(const QString& text)
{
    if (text.isEmpty())
        return true;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (!line.startsWith(kMark))
            return false;
    return true;
}

// The numbered entries of the recent files and the open documents ("&1 a.tesu") show names,
// not texts to translate.
inline bool ShowsAName(const QAction& action)
{
    static const QRegularExpression numbered(QStringLiteral("^&?\\d+ "));
    if (action.objectName().startsWith(QLatin1String("recentFile")))
        return true;
    return action.objectName().isEmpty() && numbered.match(action.text()).hasMatch();
}

// Where an object sits, for a report: its name (or its class) under those of its parents.
inline QString PlaceOf(const QObject* object)
{
    QStringList parts;
    for (; object; object = object->parent())
        parts.prepend(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                     : object->objectName());
    return parts.join(QLatin1Char('/'));
}

// The texts of an action that users read: the menu text, the status prompt, the tooltip and
// the What's This text.
inline void CollectUntranslated(const QAction& action, const QString& place, QStringList& untranslated)
{
    if (action.isSeparator() || ShowsAName(action))
        return;
    const auto check = [&](const char* what, const QString& text) {
        if (!IsMarked(text))
            untranslated << place + QLatin1Char(' ') + QLatin1String(what) + QStringLiteral(": ") + text;
    };
    check("text", action.text());
    check("prompt", action.statusTip());
    check("tooltip", action.toolTip());
    check("what's this", action.whatsThis());
}

// The texts of a menu and its submenus that are not marked as translated, with their places.
inline void CollectUntranslated(const QMenu& menu, const QString& place, QStringList& untranslated)
{
    if (!IsMarked(menu.title()))
        untranslated << place + QStringLiteral(" title: ") + menu.title();
    for (const QAction* action : menu.actions()) {
        if (action->menu())
            CollectUntranslated(*action->menu(), place + QLatin1Char('/') + action->text(), untranslated);
        else
            CollectUntranslated(*action, place, untranslated);
    }
}

// Every text that users read in `root` and the widgets below it (titles, labels, buttons,
// group boxes, menus, tooltips, prompts, What's This texts, accessible names) and in their
// actions, that is not marked as translated. Widgets named in `fromElsewhere` show texts made
// outside the desktop program (the batch engine's lines) and are passed over; labels of paths
// show paths.
inline QStringList UntranslatedTexts(const QWidget& root, const QStringList& fromElsewhere = {})
{
    QStringList untranslated;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(&root));
    QSet<const QAction*> actions;
    for (const QWidget* widget : widgets) {
        if (fromElsewhere.contains(widget->objectName()) || qobject_cast<const ElidedPathLabel*>(widget))
            continue;
        const QString place = PlaceOf(widget);
        const auto check = [&](const char* what, const QString& text) {
            if (!IsMarked(text))
                untranslated << place + QLatin1Char(' ') + QLatin1String(what) + QStringLiteral(": ") + text;
        };
        check("window title", widget->windowTitle());
        check("tooltip", widget->toolTip());
        check("prompt", widget->statusTip());
        check("what's this", widget->whatsThis());
        check("accessible name", widget->accessibleName());
        check("accessible description", widget->accessibleDescription());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            check("text", label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            check("text", button->text());
        if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            check("title", box->title());
        if (const auto* menu = qobject_cast<const QMenu*>(widget))
            check("title", menu->title());
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            check("placeholder", edit->placeholderText());
        for (const QAction* action : widget->actions())
            actions.insert(action);
    }
    for (const QAction* action : root.findChildren<QAction*>())
        actions.insert(action);
    for (const QAction* action : actions)
        CollectUntranslated(*action, PlaceOf(action), untranslated);
    untranslated.sort();
    return untranslated;
}

} // namespace translationtesting
