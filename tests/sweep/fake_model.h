/*
 * Builds a RunModel whose runs finish at once, with output that depends only on the seed and the
 * agents setting. checkFakeSetting checks each key's range alone, while checkRun checks settings
 * against each other. play shares one FakeHooks with the test: it counts the call, then holds
 * until cancelled, throws for a listed run, or builds the output and calls afterRun.
 */
#pragma once

// A stand-in for the real runs: instant, deterministic in the seed and the
// settings, with hooks to fail a run or to act after a run.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "sweep/run_model.h"

namespace sweep_test {

using namespace dramolex::sweep;

// Captured by play through a shared_ptr, so a test can change these between sweeps; the counters
// are atomic because play may run on more than one thread.
struct FakeHooks {
    std::set<uint64_t> failingRuns;
    std::function<void(uint64_t run)> afterRun;
    // Bumped before the hold and failure checks, so held and failing runs are counted too.
    std::atomic<int> played{0};
    // Runs from this number on play until the sweep gives them up (RunTask::cancel).
    std::atomic<uint64_t> holdFrom{UINT64_MAX};
};

inline std::string rangeMessage(const std::string& key, const SettingValue& value, const std::string& accepted)
{
    return key + " = " + settingText(value) + ": out of range (accepted: " + accepted + ")";
}

inline std::string checkFakeSetting(const Setting& s)
{
    const auto* number = std::get_if<int64_t>(&s.value);
    const auto* word = std::get_if<std::string>(&s.value);
    // Empty when the value is an integer within [low, high], both ends included; a string value is
    // reported as out of range, e.g. memory = 17 or memory = "3".
    auto inRange = [&](int64_t low, int64_t high) {
        return number && *number >= low && *number <= high
            ? std::string()
            : rangeMessage(s.key, s.value, std::to_string(low) + " to " + std::to_string(high));
    };
    if (s.key == "agents") return inRange(1, 1000);
    if (s.key == "memory") return inRange(1, 16);
    if (s.key == "groups") return inRange(1, 500);
    if (s.key == "rounds") return inRange(0, 1000000);
    if (s.key == "burn_in") return inRange(0, 1000000);
    if (s.key == "rule")
        return word && (*word == "record" || *word == "best") ? "" : rangeMessage(s.key, s.value, "record or best");
    if (s.key == "replacement")
        return word && (*word == "on" || *word == "off") ? "" : rangeMessage(s.key, s.value, "on or off");
    // Any key not matched above is refused.
    return "unknown key " + s.key;
}

inline RunModel fakeModel(std::shared_ptr<FakeHooks> hooks = std::make_shared<FakeHooks>())
{
    RunModel model;
    model.parameters = {{"agents", "101"},
                        {"memory", "3"},
                        {"groups", "1"},
                        {"rule", "record"},
                        {"replacement", "on", SettingType::onOff}};
    model.observables = {"mean", "agents_seen"};
    model.roundsHeader = "round,value";
    model.checkSetting = checkFakeSetting;
    // groups above 1 may not exceed agents / 2 with integer division, e.g. agents 11 allows at
    // most 5 groups; burn_in may equal rounds but not exceed it. Missing settings count as 101
    // agents and 1 group.
    model.checkRun = [](int64_t rounds, int64_t burnIn, std::span<const Setting> settings) -> std::string {
        int64_t agents = 101, groups = 1;
        for (const Setting& s : settings) {
            if (s.key == "agents") agents = std::get<int64_t>(s.value);
            if (s.key == "groups") groups = std::get<int64_t>(s.value);
        }
        if (groups > 1 && groups > agents / 2) return "groups = " + std::to_string(groups) + ": more than agents / 2";
        if (burnIn > rounds) return "burn_in = " + std::to_string(burnIn) + ": more than rounds";
        return "";
    };
    model.play = [hooks](const RunTask& task) {
        int64_t agents = 101;
        for (const Setting& s : task.parameters)
            if (s.key == "agents") agents = std::get<int64_t>(s.value);
        hooks->played.fetch_add(1);
        if (task.run >= hooks->holdFrom.load()) {
            while (!task.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw RunCancelled();
        }
        if (hooks->failingRuns.count(task.run) != 0) throw std::runtime_error("deliberate failure");
        RunOutput output;
        // seed % 1000 divided by 8, e.g. seed 1234 gives 234 / 8 = 29.25, printed as 29.250000;
        // rounds lines below hold seed % (round + 7).
        output.observables = std::to_string(static_cast<double>(task.seed % 1000) / 8.0) + "," + std::to_string(agents);
        if (task.recordRounds)
            for (int64_t round = 0; round < 3; ++round)
                output.rounds += std::to_string(round) + "," + std::to_string(task.seed % (round + 7)) + "\n";
        if (hooks->afterRun) hooks->afterRun(task.run);
        return output;
    };
    return model;
}

} // namespace sweep_test
