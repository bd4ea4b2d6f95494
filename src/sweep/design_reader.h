#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <toml++/toml.h>
#include <vector>

#include "sweep/run_model.h"
#include "sweep/sweep_config.h"

namespace dramolex::sweep {

// The config's entries that give points instead of (or beside) the grid.
struct PointSources {
    const toml::node* zip = nullptr; // zip = ["agents", "memory"] (or a list of such lists)
    const toml::node* points = nullptr; // [[points]] tables, or points = "FILE.csv"
    const toml::node* design = nullptr; // [design] kind, samples, [design.ranges]
};

// What the config reader lends the points reader: its error list and its
// per-value check, so points are refused with the same words as [parameters].
struct PointHooks {
    std::function<void(const toml::node*, const std::string&)> fail; // "FILE:LINE: what"
    std::function<void(const std::string&)> failText; // an already located message
    std::function<std::optional<SettingValue>(const std::string& key, const toml::node&)> value;
};

// Fills config.pointList from the sources; config.parameters and config.seed
// must already be read. Reports every problem through hooks and leaves the
// point list empty then.
void readPoints(const PointSources& sources, const std::string& configPath, const RunModel& model, SweepConfig& config,
                const PointHooks& hooks);

// The keys a zip entry names (for the duplicate check of [parameters] lists).
std::vector<std::string> zippedKeys(const toml::node* zip);

// A base seed from the operating system's entropy source.
uint32_t systemSeed();

} // namespace dramolex::sweep
