// What the widget tests of "Random Functions" share: the program on temporary settings with the
// dialog opened by its command, the weights written and read as "X=3000 Y=3000" lists, and the
// program's generation settings compared in full.
#pragma once

#include "commands.h"
#include "desktoptesting.h"
#include "mainwindow.h"
#include "randomfunctionsdialog.h"
#include "settingsstore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>

namespace randomfunctionstesting {

// The program with the dialog opened as the Settings menu opens it.
class DialogRig {
public:
    explicit DialogRig(const std::function<void(SettingsStore&)>& prepare = {}) : desktop(prepare) {}

    RandomFunctionsDialog& Open()
    {
        desktop.Window().Trigger(command::kFunctionCreation);
        dialog = desktop.Window().findChild<RandomFunctionsDialog*>();
        if (dialog)
            dialog->activateWindow();
        return *dialog;
    }
    // Whether the dialog is still open (OK and Cancel close and delete it).
    bool IsOpen()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog && dialog->isVisible();
    }
    void Click(const char* name) { dialog->ControlAs<QAbstractButton>(QString::fromLatin1(name))->click(); }
    QLineEdit* Field(const char* name) { return dialog->ControlAs<QLineEdit>(QString::fromLatin1(name)); }
    QLineEdit* Weight(NodeKind kind) { return dialog->ControlAs<QLineEdit>(RandomFunctionsDialog::WeightControlName(kind)); }
    QString Text(const char* name) { return dialog->ControlAs<QLabel>(QString::fromLatin1(name))->text(); }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const FakeUi::Shown& shown : desktop.ui.messages)
            texts << shown.text;
        return texts;
    }
    const GenerationSettings& Generation() { return desktop.Window().Generation(); }
    SettingsStore& Store() { return desktop.Store(); }

    Desktop desktop;
    QPointer<RandomFunctionsDialog> dialog;
};

// "X=3000 Y=3000 sin=10000": weights by kind name; every kind not named is 0.
inline QMap<NodeKind, QString> ParseWeights(const QString& list)
{
    QMap<NodeKind, QString> weights;
    for (const QString& item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        weights.insert(FindKind(parts[0].toStdString()), parts[1]);
    }
    return weights;
}

// Writes every weight field: those of the list, 0 in all the others.
inline void SetWeights(DialogRig& rig, const QString& list)
{
    const QMap<NodeKind, QString> weights = ParseWeights(list);
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        if (kind != kKindId)
            rig.Weight(kind)->setText(weights.value(kind, QStringLiteral("0")));
}

// The weight fields as a list of those that do not show 0, in kind order.
inline QString ShownWeights(DialogRig& rig)
{
    QStringList shown;
    for (NodeKind kind = 0; kind < kKindCount; ++kind) {
        if (kind == kKindId)
            continue;
        const QString text = rig.Weight(kind)->text();
        if (text != QLatin1String("0"))
            shown << QString::fromLatin1(KindName[kind].data(), qsizetype(KindName[kind].size())) + QLatin1Char('=') + text;
    }
    return shown.join(QLatin1Char(' '));
}

// A list in the form ShownWeights gives.
inline QString Normalised(const QString& list)
{
    const QMap<NodeKind, QString> weights = ParseWeights(list);
    QStringList shown;
    for (auto it = weights.begin(); it != weights.end(); ++it)
        if (it.value() != QLatin1String("0"))
            shown << QString::fromLatin1(KindName[it.key()].data(), qsizetype(KindName[it.key()].size())) +
                         QLatin1Char('=') + it.value();
    return shown.join(QLatin1Char(' '));
}

// Empty when two generation settings hold the same values; else the first that differs.
inline QString CompareSettings(const GenerationSettings& actual, const GenerationSettings& expected)
{
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        if (actual.Prob[kind] != expected.Prob[kind])
            return QStringLiteral("probability of %1 is %2, expected %3")
                .arg(QString::fromLatin1(KindName[kind].data()))
                .arg(actual.Prob[kind])
                .arg(expected.Prob[kind]);
    const auto differs = [](const char* name, double a, double e) {
        return a == e ? QString() : QStringLiteral("%1 is %2, expected %3").arg(QLatin1String(name)).arg(a).arg(e);
    };
    for (const QString& difference :
         {differs("Maxlevel", actual.Maxlevel, expected.Maxlevel), differs("Termlevel", actual.Termlevel, expected.Termlevel),
          differs("Termprob", actual.Termprob, expected.Termprob),
          differs("UseRandConst", actual.UseRandConst, expected.UseRandConst),
          differs("UseRandFunc", actual.UseRandFunc, expected.UseRandFunc),
          differs("NumConsts", actual.NumConsts, expected.NumConsts),
          differs("NumFuncs", actual.NumFuncs, expected.NumFuncs)})
        if (!difference.isEmpty())
            return difference;
    return {};
}

} // namespace randomfunctionstesting
