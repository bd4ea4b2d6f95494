/*
 * Maps a grid point number to its settings, describes a point in words, and draws each run's seed.
 * Without an explicit point list, a point number is read as a mixed-radix number over the
 * parameters' value lists, with the last parameter varying fastest. SeedTable gives each run a
 * distinct nonzero seed from a SplitMix64 stream keyed by the base seed and the run. A run keeps
 * its first output unless that output is zero or a lower run already kept the same value; in those
 * cases later outputs of the run's own stream are tried.
 */
#include "sweep/run_grid.h"

#include <algorithm>
#include <unordered_set>

#include "random/split_mix64.h"

namespace dramolex::sweep {
namespace {

// Output k (from 0) of the SplitMix64 stream that starts at state: the
// stream steps its state by the golden gamma before each output.
uint64_t streamOutput(uint64_t state, uint64_t k)
{
    return random::splitMix64(state + k * 0x9E3779B97F4A7C15ull);
}

// The base seed fills the high 32 bits and the run is added below it, so runs below 2^32 under one
// base seed get distinct stream states.
uint64_t streamState(uint32_t baseSeed, uint64_t run)
{
    return (static_cast<uint64_t>(baseSeed) << 32) + run;
}

} // namespace

void RunGrid::pointSettings(uint64_t point, std::vector<Setting>& into) const
{
    if (!config_.pointList.empty()) {
        // With an explicit point list, the point's stored settings are copied as they are, and
        // point must be below the list's size.
        into = config_.pointList[point];
        return;
    }
    const auto& parameters = config_.parameters;
    into.resize(parameters.size());
    // Counting i down makes the last parameter vary fastest. With value counts 2 and 3, point 4
    // gives parameter 1 the index 4 % 3 = 1; point then becomes 4 / 3 = 1, which gives parameter 0
    // the index 1.
    for (size_t i = parameters.size(); i-- > 0;) {
        const auto& values = parameters[i].values;
        into[i].key = parameters[i].key;
        into[i].value = values[point % values.size()];
        point /= values.size();
    }
}

std::string RunGrid::describePoint(uint64_t point) const
{
    std::vector<Setting> settings;
    pointSettings(point, settings);
    std::string text;
    if (!config_.pointList.empty()) {
        // A point repeats the [parameters] scalars; name only what it varies.
        std::string varied;
        for (const Setting& setting : settings) {
            const bool scalar = std::any_of(config_.parameters.begin(), config_.parameters.end(),
                                            [&](const Parameter& p) { return p.key == setting.key && !p.isList; });
            if (scalar) continue;
            varied += (varied.empty() ? "" : ", ") + setting.key + " = " + settingText(setting.value);
        }
        return "point " + std::to_string(point) + (varied.empty() ? "" : " (" + varied + ")");
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        // Only list parameters are named, so a grid made only of scalars is described by an empty
        // text.
        if (!config_.parameters[i].isList) continue;
        if (!text.empty()) text += ", ";
        text += settings[i].key + " = " + settingText(settings[i].value);
    }
    return text;
}

uint32_t SeedTable::firstChoice(uint32_t baseSeed, uint64_t run)
{
    return static_cast<uint32_t>(streamOutput(streamState(baseSeed, run), 0));
}

SeedTable::SeedTable(uint32_t baseSeed, uint64_t runs) : seeds_(runs)
{
    for (uint64_t run = 0; run < runs; ++run) seeds_[run] = firstChoice(baseSeed, run);

    // A sorted copy finds the first choices that more than one run drew.
    std::vector<uint32_t> sorted(seeds_);
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint32_t> repeated;
    // repeated holds each value drawn by two or more runs exactly once, in ascending order, so
    // that binary_search can test it.
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1] && (repeated.empty() || repeated.back() != sorted[i]))
            repeated.push_back(sorted[i]);
    auto isFirstChoice = [&](uint32_t seed) { return std::binary_search(sorted.begin(), sorted.end(), seed); };

    std::unordered_set<uint32_t> claimed; // repeated first choices already kept by a lower run
    std::unordered_set<uint32_t> replacements;
    for (uint64_t run = 0; run < runs; ++run) {
        const uint32_t first = seeds_[run];
        // A zero first choice is always replaced. A first choice drawn by only one run is kept,
        // and a repeated one is kept only by the lowest run that drew it.
        if (first != 0) {
            if (!std::binary_search(repeated.begin(), repeated.end(), first)) continue;
            if (claimed.insert(first).second) continue;
        }
        uint32_t seed = 0;
        uint64_t k = 0;
        // Outputs k = 1, 2, ... of the run's own stream are tried in turn. A candidate is refused
        // if it is zero, equals any run's first choice whether kept or not, or was already given
        // to another run, so kept and replacement seeds never collide.
        do {
            seed = static_cast<uint32_t>(streamOutput(streamState(baseSeed, run), ++k));
        } while (seed == 0 || isFirstChoice(seed) || replacements.count(seed) != 0);
        replacements.insert(seed);
        seeds_[run] = seed;
        ++replaced_;
    }
}

} // namespace dramolex::sweep
