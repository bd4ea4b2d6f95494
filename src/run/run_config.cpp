/*
 * Holds the table of run settings and the reading, checking and reporting built on it. Each row
 * joins a key and command-line option to its type, range or accepted words, help text, and get/set
 * accessors for one RunConfig field. User text goes through applySettingText(), which reads a
 * number or word into a SettingValue; applySetting() finds the row, checkValue() checks and may
 * convert the value, and only then does set write the field. checkRunConfig() checks a whole
 * config against every row and then the rules that tie fields together: groups against agents,
 * burn-in against rounds, and the strategy table size.
 */
#include "run/run_config.h"

#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "run/message_text.h"
#include "run/number_text.h"

namespace dramolex::run {
namespace {

using model::ModelOptions;
// The rounds rows take the full int64_t range; the agent bound is the int32_t maximum held as
// int64_t so it compares directly with a row's low and high.
constexpr int64_t mostRounds = std::numeric_limits<int64_t>::max();
constexpr int64_t mostAgents = std::numeric_limits<int32_t>::max();

int64_t wholeOf(const SettingValue& value)
{
    // std::get throws unless the value holds an int64_t, so this is only called once checkValue()
    // has accepted a number.
    return std::get<int64_t>(value);
}
int32_t int32Of(const SettingValue& value)
{
    // The narrowing relies on the row's high bound keeping the number within int32_t.
    return static_cast<int32_t>(std::get<int64_t>(value));
}
bool is(const SettingValue& value, std::string_view text)
{
    // Any non-string value gives false, so a number never matches a word.
    const auto* word = std::get_if<std::string>(&value);
    return word != nullptr && *word == text;
}
SettingValue text(std::string_view word)
{
    return std::string(word);
}

// The rows in the runner's order. Each row's get and set reach one field;
// set only ever sees a value that checkValue took.
const std::array infos{
    SettingInfo{.key = "agents",
                .option = "--agents",
                .placeholder = "N",
                .low = 1,
                .high = mostAgents,
                .help = "number of agents",
                .required = true,
                .get = [](const RunConfig& c) -> SettingValue { return int64_t{c.parameters.numAgents}; },
                .set = [](RunConfig& c, const SettingValue& v) { c.parameters.numAgents = int32Of(v); }},
    SettingInfo{.key = "groupers",
                .option = "--groupers",
                .placeholder = "P",
                .low = 0,
                .high = mostGrouperPercent,
                .help = "percentage of agents in herding groups",
                .get = [](const RunConfig& c) -> SettingValue { return int64_t{c.parameters.grouperPercent}; },
                .set = [](RunConfig& c, const SettingValue& v) { c.parameters.grouperPercent = int32Of(v); }},
    SettingInfo{.key = "groups",
                .option = "--groups",
                .placeholder = "G",
                .low = 1,
                .high = maxGroups(mostAgents),
                .acceptedNote = "1 (herding off), or 2 to agents/2",
                .help = "number of herding groups",
                .get = [](const RunConfig& c) -> SettingValue { return int64_t{c.parameters.numGroups}; },
                .set = [](RunConfig& c, const SettingValue& v) { c.parameters.numGroups = int32Of(v); }},
    SettingInfo{.key = "lifespan",
                .option = "--lifespan",
                .placeholder = "L",
                .low = shortestAvgAge,
                .high = longestAvgAge,
                .words = "off",
                .help = "average life span (off: agents never die)",
                .get = [](const RunConfig& c) -> SettingValue {
                    // Get gives "off" when mortality is off, the same word set accepts, so a value
                    // read back can be applied again.
                    return c.parameters.mortality() ? SettingValue(int64_t{c.parameters.avgAge}) : text("off");
                },
                .set =
                    [](RunConfig& c, const SettingValue& v) {
                        // "off" stores Town::noMortality; any other accepted value is the number
                        // itself.
                        c.parameters.avgAge = is(v, "off") ? model::Town::noMortality : int32Of(v);
                    }},
    SettingInfo{.key = "rounds",
                .option = "--rounds",
                .placeholder = "R",
                .kind = SettingKind::run,
                .low = 0,
                .high = mostRounds,
                .help = "rounds to play",
                .get = [](const RunConfig& c) -> SettingValue { return c.rounds; },
                .set = [](RunConfig& c, const SettingValue& v) { c.rounds = wholeOf(v); }},
    SettingInfo{
        .key = "seed",
        .option = "--seed",
        .placeholder = "S",
        .kind = SettingKind::run,
        .low = 0,
        .high = std::numeric_limits<uint32_t>::max(),
        .help = "seed of the uniform random source (0 and 1 give the same run)",
        .get = [](const RunConfig& c) -> SettingValue { return int64_t{c.parameters.seed}; },
        .set = [](RunConfig& c, const SettingValue& v) { c.parameters.seed = static_cast<uint32_t>(wholeOf(v)); }},
    SettingInfo{.key = "burn_in",
                .option = "--burn-in",
                .placeholder = "B",
                .kind = SettingKind::run,
                .low = 0,
                .high = mostRounds,
                .words = "auto",
                .acceptedNote = "0 to rounds, or auto",
                .help = "first rounds left out of the observables (still played and logged); auto: chosen from "
                        "the attendance at the end of the run",
                .get = [](const RunConfig& c) -> SettingValue { return c.burnInAuto ? text("auto") : c.burnIn; },
                .set =
                    [](RunConfig& c, const SettingValue& v) {
                        // "auto" sets the flag and zeroes burnIn, so the burn-in against rounds
                        // check passes; a number clears the flag.
                        c.burnInAuto = is(v, "auto");
                        c.burnIn = c.burnInAuto ? 0 : wholeOf(v);
                    }},
    SettingInfo{.key = "memory",
                .option = "--memory",
                .placeholder = "M",
                .low = ModelOptions::minMemory,
                .high = ModelOptions::maxMemory,
                .help = "rounds of history the strategies see (M; 2^M history indices)",
                .get = [](const RunConfig& c) -> SettingValue { return int64_t{c.parameters.model.memory}; },
                .set = [](RunConfig& c, const SettingValue& v) { c.parameters.model.memory = int32Of(v); }},
    SettingInfo{.key = "strategies",
                .option = "--strategies",
                .placeholder = "S",
                .low = ModelOptions::minStrategies,
                .high = ModelOptions::maxStrategies,
                .help = "strategies per agent (S)",
                .get = [](const RunConfig& c) -> SettingValue { return int64_t{c.parameters.model.strategies}; },
                .set = [](RunConfig& c, const SettingValue& v) { c.parameters.model.strategies = int32Of(v); }},
    SettingInfo{.key = "rule",
                .option = "--rule",
                .placeholder = "record|best",
                .type = SettingType::word,
                .words = "record|best",
                .help = "strategy played: the one that last set the record score, or a best-scoring one",
                .get = [](const RunConfig& c) -> SettingValue {
                    // Get and set use the same two words, so reading a setting and applying it
                    // again keeps it unchanged.
                    return text(c.parameters.model.rule == model::Rule::record ? "record" : "best");
                },
                .set =
                    [](RunConfig& c, const SettingValue& v) {
                        // Any word but "record" selects best; checkValue() has already limited the
                        // word to the two listed.
                        c.parameters.model.rule = is(v, "record") ? model::Rule::record : model::Rule::best;
                    }},
    SettingInfo{
        .key = "replacement",
        .option = "--replacement",
        .placeholder = "on|off",
        .type = SettingType::onOff,
        .words = "on|off",
        .help = "replace a strategy whose score falls below 0",
        .get = [](const RunConfig& c) -> SettingValue { return text(c.parameters.model.replacement ? "on" : "off"); },
        .set = [](RunConfig& c, const SettingValue& v) { c.parameters.model.replacement = is(v, "on"); }},
    SettingInfo{.key = "lifespans",
                .option = "--lifespans",
                .placeholder = "fixed|seeded",
                .type = SettingType::word,
                .words = "fixed|seeded",
                .help = "life spans from the process-wide normal generator, or from one seeded by the run's seed",
                .get = [](const RunConfig& c) -> SettingValue {
                    return text(c.parameters.model.lifespans == model::LifeSpans::fixed ? "fixed" : "seeded");
                },
                .set =
                    [](RunConfig& c, const SettingValue& v) {
                        // Any word but "fixed" selects seeded, mirroring the rule row.
                        c.parameters.model.lifespans =
                            is(v, "fixed") ? model::LifeSpans::fixed : model::LifeSpans::seeded;
                    }},
};

std::string quoted(const SettingValue& value)
{
    // Built up in place: GCC 12 warns falsely about "'" + std::string.
    std::string text = "'";
    // The value's text is shortened for messages before it is quoted.
    text += shortenedForMessage(settingText(value));
    text += '\'';
    return text;
}

// The words of a row ("record|best"), one at a time.
bool hasWord(std::string_view words, std::string_view word)
{
    // For "record|best" and "best", the first piece "record" fails, the prefix up to the bar is
    // dropped, and "best" matches; an empty list matches no word.
    while (!words.empty()) {
        const size_t bar = words.find('|');
        if (words.substr(0, bar) == word) return true;
        if (bar == std::string_view::npos) break;
        words.remove_prefix(bar + 1);
    }
    return false;
}

// "fixed|seeded" becomes "fixed or seeded".
std::string spelledOut(std::string_view words)
{
    std::string text;
    while (!words.empty()) {
        const size_t bar = words.find('|');
        if (!text.empty()) text += " or ";
        text += words.substr(0, bar);
        if (bar == std::string_view::npos) break;
        words.remove_prefix(bar + 1);
    }
    return text;
}

} // namespace

std::span<const SettingInfo> settingInfos()
{
    return infos;
}

// Linear search in table order; nullptr for an unknown key.
const SettingInfo* findSetting(std::string_view key)
{
    for (const SettingInfo& info : infos) {
        if (info.key == key) return &info;
    }
    return nullptr;
}

std::string acceptedText(const SettingInfo& info)
{
    // A note replaces the computed text, so groups shows "1 (herding off), or 2 to agents/2"
    // rather than its raw bounds.
    if (!info.acceptedNote.empty()) return std::string(info.acceptedNote);
    switch (info.type) {
    case SettingType::whole: {
        std::string text = numberText(info.low) + " to " + numberText(info.high);
        // A whole row that also takes words reads, for lifespan, as its bounds followed by ", or
        // off".
        if (!info.words.empty()) text += ", or " + spelledOut(info.words);
        return text;
    }
    case SettingType::real:
        return numberText(info.lowReal) + " to " + numberText(info.highReal);
    case SettingType::word:
    case SettingType::onOff:
        return spelledOut(info.words);
    }
    // Reached only for a type outside the listed kinds.
    return {};
}

std::string defaultText(const SettingInfo& info)
{
    // Defaults come from a default-built RunConfig through each row's get, so they always match
    // the struct's initial values.
    return settingText(info.get(RunConfig{}));
}

std::string settingText(const SettingValue& value)
{
    if (const auto* number = std::get_if<int64_t>(&value)) return numberText(*number);
    if (const auto* real = std::get_if<double>(&value)) return numberText(*real);
    return std::get<std::string>(value);
}

std::string settingProblem(std::string_view name, const SettingValue& value, std::string_view what,
                           std::string_view accepted)
{
    // Yields "<name> '<value>': <what> (accepted: <accepted>)".
    return std::string(name) + " " + quoted(value) + ": " + std::string(what) + " (accepted: " + std::string(accepted) +
        ")";
}

std::string checkValue(const SettingInfo& info, SettingValue& value, std::string_view name)
{
    // refuse quotes value as it is when called, so for a real row after conversion the message
    // shows the double.
    auto refuse = [&](std::string_view what) { return settingProblem(name, value, what, acceptedText(info)); };
    const auto* word = std::get_if<std::string>(&value);
    switch (info.type) {
    case SettingType::whole: {
        // Words a whole row takes, such as "off" or "auto", pass before any number check.
        if (word != nullptr && hasWord(info.words, *word)) return {};
        const auto* number = std::get_if<int64_t>(&value);
        if (number == nullptr) return refuse("not a whole number");
        if (*number < info.low || *number > info.high) return refuse("out of range");
        return {};
    }
    case SettingType::real: {
        // A whole number for a real row is converted in place through the reference, so set
        // receives a double; exactly 2^53 is still accepted.
        if (const auto* number = std::get_if<int64_t>(&value)) {
            // Whole numbers beyond 2^53 would not stay exact as doubles.
            constexpr int64_t exact = int64_t{1} << 53;
            if (*number > exact || *number < -exact) return refuse("out of range");
            value = static_cast<double>(*number);
        }
        const auto* real = std::get_if<double>(&value);
        if (real == nullptr) return refuse("not a number");
        // NaN must be refused here because every comparison with it is false and it would slip
        // past the range check.
        if (!std::isfinite(*real)) return refuse("not a finite number");
        if (*real < info.lowReal || *real > info.highReal) return refuse("out of range");
        return {};
    }
    case SettingType::word:
    case SettingType::onOff:
        if (word == nullptr || !hasWord(info.words, *word)) return refuse("not accepted");
        return {};
    }
    // Reached only for a type outside the listed kinds.
    return refuse("not accepted");
}

std::string applySetting(RunConfig& config, std::string_view key, const SettingValue& value)
{
    return applySetting(config, key, value, key);
}

std::string applySetting(RunConfig& config, std::string_view key, const SettingValue& value, std::string_view name)
{
    const SettingInfo* info = findSetting(key);
    if (info == nullptr) {
        std::string known;
        // The message lists every key in table order.
        for (const SettingInfo& i : infos) known += (known.empty() ? "" : ", ") + std::string(i.key);
        return "unknown setting '" + std::string(key) + "' (known: " + known + ")";
    }
    // The check works on a copy, and the config changes only when it passes, so a refused value
    // leaves config as it was.
    SettingValue checked = value;
    std::string error = checkValue(*info, checked, name);
    if (error.empty()) info->set(config, checked);
    return error;
}

std::optional<double> readReal(std::string_view text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A leading '+' is skipped because from_chars does not take one.
    if (first != last && *first == '+') ++first;
    // from_chars would also read "inf" and "nan"; only digits may start a number.
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    // "5", "-5" and ".5" pass this test; "inf", "-nan", " 5" and "" do not.
    if (digits == last || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) return std::nullopt;
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::general);
    // Trailing text such as "1.5x" makes the whole text unreadable.
    if (end != last) return std::nullopt;
    // An out-of-range result such as "1e400" becomes infinity, which the caller reports as out of
    // range rather than as not a number.
    if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return number;
}

std::string applySettingText(RunConfig& config, std::string_view key, std::string_view text, std::string_view name)
{
    const SettingInfo* info = findSetting(key);
    const SettingValue typed = std::string(text);
    // Unknown keys, word rows and the words of whole rows go on as plain strings, so
    // applySetting() gives the unknown-key or word message.
    if (info == nullptr || (info->type != SettingType::whole && info->type != SettingType::real) ||
        hasWord(info->words, text)) {
        return applySetting(config, key, typed, name);
    }
    SettingValue value;
    if (info->type == SettingType::real) {
        const auto real = readReal(text);
        if (!real) return settingProblem(name, typed, "not a number", acceptedText(*info));
        if (!std::isfinite(*real)) return settingProblem(name, typed, "out of range", acceptedText(*info));
        value = *real;
    } else {
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (first != last && *first == '+') ++first;
        int64_t number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        // Empty text, "+" or "-" alone, and "12a" all fail to read, since from_chars must consume
        // everything and at least one character.
        const bool read = first != last && end == last;
        if (!read) return settingProblem(name, typed, "not a whole number", acceptedText(*info));
        // On overflow from_chars still consumes all the digits, so "99999999999999999999" reaches
        // this and is reported as out of range.
        if (error == std::errc::result_out_of_range)
            return settingProblem(name, typed, "out of range", acceptedText(*info));
        value = number;
    }
    std::string message = applySetting(config, key, value, name);
    // Name the value as the user typed it.
    const std::string shown = quoted(value);
    if (const size_t at = message.find(shown); at != std::string::npos)
        message.replace(at, shown.size(), quoted(typed));
    return message;
}

SettingValue settingValue(const RunConfig& config, std::string_view key)
{
    const SettingInfo* info = findSetting(key);
    // An unknown key yields an empty string.
    return info != nullptr ? info->get(config) : SettingValue(std::string());
}

std::string checkRunConfig(const RunConfig& config)
{
    return checkRunConfig(config, [](std::string_view key) { return std::string(key); });
}

std::string checkRunConfig(const RunConfig& config, const std::function<std::string(std::string_view key)>& shownName)
{
    // Fields set directly, not through applySetting, meet the rows' ranges too.
    for (const SettingInfo& info : infos) {
        // Each row's current value is checked on a copy, so a conversion for a real row never
        // touches config.
        SettingValue value = info.get(config);
        if (std::string problem = checkValue(info, value, shownName(info.key)); !problem.empty()) return problem;
    }
    const RunParameters& p = config.parameters;
    const int32_t limit = maxGroups(p.numAgents);
    // One group means herding off and always passes; with too few agents for two groups the
    // accepted text reads "1 for N agents".
    if (p.numGroups > 1 && p.numGroups > limit) {
        const std::string accepted =
            limit >= 2 ? "1, or 2 to " + std::to_string(limit) : "1 for " + std::to_string(p.numAgents) + " agents";
        return settingProblem(shownName("groups"), int64_t{p.numGroups}, "out of range", accepted);
    }
    // Burn-in "auto" stores 0 and so always passes.
    if (config.burnIn > config.rounds) {
        return settingProblem(shownName("burn_in"), config.burnIn, "out of range",
                              "0 to rounds = " + std::to_string(config.rounds));
    }
    const auto bytes = static_cast<double>(model::strategyTableBytes(p.numAgents, p.model));
    if (bytes > strategyTableLimitBytes) {
        char size[32];
        // Rounded up, so a size just above the limit never reads as the limit itself.
        std::snprintf(size, sizeof size, "%.2f", std::ceil(bytes / strategyTableLimitBytes * 100) / 100);
        return shownName("memory") + " " + std::to_string(p.model.memory) + " with " + shownName("strategies") + " " +
            std::to_string(p.model.strategies) + " and " + shownName("agents") + " " + std::to_string(p.numAgents) +
            ": strategy tables of " + size +
            " GiB (agents x strategies x 2^memory / 8 bytes) exceed the limit of 1 GiB";
    }
    return {};
}

} // namespace dramolex::run
