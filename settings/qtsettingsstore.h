// The settings store on QSettings: one INI file, sections as groups, value names as keys.
#pragma once

#include "settingsstore.h"

#include <QSettings>
#include <QString>

class QtSettingsStore : public SettingsStore {
public:
    // The user's store: "OstrelArtPrograms/Tesu.ini" in the user's configuration folder.
    QtSettingsStore();
    // A store in the given INI file.
    explicit QtSettingsStore(const QString& iniFile);

    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    int ReadInt(const std::string& section, const std::string& name, int defaultValue) override;
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue) override;
    void WriteInt(const std::string& section, const std::string& name, int value) override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;

    // Writes the values written so far to the file now. Without it they reach the file at
    // the next turn of the event loop, and at the latest when the store is destroyed.
    void Flush();

    // The INI file that holds the values.
    QString FileName() const;

private:
    QSettings m_settings;
};
