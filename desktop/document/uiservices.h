// The places where the desktop program talks to the user or the system outside its own windows:
// message boxes, file dialogs, the clipboard and printing. Tests replace them.
#pragma once

#include <QString>
#include <QStringList>

class QImage;
class QMimeData;
class QWidget;

class UiServices {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class SaveChoice { Save, Discard, Cancel };

    virtual ~UiServices() = default;

    // A message box with one OK button.
    virtual void Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) = 0;
    // Whether to save the changes of a document before it closes.
    virtual SaveChoice AskSaveChanges(QWidget* owner, const QString& documentName) = 0;

    // File dialogs. `filters` are Qt filter entries ("Tesu Files (*.tesu)"); `selected` is
    // the index of the entry shown first and receives the one the user chose. Empty when
    // the user cancelled.
    virtual QString OpenFileName(QWidget* owner, const QString& caption, const QStringList& filters,
                                 int& selected) = 0;
    virtual QString SaveFileName(QWidget* owner, const QString& caption, const QString& proposed,
                                 const QStringList& filters, int& selected, const QString& defaultSuffix) = 0;

    virtual void SetClipboardImage(const QImage& image) = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    virtual QString ClipboardText() = 0;
    // Several forms at once (a branch as text and the tree as a picture); takes the data.
    virtual void SetClipboardData(QMimeData* data) = 0;
    // What the clipboard holds now; null when it holds nothing. Valid until it changes.
    virtual const QMimeData* ClipboardData() = 0;
};
