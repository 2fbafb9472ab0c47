// How the core tells the user something: the desktop shows a message box, the command line prints.
#pragma once

#include <string>

enum class MessageIcon { Information, Warning, Error, Question };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A message with one OK button.
    virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
};

// Drops every message and answers Yes; for callers that have nobody to tell.
class SilentMessageSink final : public MessageSink {
public:
    void ShowMessage(const std::string&, MessageIcon) override {}
    bool AskYesNo(const std::string&) override { return true; }
};
