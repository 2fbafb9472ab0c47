// Messages of the core printed on standard error, for the command line.
#pragma once

#include "messagesink.h"

#include <cstdio>

class ConsoleMessageSink final : public MessageSink {
public:
    void ShowMessage(const std::string& text, MessageIcon) override
    {
        std::string line = text;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::fprintf(stderr, "tesu-cli: %s\n", line.c_str());
    }
    // Nobody can answer on the command line: the question's statement is printed as a
    // warning without the question, and reporting goes on.
    bool AskYesNo(const std::string& text) override
    {
        ShowMessage(text.substr(0, text.find('\n')), MessageIcon::Warning);
        return true;
    }
};
