#pragma once
// A settings store in memory, for the tests of what the window keeps there.
#include "app/link_store.h"

#include <map>
#include <optional>
#include <string>

class MapStore final : public zr45::SettingsStore {
public:
    std::optional<std::string> read(const std::string& name) override
    {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void write(const std::string& name, const std::string& value) override { values[name] = value; }

    std::map<std::string, std::string> values;
};
