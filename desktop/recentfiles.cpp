// The recent-file list in the settings store.
#include "recentfiles.h"

#include "settingsstore.h"

namespace {

// Keeps paths newest first and without duplicates, at most kSize of them, and copies them to and
// from numbered settings entries.
const std::string kSection = "Recent File List";

std::string Name(int k)
{
    return "File" + std::to_string(k);
}

} // namespace

void RecentFileList::Load(SettingsStore& store)
{
    m_files.clear();
    for (int k = 1; k <= kSize; ++k) {
        const QString path = QString::fromStdString(store.ReadString(kSection, Name(k), ""));
        if (path.isEmpty())
            break;
        if (!m_files.contains(path))
            m_files.append(path);
    }
}

void RecentFileList::Save(SettingsStore& store) const
{
    // Every slot is written: with three files, File4 to File9 become empty, which clears old
    // entries and ends the next Load there.
    for (int k = 1; k <= kSize; ++k)
        store.WriteString(kSection, Name(k), k <= m_files.size() ? m_files[k - 1].toStdString() : std::string());
}

void RecentFileList::Add(const QString& path)
{
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > kSize)
        m_files.removeLast();
}

void RecentFileList::Remove(const QString& path)
{
    m_files.removeAll(path);
}
