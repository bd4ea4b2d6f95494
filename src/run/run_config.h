#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "run/run_parameters.h"

namespace dramolex::run {

// One run: the population's parameters, how many rounds to play and how many
// of them to leave out of the observables.
struct RunConfig {
    RunParameters parameters;
    int64_t rounds = 1000;
    int64_t burnIn = 0;
    // burn_in = "auto": the run picks its burn-in at the end from its
    // attendance (run/warm_up.h); burnIn stays 0 then.
    bool burnInAuto = false;
};

// A setting's value as a caller hands it over: a whole number, a real number
// or a word ("best", "off"; a switch is the word "on" or "off").
using SettingValue = std::variant<int64_t, double, std::string>;

// Run-level settings say how a run is played (rounds, seed, burn-in); model
// settings make the population and are its summary's "parameters".
enum class SettingKind : uint8_t {
    run,
    model
};
enum class SettingType : uint8_t {
    whole,
    real,
    word,
    onOff
};

// One row per setting: the single place where the runner's options and
// --help, the sweep's keys, the summaries' parameters and the Python keyword
// arguments come from. A new setting is one row here.
struct SettingInfo {
    std::string_view key{}; // "burn_in"
    std::string_view option{}; // the runner's option: "--burn-in"
    std::string_view placeholder{}; // its value in --help: "B"
    SettingKind kind = SettingKind::model;
    SettingType type = SettingType::whole;
    int64_t low = 0, high = 0; // whole: the accepted range
    double lowReal = 0, highReal = 0; // real: the accepted range
    std::string_view words{}; // word and onOff: "record|best"; whole: a word also taken ("off") or ""
    std::string_view acceptedNote{}; // the accepted values when they are not just the range above
    std::string_view help{}; // one line
    bool required = false; // the runner and Python need a value
    SettingValue (*get)(const RunConfig&) = nullptr;
    void (*set)(RunConfig&, const SettingValue&) = nullptr; // takes a value checkValue accepted
};

std::span<const SettingInfo> settingInfos();
// The row of a key, or nullptr.
const SettingInfo* findSetting(std::string_view key);

// "1 to 100, or off": the accepted values, for messages and help.
std::string acceptedText(const SettingInfo& info);
// The value of a default RunConfig, as text ("off", "1000").
std::string defaultText(const SettingInfo& info);

// A value as text: whole numbers in decimal, real numbers in the shortest
// form that reads back to the same double, words as they are.
std::string settingText(const SettingValue& value);

// "" when the row takes the value, else the one-line message naming it as
// `shownName`. A whole number given for a real setting is taken as that real.
std::string checkValue(const SettingInfo& info, SettingValue& value, std::string_view shownName);

// The message for a refused value: "name 'value': what (accepted: ...)".
std::string settingProblem(std::string_view shownName, const SettingValue& value, std::string_view what,
                           std::string_view accepted);

// Sets one key. Returns "" or a one-line message naming the key, the value
// and the accepted values; a number given for a word (or the reverse) is an
// error too. The config is unchanged on error.
std::string applySetting(RunConfig& config, std::string_view key, const SettingValue& value);
// The same, naming the setting as `shownName` in the message (a runner's
// option name, a file's key path).
std::string applySetting(RunConfig& config, std::string_view key, const SettingValue& value,
                         std::string_view shownName);
// Sets a key from text as typed on a command line: whole numbers for
// whole-number keys (and their extra word, such as lifespan's "off"), real
// numbers for real keys, words for the others.
std::string applySettingText(RunConfig& config, std::string_view key, std::string_view text,
                             std::string_view shownName);

// A real number from text: decimal or exponent notation, optional leading
// '+'. nullopt when the text is not such a number (NaN and infinity are not).
std::optional<double> readReal(std::string_view text);

// The current value of a key, as applySetting would take it.
SettingValue settingValue(const RunConfig& config, std::string_view key);

// Checks that span several settings: groups against agents, burn_in against
// rounds, and the size of the strategy tables. "" when fine.
std::string checkRunConfig(const RunConfig& config);
// The same, naming each setting through shownName(key).
std::string checkRunConfig(const RunConfig& config, const std::function<std::string(std::string_view key)>& shownName);

// The most bytes of strategy tables (model::strategyTableBytes) a run may build.
constexpr double strategyTableLimitBytes = 1024.0 * 1024.0 * 1024.0;

} // namespace dramolex::run
