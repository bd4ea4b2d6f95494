/*
 * Reads a sweep's TOML config into a SweepConfig, collecting every problem as a "file:line:
 * message" string rather than stopping at the first. readSweepConfigFile loads the text and
 * readSweepConfig parses it with toml++. The Reader then walks the top-level keys, settles the
 * base seed, bounds the run count, reads zip, points and design through readPoints, and finally
 * checks each grid point against the model. Each stage after the key walk runs only when no error
 * has been recorded, so later checks can assume that the earlier ones passed. SweepConfig also
 * counts its points and renders a canonical JSON form.
 */
#include "sweep/sweep_config.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <toml++/toml.h>

#include "sweep/design_reader.h"
#include "sweep/run_grid.h"

namespace dramolex::sweep {
namespace {

// Quoted in the message for an unknown top-level key; it mirrors the branches in Reader::read.
constexpr std::string_view runLevelKeys =
    "rounds, burn_in, replications, seed, rounds_every, [parameters], zip, points, [[points]], [design]";
// Keys that apply to a whole run: they are refused under [parameters] and left out of the
// accepted-parameter list.
constexpr std::string_view perRunKeys[] = {"rounds", "burn_in", "seed"};
// At most this many failing grid points are described before a summary count.
constexpr size_t maxPointErrors = 5;

class Reader {
public:
    // fileName_ refers to the caller's string, so the Reader must not outlive it.
    Reader(const std::string& fileName, const RunModel& model) : fileName_(fileName), model_(model) {}

    void read(const toml::table& root, std::optional<uint32_t> seed)
    {
        PointSources sources;
        // Each pointer is null when its key is absent.
        sources.zip = root.get("zip");
        sources.points = root.get("points");
        sources.design = root.get("design");
        // Zipped keys are learned before the walk because readParameter needs them to allow
        // repeated values.
        zipped_ = zippedKeys(sources.zip);
        for (const auto& [key, node] : root) {
            const std::string name(key.str());
            if (name == "parameters")
                readParameters(node);
            else if (name == "rounds")
                readRunLevel(node, name, config_.rounds);
            else if (name == "burn_in")
                readRunLevel(node, name, config_.burnIn);
            else if (name == "replications")
                readReplications(node);
            else if (name == "rounds_every")
                readRoundsEvery(node);
            else if (name == "seed")
                readSeed(node);
            else if (name == "zip" || name == "points" || name == "design")
                continue; // read below, with the seed known
            else
                fail(node, "unknown key '" + name + "' (accepted: " + std::string(runLevelKeys) + ")");
        }
        // --seed wins over the config's seed. With neither, a seed is drawn and flagged so that
        // the caller can record it or refuse it.
        if (seed)
            config_.seed = *seed;
        else if (!seedGiven_) {
            config_.seed = systemSeed();
            config_.seedDrawn = true;
        }
        // checkTotals divides by each list's size. A size is nonzero whenever no error was
        // recorded, since empty lists and failed values are both errors.
        if (errors_.empty()) checkTotals();
        // Points are read after the seed and the totals are settled, and only when at least one
        // point source exists.
        if (errors_.empty() && (sources.zip || sources.points || sources.design)) {
            PointHooks hooks;
            // The hooks route readPoints' errors and value checks back through this Reader, so
            // they share its error list and file name.
            hooks.fail = [this](const toml::node* node, const std::string& what) { fail(node, what); };
            hooks.failText = [this](const std::string& what) { errors_.push_back(what); };
            hooks.value = [this](const std::string& key, const toml::node& node) { return settingValue(key, node); };
            readPoints(sources, fileName_, model_, config_, hooks);
        }
        // Runs last, when the full set of points is known.
        if (errors_.empty()) checkPoints();
    }

    ConfigReading result() { return {std::move(config_), std::move(errors_)}; }

    void fail(const toml::node* node, const std::string& what)
    {
        std::string where = fileName_;
        // A node with a known position adds its line, as in "sweep.toml:12: ..."; a null node
        // gives the file name alone.
        if (node != nullptr && node->source().begin.line > 0) where += ":" + std::to_string(node->source().begin.line);
        errors_.push_back(where + ": " + what);
    }
    void fail(const toml::node& node, const std::string& what) { fail(&node, what); }

private:
    void readRunLevel(const toml::node& node, const std::string& key, int64_t& into)
    {
        // value_exact refuses floating values, so rounds = 100.0 is reported as an error rather
        // than read as 100.
        const auto value = node.value_exact<int64_t>();
        if (!value) return fail(node, key + ": expected an integer, got " + typeName(node));
        // The model's own range check decides which values are allowed for rounds and burn_in.
        const std::string problem = model_.checkSetting(Setting{key, *value});
        if (!problem.empty()) return fail(node, problem);
        into = *value;
    }

    void readReplications(const toml::node& node)
    {
        const auto value = node.value_exact<int64_t>();
        if (!value) return fail(node, "replications: expected an integer, got " + typeName(node));
        // The cast to unsigned happens only after the left-hand test has ruled out values below 1.
        if (*value < 1 || static_cast<uint64_t>(*value) > SweepConfig::maxRuns)
            return fail(node,
                        "replications = " + std::to_string(*value) + ": out of range (accepted: 1 to " +
                            std::to_string(SweepConfig::maxRuns) + ")");
        config_.replications = *value;
    }

    void readRoundsEvery(const toml::node& node)
    {
        const auto value = node.value_exact<int64_t>();
        if (!value) return fail(node, "rounds_every: expected an integer, got " + typeName(node));
        if (*value < 1)
            return fail(node, "rounds_every = " + std::to_string(*value) + ": out of range (accepted: 1 or more)");
        config_.roundsEvery = *value;
    }

    void readSeed(const toml::node& node)
    {
        const auto value = node.value_exact<int64_t>();
        if (!value) return fail(node, "seed: expected an integer, got " + typeName(node));
        // Seeds are 32-bit unsigned values, so anything outside 0 to 4294967295 is refused.
        if (*value < 0 || *value > std::numeric_limits<uint32_t>::max())
            return fail(node, "seed = " + std::to_string(*value) + ": out of range (accepted: 0 to 4294967295)");
        config_.seed = static_cast<uint32_t>(*value);
        seedGiven_ = true;
    }

    void readParameters(const toml::node& node)
    {
        const toml::table* table = node.as_table();
        if (table == nullptr) return fail(node, "parameters: expected a table, got " + typeName(node));
        // toml++ keeps keys sorted; the grid's axes follow the file's order.
        std::vector<std::pair<std::string, const toml::node*>> entries;
        for (const auto& [key, value] : *table) entries.emplace_back(std::string(key.str()), &value);
        // Sorting by line, then column, restores the written order: with b written before a under
        // [parameters], b becomes the first axis.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const auto& pa = a.second->source().begin;
            const auto& pb = b.second->source().begin;
            return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
        });
        for (const auto& [key, value] : entries) readParameter(key, *value);
    }

    void readParameter(const std::string& key, const toml::node& node)
    {
        if (std::find(std::begin(perRunKeys), std::end(perRunKeys), key) != std::end(perRunKeys)) {
            const std::string why =
                key == "seed" ? "each run's seed is derived from the top-level base seed" : "it applies to every run";
            return fail(
                node, "parameters." + key + ": set " + key + " at the top level, not under [parameters] (" + why + ")");
        }
        const auto info = std::find_if(model_.parameters.begin(), model_.parameters.end(),
                                       [&](const ParameterInfo& i) { return i.key == key; });
        if (info == model_.parameters.end())
            return fail(node, "parameters: unknown key '" + key + "' (accepted: " + acceptedParameters() + ")");

        // isList records whether the value was written as a list, so x = 3 and x = [3] hold the
        // same values but stay distinct.
        Parameter parameter{key, {}, node.is_array()};
        if (const toml::array* list = node.as_array()) {
            if (list->empty()) return fail(node, key + ": an empty list gives no runs");
            for (const toml::node& element : *list) {
                // A failed element is reported and skipped, but the parameter is still stored; the
                // recorded error stops the later stages.
                if (auto value = settingValue(*info, element)) {
                    // A zipped list pairs its elements by position with other lists, so repeats
                    // are allowed there; in any other list a repeat is refused.
                    const bool zipped = std::find(zipped_.begin(), zipped_.end(), key) != zipped_.end();
                    if (!zipped &&
                        std::find(parameter.values.begin(), parameter.values.end(), *value) != parameter.values.end())
                        fail(element, key + ": " + settingText(*value) + " is listed twice");
                    else
                        parameter.values.push_back(std::move(*value));
                }
            }
        } else if (auto value = settingValue(*info, node)) {
            parameter.values.push_back(std::move(*value));
        }
        config_.parameters.push_back(std::move(parameter));
    }

    // The same for a key named by a design, a points table or a zipped list.
    std::optional<SettingValue> settingValue(const std::string& key, const toml::node& node)
    {
        const auto info = std::find_if(model_.parameters.begin(), model_.parameters.end(),
                                       [&](const ParameterInfo& i) { return i.key == key; });
        if (info == model_.parameters.end()) {
            fail(node, "unknown key '" + key + "' (accepted: " + acceptedParameters() + ")");
            return std::nullopt;
        }
        return settingValue(*info, node);
    }

    // The value of one setting as its type takes it (a switch also as true
    // or false, a real number also as an integer), checked against the
    // model's range.
    std::optional<SettingValue> settingValue(const ParameterInfo& info, const toml::node& node)
    {
        const bool real = info.type == SettingType::real;
        SettingValue value;
        // Integers are accepted for every type, decimals only for real settings and strings for
        // any setting. Booleans are accepted only for on/off settings and become "on" or "off".
        if (auto integer = node.value_exact<int64_t>())
            value = *integer;
        else if (auto number = node.value_exact<double>(); number && real)
            value = *number;
        else if (auto text = node.value_exact<std::string>())
            value = *text;
        else if (auto flag = node.value_exact<bool>(); flag && info.type == SettingType::onOff)
            value = std::string(*flag ? "on" : "off");
        else {
            fail(node,
                 info.key + ": expected " + (real ? "a number" : "an integer") + " or a string" +
                     std::string(node.is_array() ? " (lists do not nest)" : "") + ", got " + typeName(node));
            return std::nullopt;
        }
        // An integer given for a real setting is stored as a double: alpha = 2 becomes 2.0.
        if (const auto* integer = std::get_if<int64_t>(&value); integer && real) value = static_cast<double>(*integer);
        const std::string problem = model_.checkSetting(Setting{info.key, value});
        if (!problem.empty()) {
            fail(node, problem);
            return std::nullopt;
        }
        return value;
    }

    void checkTotals()
    {
        // Multiplies replications by each list's size: 10 replications with lists of 3 and 4
        // values give 120 runs.
        uint64_t runs = static_cast<uint64_t>(config_.replications);
        for (const Parameter& parameter : config_.parameters) {
            // Testing runs > maxRuns / size before multiplying keeps the product at or below
            // maxRuns, so it cannot wrap. A grid that is too large is marked as maxRuns + 1.
            if (runs > SweepConfig::maxRuns / parameter.values.size()) {
                runs = SweepConfig::maxRuns + 1;
                break;
            }
            runs *= parameter.values.size();
        }
        if (runs > SweepConfig::maxRuns)
            fail(nullptr,
                 "the grid times the replications gives more than " + std::to_string(SweepConfig::maxRuns) + " runs");
    }

    // Cross-field rules (groups against agents, burn_in against rounds) are
    // checked for every grid point before any run starts.
    void checkPoints()
    {
        const RunGrid grid(config_);
        size_t failures = 0;
        std::vector<Setting> settings;
        // Every point is checked, not only the first failing ones, so the final count is complete.
        for (uint64_t point = 0; point < grid.points(); ++point) {
            grid.pointSettings(point, settings);
            const std::string problem = model_.checkRun(config_.rounds, config_.burnIn, settings);
            if (problem.empty()) continue;
            // With 8 failing points, five are described and one more line reports 8 in all.
            if (++failures <= maxPointErrors) {
                // When describePoint gives an empty text, the problem stands alone without a
                // prefix.
                const std::string where = grid.describePoint(point);
                fail(nullptr, (where.empty() ? "" : where + ": ") + problem);
            }
        }
        if (failures > maxPointErrors) fail(nullptr, std::to_string(failures) + " grid points in all cannot be run");
    }

    std::string acceptedParameters() const
    {
        std::string text;
        for (const ParameterInfo& info : model_.parameters) {
            if (std::find(std::begin(perRunKeys), std::end(perRunKeys), info.key) != std::end(perRunKeys)) continue;
            if (!text.empty()) text += ", ";
            text += info.key;
        }
        return text;
    }

    // The default branch covers TOML's date, time and date-time values.
    static std::string typeName(const toml::node& node)
    {
        switch (node.type()) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "a list";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a decimal number";
        case toml::node_type::boolean:
            return "a boolean";
        default:
            return "a date or time";
        }
    }

    const std::string& fileName_;
    const RunModel& model_;
    SweepConfig config_;
    std::vector<std::string> errors_;
    // Set when the config gives a seed, even if --seed later overrides it.
    bool seedGiven_ = false;
    std::vector<std::string> zipped_; // zipped lists may repeat a value
};

} // namespace

uint64_t SweepConfig::points() const
{
    // An explicit point list replaces the grid. Otherwise the count is the product of the list
    // sizes, which is 1 when there are no parameters. Replications are not counted here.
    if (!pointList.empty()) return pointList.size();
    uint64_t count = 1;
    for (const Parameter& parameter : parameters) count *= parameter.values.size();
    return count;
}

std::string SweepConfig::canonicalJson() const
{
    // Each value keeps its parsed type: integer, then double, else string.
    auto json = [](const SettingValue& value) -> nlohmann::ordered_json {
        if (const auto* integer = std::get_if<int64_t>(&value)) return *integer;
        if (const auto* real = std::get_if<double>(&value)) return *real;
        return std::get<std::string>(value);
    };
    // ordered_json keeps insertion order, so the keys appear in the order written here and the
    // parameters in file order.
    nlohmann::ordered_json parametersJson = nlohmann::ordered_json::object();
    for (const Parameter& parameter : parameters) {
        if (!parameter.isList) {
            // A parameter written as a single value is shown as a scalar and a list as an array,
            // which keeps the isList distinction.
            parametersJson[parameter.key] = json(parameter.values.front());
            continue;
        }
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SettingValue& value : parameter.values) list.push_back(json(value));
        parametersJson[parameter.key] = std::move(list);
    }
    nlohmann::ordered_json whole;
    whole["rounds"] = rounds;
    whole["burn_in"] = burnIn;
    whole["replications"] = replications;
    whole["seed"] = seed;
    // rounds_every appears only when it differs from 1.
    if (roundsEvery != 1) whole["rounds_every"] = roundsEvery;
    whole["parameters"] = std::move(parametersJson);
    if (!pointList.empty()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const std::vector<Setting>& point : pointList) {
            nlohmann::ordered_json settings = nlohmann::ordered_json::object();
            for (const Setting& setting : point) settings[setting.key] = json(setting.value);
            list.push_back(std::move(settings));
        }
        whole["points"] = std::move(list);
    }
    return whole.dump();
}

ConfigReading readSweepConfig(std::string_view text, const std::string& fileName, const RunModel& model,
                              std::optional<uint32_t> seed)
{
    Reader reader(fileName, model);
    try {
        // toml::parse throws on invalid TOML, which the catch below relies on.
        const toml::table root = toml::parse(text, fileName);
        reader.read(root, seed);
    } catch (const toml::parse_error& error) {
        const auto& where = error.source().begin;
        ConfigReading failed;
        // Reports the parse error's line and column, as in "sweep.toml:3:7: not valid TOML: ...".
        failed.errors.push_back(fileName + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                                ": not valid TOML: " + std::string(error.description()));
        return failed;
    }
    return reader.result();
}

ConfigReading readSweepConfigFile(const std::string& path, const RunModel& model, std::optional<uint32_t> seed)
{
    // Binary mode passes the text to the parser byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ConfigReading failed;
        failed.errors.push_back(path + ": cannot read the config file");
        return failed;
    }
    std::ostringstream text;
    // The whole file is read into memory before parsing.
    text << in.rdbuf();
    return readSweepConfig(text.str(), path, model, seed);
}

} // namespace dramolex::sweep
