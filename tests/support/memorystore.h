// A settings store in memory that keeps every value as text and logs reads and writes.
#pragma once

#include "settingsstore.h"

#include <charconv>
#include <map>
#include <string>
#include <utility>
#include <vector>

class MemoryStore : public SettingsStore {
public:
    using Key = std::pair<std::string, std::string>;   // section, value name

    // An integer is read only from a whole decimal text in the int range, as from a file.
    int ReadInt(const std::string& section, const std::string& name, int defaultValue) override
    {
        m_reads.emplace_back(section, name);
        const auto found = m_values.find({section, name});
        if (found == m_values.end() || found->second.empty())
            return defaultValue;
        const std::string& text = found->second;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() ? value : defaultValue;
    }

    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) override
    {
        m_reads.emplace_back(section, name);
        const auto found = m_values.find({section, name});
        return found == m_values.end() ? defaultValue : found->second;
    }

    void WriteInt(const std::string& section, const std::string& name, int value) override
    {
        m_writes.emplace_back(section, name);
        m_values[{section, name}] = std::to_string(value);
    }

    void WriteString(const std::string& section, const std::string& name, const std::string& value) override
    {
        m_writes.emplace_back(section, name);
        m_values[{section, name}] = value;
    }

    // Stores raw text, as a hand-edited file would hold it; not logged.
    void Put(const std::string& section, const std::string& name, const std::string& text)
    {
        m_values[{section, name}] = text;
    }

    // The stored text, or "" when absent.
    std::string Text(const std::string& section, const std::string& name) const
    {
        const auto found = m_values.find({section, name});
        return found == m_values.end() ? std::string() : found->second;
    }

    const std::map<Key, std::string>& Values() const { return m_values; }
    const std::vector<Key>& Reads() const { return m_reads; }
    const std::vector<Key>& Writes() const { return m_writes; }

private:
    std::map<Key, std::string> m_values;
    std::vector<Key> m_reads;
    std::vector<Key> m_writes;
};
