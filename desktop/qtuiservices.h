// Message boxes, file dialogs and the clipboard of the running desktop.
#pragma once

#include "uiservices.h"

#include <QCoreApplication>

// Implements the UiServices interface with real Qt dialogs and the system clipboard, so callers
// that hold the interface need no dialog code. It adds no fields: each call stands alone, in any
// order.
class QtUiServices final : public UiServices {
    // Supplies tr() with this class's name as context, without needing Q_OBJECT.
    Q_DECLARE_TR_FUNCTIONS(QtUiServices)

public:
    void Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) override;
    bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) override;
    SaveChoice AskSaveChanges(QWidget* owner, const QString& documentName) override;
    QString OpenFileName(QWidget* owner, const QString& caption, const QStringList& filters, int& selected) override;
    QString SaveFileName(QWidget* owner, const QString& caption, const QString& proposed, const QStringList& filters,
                         int& selected, const QString& defaultSuffix) override;
    void SetClipboardImage(const QImage& image) override;
    void SetClipboardText(const QString& text) override;
    QString ClipboardText() override;
    void SetClipboardData(QMimeData* data) override;
    const QMimeData* ClipboardData() override;
};
