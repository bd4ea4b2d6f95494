/*
 * Turns a sweep config's point sources into an explicit list of points, each a full list of
 * settings, stored in config.pointList. There are three sources. zip groups equal-length
 * [parameters] lists to vary together inside the grid. points comes from [[points]] tables or a
 * CSV file. [design] is sampled through unitDesign. Every point starts from the values under
 * [parameters] and adds its own settings. Errors go out through the hooks as they are found, and
 * reading continues to report more. ok_ records that any error occurred, so a failed read leaves
 * pointList unassigned.
 */
#include "sweep/design_reader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "sweep/design.h"

namespace dramolex::sweep {
namespace {

// Run-level settings that a point may not vary.
constexpr std::string_view perRunKeys[] = {"rounds", "burn_in", "seed"};

class PointsReader {
public:
    // Holds references to all four arguments, so the reader must not outlive them; readPoints uses
    // it as a temporary.
    PointsReader(const std::string& path, const RunModel& model, SweepConfig& config, const PointHooks& hooks)
        : path_(path), model_(model), config_(config), hooks_(hooks)
    {
    }

    void read(const PointSources& sources)
    {
        // Any list under [parameters] turns the settings into a grid, which only zip may combine
        // with.
        const bool gridLists = std::any_of(config_.parameters.begin(), config_.parameters.end(),
                                           [](const Parameter& p) { return p.isList; });
        // The three checks leave exactly one source in use below, with zip taking the first
        // branch.
        if (sources.points && sources.design)
            return hooks_.fail(sources.design, "design: give either points or [design], not both");
        if (sources.zip && (sources.points || sources.design))
            return hooks_.fail(sources.zip, "zip: zipped [parameters] lists and points or [design] cannot be combined");
        const toml::node* given = sources.points ? sources.points : sources.design;
        if (given && gridLists)
            return hooks_.fail(given,
                               std::string(sources.points ? "points" : "design") +
                                   ": [parameters] lists make a grid; with points or [design] give only "
                                   "single values under [parameters]");
        std::vector<std::vector<Setting>> points;
        if (sources.zip)
            readZip(*sources.zip, points);
        else if (sources.points)
            readPointsEntry(*sources.points, points);
        else
            readDesign(*sources.design, points);
        if (!ok_) return;
        // The node named in the message is the source that was actually read.
        if (points.empty()) return hooks_.fail(given ? given : sources.zip, "the points give no runs");
        // Dividing the limit, rather than multiplying the count by the replications, keeps the
        // product from overflowing; with 3 replications at most floor(limit / 3) points pass.
        if (points.size() > SweepConfig::maxRuns / static_cast<uint64_t>(config_.replications))
            return hooks_.fail(given ? given : sources.zip,
                               "the points times the replications give more than " +
                                   std::to_string(SweepConfig::maxRuns) + " runs");
        config_.pointList = std::move(points);
    }

private:
    // Unlike calling hooks_.fail directly, this also clears ok_, so read() will not store the
    // points.
    void fail(const toml::node* node, const std::string& what)
    {
        ok_ = false;
        hooks_.fail(node, what);
    }
    void failAt(const std::string& where, const std::string& what)
    {
        ok_ = false;
        hooks_.failText(where + ": " + what);
    }

    // One setting per [parameters] entry, with its first value. For a list this is only a
    // placeholder, which readZip overwrites at the same index, because settings are pushed in
    // [parameters] order.
    std::vector<Setting> scalars() const
    {
        std::vector<Setting> settings;
        for (const Parameter& p : config_.parameters) settings.push_back({p.key, p.values.front()});
        return settings;
    }

    // "" when the key may vary between points, else why not.
    std::string keyProblem(const std::string& key) const
    {
        // Returns the first problem found, checked in this order: run-level key, unknown key, key
        // already under [parameters]. The last check keeps a point from carrying a key twice,
        // since scalars() already holds every [parameters] key.
        if (std::find(std::begin(perRunKeys), std::end(perRunKeys), key) != std::end(perRunKeys))
            return key + ": applies to every run; set it at the top level";
        const bool known = std::any_of(model_.parameters.begin(), model_.parameters.end(),
                                       [&](const ParameterInfo& info) { return info.key == key; });
        if (!known) return "unknown key '" + key + "'";
        const bool fixed = std::any_of(config_.parameters.begin(), config_.parameters.end(),
                                       [&](const Parameter& p) { return p.key == key; });
        if (fixed) return key + ": also set under [parameters]; set it in one place";
        return "";
    }

    void readZip(const toml::node& node, std::vector<std::vector<Setting>>& points)
    {
        const toml::array* list = node.as_array();
        // A flat list of names is one group; a list of lists gives one group per inner list.
        if (!list || list->empty()) return fail(&node, "zip: expected a list of [parameters] list names");
        // Groups of zipped lists; each group is one axis of the remaining grid.
        std::vector<std::vector<size_t>> groups;
        std::vector<bool> inGroup(config_.parameters.size(), false);
        // A return from this lambda leaves only the current group, and the failure is recorded in
        // ok_.
        auto addGroup = [&](const toml::array& names) {
            std::vector<size_t> group;
            for (const toml::node& name : names) {
                const auto key = name.value_exact<std::string>();
                if (!key) return fail(&name, "zip: expected the name of a [parameters] list");
                auto it = std::find_if(config_.parameters.begin(), config_.parameters.end(),
                                       [&](const Parameter& p) { return p.key == *key; });
                if (it == config_.parameters.end() || !it->isList)
                    return fail(&name, "zip: '" + *key + "' is not a list under [parameters]");
                const size_t index = static_cast<size_t>(it - config_.parameters.begin());
                if (inGroup[index]) return fail(&name, "zip: '" + *key + "' is zipped twice");
                // Lengths are compared against the group's first list, so every list in the group
                // ends up with the first one's length.
                const size_t first = group.empty() ? index : group.front();
                if (config_.parameters[index].values.size() != config_.parameters[first].values.size())
                    return fail(&name,
                                "zip: " + *key + " has " + std::to_string(config_.parameters[index].values.size()) +
                                    " values, " + config_.parameters[first].key + " has " +
                                    std::to_string(config_.parameters[first].values.size()) +
                                    "; zipped lists need equal lengths");
                inGroup[index] = true;
                group.push_back(index);
            }
            // A group that failed part-way returns earlier, so this check sees only groups whose
            // names were all accepted.
            if (group.size() < 2) return fail(&node, "zip: a group needs at least two lists");
            groups.push_back(std::move(group));
        };
        // The first element decides the form. A later element of the other kind then fails, either
        // as a non-list here or as a non-string name in addGroup.
        if (list->front().is_array()) {
            for (const toml::node& element : *list)
                if (const toml::array* names = element.as_array())
                    addGroup(*names);
                else
                    return fail(&element, "zip: expected a list of names");
        } else {
            addGroup(*list);
        }
        if (!ok_) return;
        // Axes in [parameters] order: a group sits where its first list is.
        std::vector<std::vector<size_t>> axes;
        // Each list that is not zipped is its own axis; a group forms one axis at its smallest
        // [parameters] index. E.g. lists a (2 values), b (3), c (2) with zip [a, c] give the axes
        // {a, c} then {b}, and 2 x 3 = 6 points.
        for (size_t i = 0; i < config_.parameters.size(); ++i) {
            if (!config_.parameters[i].isList) continue;
            if (!inGroup[i]) axes.push_back({i});
            for (const auto& group : groups)
                if (std::min_element(group.begin(), group.end()) != group.end() &&
                    *std::min_element(group.begin(), group.end()) == i)
                    axes.push_back(group);
        }
        uint64_t count = 1;
        // Each axis contributes its length; all lists in a group share that length.
        for (const auto& axis : axes) count *= config_.parameters[axis.front()].values.size();
        // A mixed-radix decode with the last axis varying fastest. With the axes ({a, c}, b)
        // above, point 4 takes rest 4: b gets index 1, rest becomes 1, and a and c get index 1.
        for (uint64_t point = 0; point < count; ++point) {
            std::vector<Setting> settings = scalars();
            uint64_t rest = point;
            for (size_t a = axes.size(); a-- > 0;) {
                const size_t length = config_.parameters[axes[a].front()].values.size();
                for (size_t index : axes[a]) settings[index].value = config_.parameters[index].values[rest % length];
                rest /= length;
            }
            points.push_back(std::move(settings));
        }
    }

    void readPointsEntry(const toml::node& node, std::vector<std::vector<Setting>>& points)
    {
        // A string names a CSV file; any other value must be an array of tables.
        if (const auto file = node.value_exact<std::string>()) return readPointsFile(node, *file, points);
        const toml::array* list = node.as_array();
        if (!list || !list->is_array_of_tables())
            return fail(&node, "points: expected [[points]] tables or the name of a CSV file");
        for (const toml::node& element : *list) {
            std::vector<Setting> settings = scalars();
            // as_table() cannot be null here, since every element was checked to be a table.
            for (const auto& [name, value] : *element.as_table()) {
                const std::string key(name.str());
                // A refused key is reported and skipped while the other keys are still checked, so
                // one pass lists every problem.
                if (std::string why = keyProblem(key); !why.empty()) {
                    fail(&value, "points: " + why);
                    continue;
                }
                // An empty result means the hook refused the value; since no fail() runs on this
                // path, ok_ is cleared here.
                if (auto checked = hooks_.value(key, value))
                    settings.push_back({key, std::move(*checked)});
                else
                    ok_ = false;
            }
            points.push_back(std::move(settings));
        }
    }

    // Strips spaces and tabs at both ends, plus a trailing '\r' from CRLF lines, then one pair of
    // surrounding double quotes.
    static std::string trim(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        return std::string(text);
    }

    static std::vector<std::string> cells(const std::string& line)
    {
        std::vector<std::string> out;
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            // When no comma is left, comma - start is huge and substr takes the rest. "a,,b" gives
            // "a", "" and "b"; a line with no comma gives one cell.
            out.push_back(trim(std::string_view(line).substr(start, comma - start)));
            if (comma == std::string::npos) return out;
            start = comma + 1;
        }
    }

    // A cell as the config would give it: an integer when it is one, a word otherwise.
    static SettingValue cellValue(const std::string& key, const std::string& cell)
    {
        int64_t integer = 0;
        // The cell must parse as an integer in full: "12" gives 12, while "12x" and "+5"
        // (from_chars takes no '+') stay words.
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), integer);
        if (error == std::errc() && end == cell.data() + cell.size()) return integer;
        // replacement takes the words on and off, so the CSV's true and false are mapped onto
        // them.
        if (key == "replacement" && (cell == "true" || cell == "false"))
            return std::string(cell == "true" ? "on" : "off");
        return cell;
    }

    // One point per row under a header of setting keys; LINE in messages is the file's line.
    void readPointsFile(const toml::node& node, const std::string& name, std::vector<std::vector<Setting>>& points)
    {
        namespace fs = std::filesystem;
        fs::path file(name);
        // A relative name is taken from the config file's folder, not the working directory.
        if (file.is_relative()) file = fs::path(path_).parent_path() / file;
        const std::string shown = file.lexically_normal().string();
        std::ifstream in(file);
        if (!in) return fail(&node, "points: cannot read '" + shown + "'");
        std::string line;
        std::vector<std::string> header;
        uint64_t lineNumber = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            // Blank lines are skipped and never count as the header, but lineNumber still counts
            // them, so messages point at the file's own line.
            if (trim(line).empty()) continue;
            const std::string where = shown + ":" + std::to_string(lineNumber);
            // The first non-blank line is the header. All its columns are checked before reading
            // stops, so each bad column is reported.
            if (header.empty()) {
                header = cells(line);
                for (size_t i = 0; i < header.size(); ++i) {
                    if (std::string why = keyProblem(header[i]); !why.empty())
                        failAt(where, "column " + std::to_string(i + 1) + ": " + why);
                    // Searches only the columns before i, so a duplicated name is reported once,
                    // at its second appearance.
                    if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(i), header[i]) !=
                        header.begin() + static_cast<std::ptrdiff_t>(i))
                        failAt(where, "column '" + header[i] + "' appears twice");
                }
                if (!ok_) return;
                continue;
            }
            const std::vector<std::string> row = cells(line);
            // A row of the wrong width is reported and skipped; reading goes on, to report later
            // rows too.
            if (row.size() != header.size()) {
                failAt(where,
                       "expected " + std::to_string(header.size()) + " cells, got " + std::to_string(row.size()));
                continue;
            }
            std::vector<Setting> settings = scalars();
            for (size_t i = 0; i < row.size(); ++i) {
                if (row[i].empty()) {
                    failAt(where, "missing cell for '" + header[i] + "'");
                    continue;
                }
                Setting setting{header[i], cellValue(header[i], row[i])};
                // checkSetting returns an empty string when the setting is accepted; a refused
                // cell is left out of the point.
                if (std::string problem = model_.checkSetting(setting); !problem.empty())
                    failAt(where, problem);
                else
                    settings.push_back(std::move(setting));
            }
            // A row with bad cells is still pushed; the cleared ok_ keeps the list from being
            // stored.
            points.push_back(std::move(settings));
        }
        // Also covers an empty file, or one that holds only blank lines.
        if (header.empty()) fail(&node, "points: '" + shown + "' has no header");
    }

    // One sampled axis: a setting's key, its inclusive whole-number bounds and its scale.
    struct Range {
        std::string key;
        int64_t low = 0, high = 0;
        bool logScale = false;
    };

    void readDesign(const toml::node& node, std::vector<std::vector<Setting>>& points)
    {
        const toml::table* table = node.as_table();
        if (!table) return fail(&node, "design: expected a table");
        DesignKind kind = DesignKind::lhs;
        int64_t samples = 0;
        std::vector<Range> ranges;
        bool haveKind = false, haveSamples = false, haveRanges = false;
        // Every key is handled in a single pass, and errors do not stop it, so all problems show
        // in one read.
        for (const auto& [name, value] : *table) {
            const std::string key(name.str());
            if (key == "kind") {
                const auto text = value.value_exact<std::string>();
                // value_exact gives an empty optional for a non-string, which matches no word and
                // falls to the error.
                if (text == "lhs")
                    kind = DesignKind::lhs;
                else if (text == "random")
                    kind = DesignKind::random;
                else if (text == "sobol")
                    kind = DesignKind::sobol;
                else
                    fail(&value, "design.kind: expected \"lhs\", \"sobol\" or \"random\"");
                haveKind = true;
            } else if (key == "samples") {
                const auto n = value.value_exact<int64_t>();
                // The same run limit as read() applies, checked early so the design is never built
                // beyond it.
                const uint64_t limit = SweepConfig::maxRuns / static_cast<uint64_t>(config_.replications);
                if (!n || *n < 1 || static_cast<uint64_t>(*n) > limit)
                    fail(&value,
                         "design.samples: expected an integer from 1 to " + std::to_string(limit) +
                             " (the run limit over the replications)");
                else
                    samples = *n;
                haveSamples = true;
            } else if (key == "ranges") {
                haveRanges = true;
                readRanges(value, ranges);
            } else {
                fail(&value, "design: unknown key '" + key + "' (accepted: kind, samples, ranges)");
            }
        }
        if (!haveKind) fail(&node, "design: kind is missing (\"lhs\", \"sobol\" or \"random\")");
        if (!haveSamples) fail(&node, "design: samples is missing");
        // When ranges is empty because each entry failed, those failures were already reported, so
        // no second message is given.
        if (!haveRanges || (ok_ && ranges.empty()))
            fail(&node, "design: [design.ranges] with at least one setting is missing");
        if (ok_ && kind == DesignKind::sobol && ranges.size() > maxSobolAxes)
            fail(&node, "design: a Sobol design takes at most " + std::to_string(maxSobolAxes) + " ranges");
        if (!ok_) return;
        // The design depends only on the kind, the sample count, the number of ranges and
        // config_.seed, so the same config gives the same points.
        const auto unit = unitDesign(kind, static_cast<uint64_t>(samples), ranges.size(), config_.seed);
        for (const auto& coordinates : unit) {
            std::vector<Setting> settings = scalars();
            for (size_t axis = 0; axis < ranges.size(); ++axis) {
                const Range& r = ranges[axis];
                // Sampled settings follow the [parameters] scalars, one per range, in the file's
                // order.
                settings.push_back({r.key, wholeNumberAt(coordinates[axis], r.low, r.high, r.logScale)});
            }
            points.push_back(std::move(settings));
        }
    }

    void readRanges(const toml::node& node, std::vector<Range>& ranges)
    {
        const toml::table* table = node.as_table();
        if (!table) return fail(&node, "design.ranges: expected a table of {low, high} per setting");
        // toml++ sorts keys; the axes follow the file's order.
        std::vector<std::pair<std::string, const toml::node*>> entries;
        for (const auto& [key, value] : *table) entries.emplace_back(std::string(key.str()), &value);
        // Sorting by source line restores the file's order; stable_sort keeps toml++'s order for
        // entries on the same line, as in an inline table.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.second->source().begin.line < b.second->source().begin.line;
        });
        for (const auto& [key, value] : entries) {
            if (std::string why = keyProblem(key); !why.empty()) {
                fail(value, "design.ranges: " + why);
                continue;
            }
            const toml::table* range = value->as_table();
            if (!range) {
                fail(value, "design.ranges." + key + ": expected { low = ..., high = ... }");
                continue;
            }
            Range r{key};
            bool good = true;
            // Each bound goes through the same value check as the setting itself, so it must be a
            // value that setting accepts, and then an integer.
            auto bound = [&](const char* name, int64_t& into) {
                const toml::node* b = range->get(name);
                if (!b) return fail(value, "design.ranges." + key + ": " + name + " is missing"), void(good = false);
                const auto checked = hooks_.value(key, *b);
                // The hook refused the value; ok_ is cleared directly because no fail() runs here.
                if (!checked) return void(good = ok_ = false);
                if (!std::holds_alternative<int64_t>(*checked))
                    return fail(b, "design.ranges." + key + "." + name + ": expected an integer"), void(good = false);
                into = std::get<int64_t>(*checked);
            };
            bound("low", r.low);
            bound("high", r.high);
            // The loop also rejects any field other than low, high and scale; a scale that is not
            // a string matches neither word and fails.
            for (const auto& [name, entry] : *range) {
                const std::string field(name.str());
                if (field == "low" || field == "high") continue;
                if (field == "scale") {
                    const auto scale = entry.value_exact<std::string>();
                    if (scale == "log")
                        r.logScale = true;
                    else if (scale != "linear")
                        fail(&entry, "design.ranges." + key + ".scale: expected \"linear\" or \"log\""), good = false;
                } else {
                    fail(&entry, "design.ranges." + key + ": unknown key '" + field + "' (accepted: low, high, scale)");
                    good = false;
                }
            }
            // Skipped when a bound or field failed, so the order checks below see only real
            // bounds.
            if (!good) continue;
            if (r.low > r.high)
                fail(value,
                     "design.ranges." + key + ": low = " + std::to_string(r.low) +
                         " is above high = " + std::to_string(r.high));
            else if (r.logScale && r.low < 1)
                fail(value, "design.ranges." + key + ": a log scale needs low >= 1");
            else
                ranges.push_back(r);
        }
    }

    // References to the constructor's arguments, valid only while readPoints runs.
    const std::string& path_;
    const RunModel& model_;
    SweepConfig& config_;
    const PointHooks& hooks_;
    bool ok_ = true;
};

} // namespace

void readPoints(const PointSources& sources, const std::string& configPath, const RunModel& model, SweepConfig& config,
                const PointHooks& hooks)
{
    // The temporary reader lives for this call only, so its reference members stay valid
    // throughout.
    PointsReader(configPath, model, config, hooks).read(sources);
}

// Collects every string name in a zip entry, flat or grouped, without checking them; non-string
// elements are skipped, and a null or non-array entry gives an empty list.
std::vector<std::string> zippedKeys(const toml::node* zip)
{
    std::vector<std::string> keys;
    const toml::array* list = zip ? zip->as_array() : nullptr;
    if (!list) return keys;
    for (const toml::node& element : *list) {
        if (auto key = element.value_exact<std::string>())
            keys.push_back(*key);
        else if (const toml::array* group = element.as_array())
            for (const toml::node& name : *group)
                if (auto inner = name.value_exact<std::string>()) keys.push_back(*inner);
    }
    return keys;
}

uint32_t systemSeed()
{
    std::random_device device;
    // The device's value is cast to 32 bits to match the seed type.
    return static_cast<uint32_t>(device());
}

} // namespace dramolex::sweep
