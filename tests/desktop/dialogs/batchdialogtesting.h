// What the widget tests of the batch dialog share: the program on temporary settings with the
// dialog open over it, the fake prompts, and what the controls show.
#pragma once

#include "batchdialog.h"
#include "desktoptesting.h"
#include "fakebatchprompts.h"
#include "mainwindow.h"
#include "settingsstore.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace batchdialogtesting {

// The desktop program with a batch dialog of its own, asking the fake prompts.
class DialogRig {
public:
    explicit DialogRig(const std::function<void(SettingsStore&)>& prepare = {}) : desktop(prepare) {}
    ~DialogRig() { dialog.reset(); }

    // Opens the dialog (again), reading the settings as they are stored now.
    BatchDialog& Open()
    {
        dialog.reset();
        dialog = std::make_unique<BatchDialog>(desktop.Window(), &desktop.Window(), &prompts);
        dialog->show();
        return *dialog;
    }
    BatchDialog& Dialog() { return *dialog; }
    SettingsStore& Store() { return desktop.Store(); }

    // A folder of the test, created.
    QString Folder(const QString& name)
    {
        const QString path = desktop.Path(name);
        QDir().mkpath(path);
        return path;
    }
    // Stores the two folders, a small size and no margins, as a user's earlier OK would.
    void StoreSmallRun(const QString& tesuDir, const QString& bmpDir, int x = 16, int y = 12)
    {
        Store().WriteString("Batch", "TesuDir", tesuDir.toStdString());
        Store().WriteString("Batch", "BmpDir", bmpDir.toStdString());
        Store().WriteInt("Batch", "XPixel", x);
        Store().WriteInt("Batch", "YPixel", y);
    }

    Desktop desktop;
    FakeBatchPrompts prompts;
    std::unique_ptr<BatchDialog> dialog;
};

inline QLineEdit* Edit(BatchDialog& dialog, const QString& id)
{
    return dialog.ControlAs<QLineEdit>(id);
}

inline QAbstractButton* Button(BatchDialog& dialog, const QString& id)
{
    return dialog.ControlAs<QAbstractButton>(id);
}

// What a control shows: an edit's text, "1" or "0" for a box or radio, the list's selection.
inline QString Shown(BatchDialog& dialog, const QString& id)
{
    QWidget* control = dialog.Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentText();
    return QStringLiteral("?");
}

// Replaces an edit's text by typing, as a user does after selecting it all.
inline void Type(BatchDialog& dialog, const QString& id, const QString& text)
{
    QLineEdit* edit = Edit(dialog, id);
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Clicks a button; a box or radio on its indicator, since only the indicator and the text
// answer a click there.
inline void Click(BatchDialog& dialog, const QString& id)
{
    QAbstractButton* button = Button(dialog, id);
    const bool box = button->isCheckable();
    const QPoint at = box ? QPoint(std::min(8, button->width() / 2), button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

inline void SelectType(BatchDialog& dialog, const QString& type)
{
    auto* list = dialog.ControlAs<QComboBox>(batchcontrol::kType);
    list->setCurrentIndex(list->findText(type));
}

// Presses Create and waits for the run's end; false when it did not end in time.
inline bool RunToEnd(BatchDialog& dialog)
{
    Click(dialog, batchcontrol::kCreate);
    return WaitUntil([&dialog] { return !dialog.IsRunning(); }, 60000);
}

// The names in a folder, sorted; the manifest that every run writes beside its pictures is
// left out (its own tests look at it: Manifest).
inline QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeAll(QStringLiteral("tesu-manifest.tsv"));
    return names;
}

// The lines of the manifest in a folder; empty when there is none.
inline QStringList Manifest(const QString& folder)
{
    QFile file(folder + QStringLiteral("/tesu-manifest.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace batchdialogtesting
