/*
 * Writes a run's settings and results as one line of JSON by hand, building a string left to
 * right, with appendKey adding the comma and quoted key before each value. The settings table
 * drives the keys: model settings go under "parameters", run-level settings at top level with the
 * seed first. forEachObservable fixes the names and order of the observables, and any absent or
 * non-finite number becomes null.
 */
#include "run/run_summary.h"

#include <cmath>

#include "run/number_text.h"
#include "run/version.h"

namespace dramolex::run {
namespace {

void appendString(std::string& out, std::string_view text)
{
    // Quotes and backslashes are escaped; control characters are dropped rather than escaped, so a
    // tab would vanish.
    out.push_back('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (static_cast<unsigned char>(c) < 0x20) continue; // none of ours has control characters
        out.push_back(c);
    }
    out.push_back('"');
}

void appendKey(std::string& out, std::string_view key, bool& first)
{
    // Each object starts with its own flag set to true, so only its first key goes without a
    // leading comma.
    if (!first) out.push_back(',');
    first = false;
    appendString(out, key);
    out.push_back(':');
}

void appendValue(std::string& out, const SettingValue& value)
{
    // Words are quoted; whole and real numbers are written bare through settingText, whose reals
    // read back to the same double.
    if (const auto* word = std::get_if<std::string>(&value)) {
        appendString(out, *word);
    } else {
        out.append(settingText(value));
    }
}

} // namespace

void forEachObservable(const RunSummary& s,
                       const std::function<void(std::string_view name, std::optional<double> value)>& visit)
{
    // The order here is the order of the JSON's observables object.
    visit("alpha", s.alpha);
    visit("sigma2_over_n", s.sigma2_over_n);
    visit("h_over_n", s.h_over_n);
    visit("frozen_fraction", s.frozen_fraction);
    visit("mean_attendance", s.mean_attendance);
    visit("mean_winners", s.mean_winners);
    visit("mean_deaths", s.mean_deaths);
    visit("mean_age", s.mean_age);
    visit("mean_capital_groupers", s.mean_capital_groupers);
    visit("mean_capital_nongroupers", s.mean_capital_nongroupers);
}

std::string summaryJson(const RunConfig& config, const RunSummary& summary)
{
    std::string out = "{";
    bool first = true;
    appendKey(out, "program", first);
    appendString(out, "dramolex");
    appendKey(out, "version", first);
    appendString(out, programVersion());
    appendKey(out, "git_commit", first);
    appendString(out, gitCommit());

    appendKey(out, "parameters", first);
    out.push_back('{');
    bool firstParameter = true;
    for (const SettingInfo& info : settingInfos()) {
        if (info.kind != SettingKind::model) continue;
        appendKey(out, info.key, firstParameter);
        appendValue(out, info.get(config));
    }
    out.push_back('}');
    // The run-level settings, the seed first.
    appendKey(out, "seed", first);
    // The seed is written here and skipped in the loop below, so it always comes first among the
    // run-level settings.
    appendValue(out, settingValue(config, "seed"));
    for (const SettingInfo& info : settingInfos()) {
        if (info.kind != SettingKind::run || info.key == "seed") continue;
        appendKey(out, info.key, first);
        appendValue(out, info.get(config));
    }
    appendKey(out, "rounds_played", first);
    out.append(std::to_string(summary.rounds_played));
    appendKey(out, "rounds_measured", first);
    out.append(std::to_string(summary.rounds_measured));
    // burn_in_chosen appears only with auto burn-in, and "until" only when the summary carries a
    // target.
    if (summary.burn_in_chosen) {
        appendKey(out, "burn_in_chosen", first);
        out.append(std::to_string(*summary.burn_in_chosen));
    }
    if (summary.target) {
        const RunSummary::Target& target = *summary.target;
        appendKey(out, "until", first);
        out.push_back('{');
        bool firstField = true;
        appendKey(out, "observable", firstField);
        appendString(out, target.observable);
        appendKey(out, "relative_error", firstField);
        appendNumber(out, target.relative_error);
        appendKey(out, "achieved", firstField);
        // JSON has no NaN or infinity, so such an achieved error is written as null, like an
        // absent one.
        if (target.achieved && std::isfinite(*target.achieved)) {
            appendNumber(out, *target.achieved);
        } else {
            out.append("null");
        }
        appendKey(out, "met", firstField);
        out.append(target.met ? "true" : "false");
        out.push_back('}');
    }

    appendKey(out, "observables", first);
    out.push_back('{');
    bool firstObservable = true;
    forEachObservable(summary, [&](std::string_view name, std::optional<double> value) {
        appendKey(out, name, firstObservable);
        if (value && std::isfinite(*value)) {
            appendNumber(out, *value);
        } else {
            out.append("null");
        }
    });
    // Closes the observables object and then the outer one.
    out.append("}}");
    return out;
}

} // namespace dramolex::run
