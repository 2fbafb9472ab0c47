// The settings file read without Qt, for the command line: the values of an INI file as the
// program's settings store (QSettings' INI format) reads them, so that tesu-cli grows the same
// trees as the program from the same settings while loading nothing of Qt.
#pragma once

#include "settingsstore.h"

#include <map>
#include <string>
#include <string_view>

class IniSettingsReader final : public SettingsStore {
public:
    // The values of the INI file at `path`; a file that cannot be read holds none.
    explicit IniSettingsReader(const std::string& path);
    // The values of INI text.
    static IniSettingsReader FromText(std::string_view text);

    // The user's settings file, where the program keeps it: "OstrelArtPrograms/Tesu.ini" in
    // $XDG_CONFIG_HOME, or in ~/.config when that is not set.
    static std::string UserSettingsPath();

    // A value reads as an integer when its whole text is a decimal number in the 32-bit range,
    // as a string unless it is a list ("1, 2") or a stored value of another type ("@Invalid()").
    int ReadInt(const std::string& section, const std::string& name, int defaultValue) override;
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) override;
    // The reader writes nothing.
    void WriteInt(const std::string&, const std::string&, int) override {}
    void WriteString(const std::string&, const std::string&, const std::string&) override {}

private:
    IniSettingsReader() = default;
    void Parse(std::string_view data);
    void ParseSection(const std::string& section, std::string_view data);

    struct Value {
        enum class Kind { Text, List, Bytes, Other };
        Kind kind = Kind::Text;   // List: values separated by commas; Bytes: "@ByteArray(...)";
                                  // Other: a value of another type, stored as "@Type(...)"
        std::string text;
    };
    static Value Stored(std::string text);
    std::map<std::string, Value> m_values;   // "Section/Name"
};
