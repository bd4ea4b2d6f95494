#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/run_model.h"

namespace dramolex::sweep {

// One [parameters] key: a scalar is a list of one value that stays fixed.
struct Parameter {
    std::string key;
    std::vector<SettingValue> values;
    bool isList = false; // written as a list, so it is a grid axis
};

struct SweepConfig {
    static constexpr uint64_t maxRuns = 100'000'000;

    int64_t rounds = 1000;
    int64_t burnIn = 0;
    int64_t replications = 1;
    int64_t roundsEvery = 1; // rounds.csv keeps the rounds whose number is a multiple of this
    uint32_t seed = 1;
    bool seedDrawn = false; // the config gave no seed, so it was drawn from the system
    std::vector<Parameter> parameters; // in the order the file lists them
    // Points given one by one ([[points]], a points file, zipped lists or a
    // sampled design, see design_reader.h): when present they replace the
    // grid; each holds every setting of its runs, [parameters] scalars first.
    std::vector<std::vector<Setting>> pointList;

    uint64_t points() const; // the point list's length, or the product of the grid lists' lengths
    uint64_t runs() const { return points() * static_cast<uint64_t>(replications); }

    // The resolved config as compact JSON with keys in a fixed order; two
    // configs that sweep the same runs give the same text.
    std::string canonicalJson() const;
};

struct ConfigReading {
    SweepConfig config;
    std::vector<std::string> errors; // "FILE:LINE: what", empty when the config is good
};

// Reads a sweep config from TOML text. Every problem is reported, not just the
// first: unknown keys, wrong types, values out of range (as the model checks
// them), and grid points whose settings do not go together. `seed` replaces
// the file's seed; without either the base seed is drawn from the system.
ConfigReading readSweepConfig(std::string_view text, const std::string& fileName, const RunModel& model,
                              std::optional<uint32_t> seed = std::nullopt);
ConfigReading readSweepConfigFile(const std::string& path, const RunModel& model,
                                  std::optional<uint32_t> seed = std::nullopt);

} // namespace dramolex::sweep
