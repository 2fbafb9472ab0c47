// Messages of the core printed on standard error, for the command line.
#pragma once

#include "messagesink.h"

#include <cstdio>

class ConsoleMessageSink final : public MessageSink {
public:
    void ShowMessage(const std::string& text, MessageIcon icon) override
    {
        const char* prefix = icon == MessageIcon::Error ? "error" : (icon == MessageIcon::Warning ? "warning" : "note");
        std::fprintf(stderr, "tesu-cli: %s: %s\n", prefix, text.c_str());
    }
    // Nobody can answer on the command line: keep reporting.
    bool AskYesNo(const std::string& text) override
    {
        ShowMessage(text, MessageIcon::Question);
        return true;
    }
};
