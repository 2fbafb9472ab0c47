// QSettings behind the settings store: typed reads with defaults, writes through a temporary file.
#include "qtsettingsstore.h"

namespace {

// "Section/Name": the section is the INI group, the value name its key. Names hold no '/'
// or '\\', which QSettings would take as further groups. Texts are UTF-8 on both sides.
QString Key(const std::string& section, const std::string& name)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(name);
}

} // namespace

// Only the user's own file is read: QSettings' fallbacks to the organisation-wide file and
// the system folders are switched off, so the store holds exactly what the user wrote.
QtSettingsStore::QtSettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OstrelArtPrograms"),
                 QStringLiteral("Tesu"))
{
    m_settings.setFallbacksEnabled(false);
}

QtSettingsStore::QtSettingsStore(const QString& iniFile)
    : m_settings(iniFile, QSettings::IniFormat)
{
    m_settings.setFallbacksEnabled(false);
}

// An INI file keeps every value as text. A value reads as an integer only when its whole
// text is a decimal number in the 32-bit range; anything else ("abc", "3.5", "1, 2", a
// number too large) gives the default. A file that cannot be read, or the part of a
// damaged file that QSettings cannot parse, holds no values and so gives defaults too.
int QtSettingsStore::ReadInt(const std::string& section, const std::string& name, int defaultValue)
{
    const QVariant value = m_settings.value(Key(section, name));
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::QString: {
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        return ok ? number : defaultValue;
    }
    default:
        return defaultValue;
    }
}

// A value QSettings cannot turn into one string reads as the default: an unquoted text
// with commas in a hand-edited file (read as a list), "@Invalid()", a stored point.
std::string QtSettingsStore::ReadString(const std::string& section, const std::string& name,
                                        const std::string& defaultValue)
{
    const QVariant value = m_settings.value(Key(section, name));
    if (!value.isValid() || value.typeId() == QMetaType::QStringList || !value.canConvert<QString>())
        return defaultValue;
    return value.toString().toStdString();
}

void QtSettingsStore::WriteInt(const std::string& section, const std::string& name, int value)
{
    m_settings.setValue(Key(section, name), value);
}

void QtSettingsStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    m_settings.setValue(Key(section, name), QString::fromStdString(value));
}

QString QtSettingsStore::FileName() const
{
    return m_settings.fileName();
}

// Writing the file: QSettings rereads it under a lock, merges the new values into every
// value it could parse and replaces the file through a temporary file, so a failing write
// leaves the file as it was. It writes nothing when the file or its folder is read-only or
// the file cannot be read. A failure is not reported: the values then last for this run.
// Writes are not committed one by one, since each commit rewrites and syncs the whole
// file; a dialog that stores forty values writes the file once.
void QtSettingsStore::Flush()
{
    m_settings.sync();
}
