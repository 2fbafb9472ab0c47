// The core's messages as message boxes of the main window, with the caption "Tesu".
#pragma once

#include "messagesink.h"
#include "uiservices.h"

#include <QCoreApplication>

// Passes the core's messages and yes/no questions on to UiServices, turning the UTF-8 text into a
// QString and the core's icon into the matching UiServices one. The user's answer to a question
// goes straight back to the caller.
class MessageBoxSink final : public MessageSink {
    Q_DECLARE_TR_FUNCTIONS(MessageBoxSink)

public:
    MessageBoxSink(UiServices& ui, QWidget* owner) : m_ui(ui), m_owner(owner) {}

    void ShowMessage(const std::string& text, MessageIcon icon) override
    {
        m_ui.Message(m_owner, tr("Tesu"), QString::fromStdString(text), IconOf(icon));
    }
    bool AskYesNo(const std::string& text) override
    {
        return m_ui.AskYesNo(m_owner, tr("Tesu"), QString::fromStdString(text));
    }

private:
    static UiServices::Icon IconOf(MessageIcon icon)
    {
        switch (icon) {
        case MessageIcon::Information: return UiServices::Icon::Information;
        case MessageIcon::Warning: return UiServices::Icon::Warning;
        case MessageIcon::Error: return UiServices::Icon::Error;
        case MessageIcon::Question: return UiServices::Icon::Question;
        }
        // Covers a value that matches no case, so that every path returns an icon.
        return UiServices::Icon::Information;
    }

    UiServices& m_ui;
    QWidget* m_owner;
};
