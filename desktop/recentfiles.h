// The recently used expression files, kept in the settings store's "Recent File List".
#pragma once

#include <QStringList>

class SettingsStore;

class RecentFileList {
public:
    static constexpr int kSize = 9;

    // Reads "File1" to "File9"; empty values end the list.
    void Load(SettingsStore& store);
    void Save(SettingsStore& store) const;

    // Puts the file at the top; a file already listed moves there.
    void Add(const QString& path);
    void Remove(const QString& path);
    const QStringList& Files() const { return m_files; }

private:
    QStringList m_files;
};
