// The per-user settings store as the core sees it: sections of named integers and strings.
#pragma once

#include <string>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored value, or `defaultValue` when it is absent or cannot be read as that type.
    virtual int ReadInt(const std::string& section, const std::string& name, int defaultValue) = 0;
    virtual std::string ReadString(const std::string& section, const std::string& name,
                                   const std::string& defaultValue) = 0;
    // A failing write is not reported; it never harms the other values.
    virtual void WriteInt(const std::string& section, const std::string& name, int value) = 0;
    virtual void WriteString(const std::string& section, const std::string& name, const std::string& value) = 0;
};
