#pragma once
// A settings store for the window's benchmarks: it keeps nothing and has the
// map turned off, so a benchmark leaves the user's settings alone and stays
// off the network.
#include "app/link_store.h"

#include <optional>
#include <string>

namespace zr45::bench {

class NoStore final : public SettingsStore {
public:
    std::optional<std::string> read(const std::string& name) override
    {
        return name == "MAP" ? std::optional<std::string>("off") : std::nullopt;
    }
    void write(const std::string&, const std::string&) override {}
};

}  // namespace zr45::bench
