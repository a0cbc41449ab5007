#pragma once
// The per-user settings store of the window: QSettings under the organisation
// "TAMBRIX" and the application "ZR45LINK" (the registry on Windows, a
// configuration file elsewhere).
#include "app/link_store.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace zr45 {

class QtSettingsStore final : public SettingsStore {
public:
    QtSettingsStore() : settings_("TAMBRIX", "ZR45LINK") {}
    std::optional<std::string> read(const std::string& name) override
    {
        const QString key = QString::fromStdString(name);
        if (settings_.status() != QSettings::NoError || !settings_.contains(key))
            return std::nullopt;
        return settings_.value(key).toString().toStdString();
    }
    std::string problem() const override
    {
        // The keys first: the file is read when a value is first asked for,
        // and only then does its status say whether it could be.
        const QStringList keys = settings_.allKeys();
        // Random bytes read as settings give keys of their own and none of ours.
        const bool ours = std::any_of(keys.begin(), keys.end(), [](const QString& key) {
            return key == "COM" || key == "BAUD" || key == "PATH" || key == "MAP_HOST" || key == "UNIT" ||
                   key == "CLOCK" || key == "WINDOW" || key == "BROWSE_SPLIT" || key == "BROWSE_VIEWS" ||
                   key == "TILES" || key == "TILES_ATTRIBUTION" || key == "MAP";
        });
        if (!keys.isEmpty() && !ours)
            return location() + ": it holds no settings of this program: the stored port is not used";
        if (settings_.status() != QSettings::NoError)
            return location() + ": it cannot be read as settings: the stored port is not used";
        return {};
    }
    std::string location() const override { return settings_.fileName().toStdString(); }
    void write(const std::string& name, const std::string& value) override
    {
        settings_.setValue(QString::fromStdString(name), QString::fromStdString(value));
        settings_.sync();  // a failure to write is not reported: the program ends anyway
    }

private:
    QSettings settings_;
};

}  // namespace zr45
