#include "platform/Settings.h"

#include <QSettings>
#include <QString>

namespace platform {

namespace {

QSettings open(const std::string& application)
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsStore::organisation(),
                     QString::fromStdString(application));
}

}  // namespace

const char* SettingsStore::profileApplication(ProgramKind kind)
{
    switch (kind) {
    case ProgramKind::Main: return "Quorvane";
    case ProgramKind::Gallery: return "gallery";
    case ProgramKind::ScreenSaver: return "Lullen";
    case ProgramKind::Player: return "Rovetta";
    }
    return "Quorvane";
}

SettingsStore::SettingsStore(Scope scope, ProgramKind kind)
{
    if (scope == Scope::Product) {
        m_application = "Quorvane";
    } else {
        m_application = profileApplication(kind);
        m_group = "Settings";
    }
}

std::string SettingsStore::key(const std::string& name) const
{
    return m_group.empty() ? name : m_group + "/" + name;
}

std::optional<std::string> SettingsStore::readString(const std::string& name) const
{
    QSettings s = open(m_application);
    const QVariant v = s.value(QString::fromStdString(key(name)));
    if (!v.isValid())
        return std::nullopt;
    return v.toString().toStdString();
}

void SettingsStore::writeString(const std::string& name, const std::string& value)
{
    QSettings s = open(m_application);
    s.setValue(QString::fromStdString(key(name)), QString::fromStdString(value));
}

std::optional<uint32_t> SettingsStore::readDword(const std::string& name) const
{
    QSettings s = open(m_application);
    const QVariant v = s.value(QString::fromStdString(key(name)));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<uint32_t>(n);
}

void SettingsStore::writeDword(const std::string& name, uint32_t value)
{
    QSettings s = open(m_application);
    s.setValue(QString::fromStdString(key(name)), static_cast<qulonglong>(value));
}

std::optional<int> SettingsStore::readInt(const std::string& name) const
{
    QSettings s = open(m_application);
    const QVariant v = s.value(QString::fromStdString(key(name)));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

void SettingsStore::writeInt(const std::string& name, int value)
{
    QSettings s = open(m_application);
    s.setValue(QString::fromStdString(key(name)), value);
}

bool SettingsStore::contains(const std::string& name) const
{
    QSettings s = open(m_application);
    return s.contains(QString::fromStdString(key(name)));
}

void SettingsStore::remove(const std::string& name)
{
    QSettings s = open(m_application);
    s.remove(QString::fromStdString(key(name)));
}

void SettingsStore::sync()
{
    QSettings s = open(m_application);
    s.sync();
}

}  // namespace platform
