// Points beyond the grid: sampled designs, points tables and files, zipped
// lists, drawn seeds, and the t quantile behind per-point intervals.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <set>
#include <unistd.h>

#include "fake_model.h"
#include "support/files.h"
#include "sweep/design.h"
#include "sweep/manifest.h"
#include "sweep/point_stats.h"
#include "sweep/sweep_command.h"
#include "sweep/run_grid.h"
#include "sweep/sweep_config.h"

namespace {

using namespace sweep_test;
namespace fs = std::filesystem;

// Reads against the fake model; file names the config, so relative points files resolve beside it
// and messages begin with it.
ConfigReading read(const std::string& text, const std::string& file = "s.toml")
{
    return readSweepConfig(text, file, fakeModel());
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Renders each point of the expanded config as 'key=value ' pairs in settings order, one line per
// point, so whole expansions compare as one string.
std::string pointsText(const SweepConfig& config)
{
    const RunGrid grid(config);
    std::string text;
    std::vector<Setting> settings;
    for (uint64_t point = 0; point < grid.points(); ++point) {
        grid.pointSettings(point, settings);
        for (const Setting& s : settings) text += s.key + "=" + settingText(s.value) + " ";
        text += "\n";
    }
    return text;
}

TEST(Design, LatinHypercubeHitsEachStratumOfEachAxisOnce)
{
    // For each size, floor(p × n) of a coordinate is its stratum. n distinct strata over n points
    // means each of the n bins on each axis is hit once; for n = 7, strata 0 to 6 each appear
    // once.
    for (const uint64_t n : {1u, 2u, 7u, 100u, 1000u}) {
        const auto points = unitDesign(DesignKind::lhs, n, 3, 42);
        ASSERT_EQ(points.size(), n);
        for (size_t axis = 0; axis < 3; ++axis) {
            std::set<uint64_t> strata;
            for (const auto& p : points) {
                ASSERT_GE(p[axis], 0.0);
                ASSERT_LT(p[axis], 1.0);
                strata.insert(static_cast<uint64_t>(p[axis] * static_cast<double>(n)));
            }
            EXPECT_EQ(strata.size(), n) << "n = " << n << ", axis " << axis;
        }
    }
    // The axes are shuffled independently: axis 0 and 1 do not pair stratum k with stratum k.
    const auto points = unitDesign(DesignKind::lhs, 100, 2, 42);
    // Counts points whose two coordinates fall in the same hundredth, which is the sign of axes
    // paired stratum for stratum.
    int diagonal = 0;
    for (const auto& p : points) diagonal += static_cast<int>(p[0] * 100) == static_cast<int>(p[1] * 100);
    EXPECT_LT(diagonal, 10); // a random pairing has on average one such point; 10 has chance ~1e-7
}

// Sobol points form a (t, m, s)-net: any 2^k consecutive points from the start
// fill the 2^k strata of each axis once; the seeded digital shift keeps that.
TEST(Design, SobolPointsFillDyadicStrataAndFollowTheSeed)
{
    // The sizes are powers of two, where the net property makes floor(p × n) take every value from
    // 0 to n - 1 on all five axes.
    for (const uint64_t n : {1u, 2u, 16u, 256u}) {
        const auto points = unitDesign(DesignKind::sobol, n, 5, 42);
        for (size_t axis = 0; axis < 5; ++axis) {
            std::set<uint64_t> strata;
            for (const auto& p : points) {
                ASSERT_GE(p[axis], 0.0);
                ASSERT_LT(p[axis], 1.0);
                strata.insert(static_cast<uint64_t>(p[axis] * static_cast<double>(n)));
            }
            EXPECT_EQ(strata.size(), n) << "n = " << n << ", axis " << axis;
        }
    }
    // Without the shift (seed aside) the first points are Boost's: 0, then 1/2 on every axis.
    const auto a = unitDesign(DesignKind::sobol, 4, 2, 1), b = unitDesign(DesignKind::sobol, 4, 2, 2);
    EXPECT_NE(a, b);
    for (size_t axis = 0; axis < 2; ++axis) {
        // The unshifted first point is 0, so the first point's coordinates scaled by 2^32 are the
        // shift bits themselves. XOR-ing them off the second point leaves only the top bit, which
        // is the unshifted 1/2.
        const auto shiftA = static_cast<uint32_t>(a[0][axis] * 0x1p32),
                   shiftB = static_cast<uint32_t>(b[0][axis] * 0x1p32);
        EXPECT_EQ(static_cast<uint32_t>(a[1][axis] * 0x1p32) ^ shiftA, 0x80000000u);
        EXPECT_EQ(static_cast<uint32_t>(b[1][axis] * 0x1p32) ^ shiftB, 0x80000000u);
    }
}

TEST(Design, DrawsDependOnTheSeedAlone)
{
    // LHS draws repeat for a given seed and change when the seed changes; random draws change with
    // the seed too.
    EXPECT_EQ(unitDesign(DesignKind::lhs, 50, 2, 7), unitDesign(DesignKind::lhs, 50, 2, 7));
    EXPECT_NE(unitDesign(DesignKind::lhs, 50, 2, 7), unitDesign(DesignKind::lhs, 50, 2, 8));
    EXPECT_NE(unitDesign(DesignKind::random, 50, 2, 7), unitDesign(DesignKind::random, 50, 2, 8));
    // A random design's point does not change when more points are asked for.
    const auto small = unitDesign(DesignKind::random, 5, 2, 7);
    const auto large = unitDesign(DesignKind::random, 50, 2, 7);
    // The 5-point random design must equal the first five points of the 50-point one, so asking
    // for more points never moves the earlier ones.
    EXPECT_TRUE(std::equal(small.begin(), small.end(), large.begin()));
}

TEST(Design, WholeNumbersCoverTheRangeEvenlyOrByLogScale)
{
    // 1000 evenly spaced u give every number of 11..20 100 times.
    std::map<int64_t, int> counts;
    for (int i = 0; i < 1000; ++i) ++counts[wholeNumberAt((i + 0.5) / 1000, 11, 20, false)];
    // Exactly ten distinct keys confirms that no value falls outside 11 to 20.
    ASSERT_EQ(counts.size(), 10u);
    for (const auto& [value, count] : counts) EXPECT_EQ(count, 100) << value;
    // A one-number range gives that number, and u just under 1 reaches the top of the range
    // inclusively, here on log scale.
    EXPECT_EQ(wholeNumberAt(0.0, 5, 5, false), 5);
    EXPECT_EQ(wholeNumberAt(std::nextafter(1.0, 0.0), 1, 1000, true), 1000);
    // Log scale over 1..99: 1..9 take log(10)/log(100) = half of the draws.
    int below10 = 0;
    for (int i = 0; i < 1000; ++i) below10 += wholeNumberAt((i + 0.5) / 1000, 1, 99, true) < 10;
    // The count must be exactly 500, not merely near it, so the log mapping gives the values 1 to
    // 9 precisely half of the evenly spaced u.
    EXPECT_EQ(below10, 500);
}

TEST(Design, TQuantileMatchesReferenceValues)
{
    // t.ppf(0.975, df); df 1 and 2 agree with the closed forms tan(0.475 pi) and 0.95 / sqrt(0.04875).
    const std::pair<uint64_t, double> reference[] = {
        {1, 12.706204736174698},  {2, 4.302652729749464},   {3, 3.182446305284263},    {5, 2.570581835636314},
        {10, 2.2281388519862744}, {30, 2.0422724563012373}, {1000, 1.9623390808264078}};
    // Each quantile must match to within 1e-9, from the heavy-tailed df 1 up to df 1000, which is
    // already close to the normal value.
    for (const auto& [df, t] : reference) EXPECT_NEAR(tQuantile975(df), t, 1e-9) << "df = " << df;
}

TEST(Points, TablesZipAndDesignsExpandInOrder)
{
    const ConfigReading table = read("seed = 3\n[parameters]\nrule = \"best\"\n[[points]]\nagents = 11\nmemory = 2\n"
                                     "[[points]]\nagents = 21\n");
    ASSERT_TRUE(table.errors.empty()) << joined(table.errors);
    // Keys under [parameters] come first in every point, followed by each [[points]] table's own
    // keys in order; the second table has no memory, so its point has none.
    EXPECT_EQ(pointsText(table.config), "rule=best agents=11 memory=2 \nrule=best agents=21 \n");
    // Two points times one replication make two runs.
    EXPECT_EQ(table.config.runs(), 2u);
    // The canonical JSON stores each point with the shared rule merged in.
    EXPECT_NE(table.config.canonicalJson().find(R"("points":[{"rule":"best","agents":11,"memory":2},)"),
              std::string::npos);
    // describePoint names a point by its index and its own [[points]] keys, leaving out the shared
    // rule.
    EXPECT_EQ(RunGrid(table.config).describePoint(1), "point 1 (agents = 21)");

    // The zipped agents and memory step together as the pairs (11, 2), (11, 3) and (31, 4), while
    // groups crosses them, giving 3 × 2 = 6 points. A value may repeat inside a zip, as agents 11
    // does here, unlike in a plain list.
    const ConfigReading zipped =
        read("seed = 3\nzip = [\"agents\", \"memory\"]\n[parameters]\nagents = [11, 11, 31]\ngroups = [1, 2]\n"
             "memory = [2, 3, 4]\n");
    ASSERT_TRUE(zipped.errors.empty()) << joined(zipped.errors);
    // Keys print in file order (agents, groups, memory), but the zipped pair varies more slowly
    // than groups, which alternates 1, 2 within each pair.
    EXPECT_EQ(pointsText(zipped.config),
              "agents=11 groups=1 memory=2 \nagents=11 groups=2 memory=2 \n"
              "agents=11 groups=1 memory=3 \nagents=11 groups=2 memory=3 \n"
              "agents=31 groups=1 memory=4 \nagents=31 groups=2 memory=4 \n");

    const std::string design = "seed = 5\nreplications = 2\n[design]\nkind = \"lhs\"\nsamples = 20\n"
                               "[design.ranges]\nagents = { low = 11, high = 810, scale = \"log\" }\n"
                               "memory = { low = 1, high = 16 }\n";
    const ConfigReading lhs = read(design);
    ASSERT_TRUE(lhs.errors.empty()) << joined(lhs.errors);
    // 20 samples × 2 replications = 40 runs.
    EXPECT_EQ(lhs.config.runs(), 40u);
    std::set<int64_t> memoryStrata;
    for (const auto& point : lhs.config.pointList) {
        ASSERT_EQ(point.size(), 2u);
        // Range keys keep file order, so agents is setting 0 and memory is setting 1.
        EXPECT_EQ(point[0].key, "agents");
        const int64_t agents = std::get<int64_t>(point[0].value), memory = std::get<int64_t>(point[1].value);
        EXPECT_TRUE(agents >= 11 && agents <= 810) << agents;
        // (memory - 1) × 20 / 16 steps by 1.25 and never merges two numbers: 1 maps to 0, 2 to 1
        // and 16 to 18. So 16 distinct strata means every memory value from 1 to 16 was drawn.
        memoryStrata.insert((memory - 1) * 20 / 16); // 20 strata over 16 numbers: no stratum is empty
    }
    EXPECT_EQ(memoryStrata.size(), 16u);
    // A Sobol design of 16 points fills the 16 strata of memory 1..16: every value once.
    const ConfigReading sobol = read("seed = 5\n[design]\nkind = \"sobol\"\nsamples = 16\n[design.ranges]\n"
                                     "memory = { low = 1, high = 16 }\nagents = { low = 11, high = 20 }\n");
    ASSERT_TRUE(sobol.errors.empty()) << joined(sobol.errors);
    std::set<int64_t> memories;
    for (const auto& point : sobol.config.pointList) memories.insert(std::get<int64_t>(point[0].value));
    EXPECT_EQ(memories.size(), 16u);
    // The design follows the seed: the same seed gives the same points, --seed another.
    EXPECT_EQ(read(design).config.canonicalJson(), lhs.config.canonicalJson());
    EXPECT_NE(readSweepConfig(design, "s.toml", fakeModel(), 6).config.canonicalJson(), lhs.config.canonicalJson());
}

TEST(Points, FileRowsAreReadRelativeToTheConfig)
{
    // design.csv sits beside s.toml in study/, and the config names it by a relative path.
    const fs::path dir = fs::temp_directory_path() / ("points_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "study");
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / "study" / name) << text; };
    const std::string config = (dir / "study" / "s.toml").string();
    // The header's ' rule' has a leading space and a blank line sits between rows, yet both still
    // read; true reads as on, and off stays off.
    write("design.csv", "agents, rule,replacement\n11,best,true\n\n21,record,off\n");
    const ConfigReading good = read("seed = 1\npoints = \"design.csv\"\n[parameters]\nmemory = 4\n", config);
    ASSERT_TRUE(good.errors.empty()) << joined(good.errors);
    EXPECT_EQ(pointsText(good.config),
              "memory=4 agents=11 rule=best replacement=on \nmemory=4 agents=21 rule=record replacement=off \n");

    // Errors name the CSV by the normalised path formed beside the config.
    const std::string csv = (dir / "study" / "bad.csv").lexically_normal().string();
    struct Case {
        const char* file;
        std::string mustSay;
    };
    const Case cases[] = {
        {"agents,colour\n11,red\n", csv + ":1: column 2: unknown key 'colour'"},
        {"agents,agents\n11,12\n", csv + ":1: column 'agents' appears twice"},
        {"agents,memory\n11,2\n21\n", csv + ":3: expected 2 cells, got 1"},
        {"agents,memory\n11,\n", csv + ":2: missing cell for 'memory'"},
        {"agents,memory\n11,2\n0,2\n", csv + ":3: agents = 0: out of range (accepted: 1 to 1000)"},
        {"memory,seed\n2,5\n", csv + ":1: column 2: seed: applies to every run"},
        {"agents,groups\n4,3\n", "point 0 (agents = 4, groups = 3): groups = 3: more than agents / 2"},
        {"", "has no header"},
    };
    for (const Case& c : cases) {
        write("bad.csv", c.file);
        // Each bad.csv overwrites the previous one and is read through the same one-line config.
        const ConfigReading reading = read("points = \"bad.csv\"\n", config);
        EXPECT_NE(joined(reading.errors).find(c.mustSay), std::string::npos) << "file:\n"
                                                                             << c.file << "said:\n"
                                                                             << joined(reading.errors);
        // Points may be left in the config only alongside reported errors.
        EXPECT_TRUE(reading.config.pointList.empty() || !reading.errors.empty());
    }
    fs::remove_all(dir);
}

TEST(Points, BadPointsAndDesignsAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* mustSay;
    };
    // The samples limit shrinks with replications: 1 to 100000000 with one replication and 1 to
    // 10000000 with ten, so samples × replications stays within the run limit.
    const Case cases[] = {
        {"[parameters]\nagents = [11, 21]\n[[points]]\nmemory = 2\n",
         "s.toml:3: points: [parameters] lists make a grid"},
        {"[[points]]\nagents = 0\n", "s.toml:2: agents = 0: out of range (accepted: 1 to 1000)"},
        {"[[points]]\nagentz = 5\n", "s.toml:2: points: unknown key 'agentz'"},
        {"[parameters]\nagents = 11\n[[points]]\nagents = 5\n",
         "s.toml:4: points: agents: also set under [parameters]"},
        {"points = 3\n", "s.toml:1: points: expected [[points]] tables or the name of a CSV file"},
        {"points = \"missing.csv\"\n", "s.toml:1: points: cannot read 'missing.csv'"},
        {"zip = [\"agents\", \"memory\"]\n[parameters]\nagents = [1, 2]\nmemory = [1, 2, 3]\n",
         "s.toml:1: zip: memory has 3 values, agents has 2; zipped lists need equal lengths"},
        {"zip = [\"agents\", \"rule\"]\n[parameters]\nagents = [1, 2]\nrule = \"best\"\n",
         "s.toml:1: zip: 'rule' is not a list"},
        {"zip = [[\"agents\", \"memory\"], [\"memory\", \"groups\"]]\n[parameters]\nagents = [1, 2]\nmemory = [1, "
         "2]\ngroups = [1, 2]\n",
         "zip: 'memory' is zipped twice"},
        {"[design]\nkind = \"lhs\"\nsamples = 0\n[design.ranges]\nagents = { low = 1, high = 5 }\n",
         "s.toml:3: design.samples: expected an integer from 1 to 100000000"},
        {"replications = 10\n[design]\nkind = \"lhs\"\nsamples = 10000001\n[design.ranges]\nagents = { low = 1, high = "
         "5 }\n",
         "s.toml:4: design.samples: expected an integer from 1 to 10000000"},
        {"[design]\nkind = \"grid\"\nsamples = 3\n[design.ranges]\nagents = { low = 1, high = 5 }\n",
         "s.toml:2: design.kind: expected \"lhs\", \"sobol\" or \"random\""},
        {"[design]\nkind = \"lhs\"\nsamples = 3\n[design.ranges]\nagents = { low = 9, high = 5 }\n",
         "s.toml:5: design.ranges.agents: low = 9 is above high = 5"},
        {"[design]\nkind = \"lhs\"\nsamples = 3\n[design.ranges]\nagents = { low = 1, high = 5000 }\n",
         "s.toml:5: agents = 5000: out of range (accepted: 1 to 1000)"},
        {"[design]\nkind = \"lhs\"\nsamples = 3\n[design.ranges]\nrule = { low = \"best\", high = \"record\" }\n",
         "s.toml:5: design.ranges.rule.low: expected an integer"},
        {"[design]\nkind = \"lhs\"\nsamples = 3\n[design.ranges]\nagents = { low = 1, high = 5, step = 2 }\n",
         "s.toml:5: design.ranges.agents: unknown key 'step'"},
        {"[design]\nkind = \"lhs\"\n", "s.toml:1: design: samples is missing"},
        {"points = \"p.csv\"\n[design]\nkind = \"lhs\"\n", "design: give either points or [design], not both"},
    };
    for (const Case& c : cases) {
        const ConfigReading reading = read(c.text);
        EXPECT_NE(joined(reading.errors).find(c.mustSay), std::string::npos) << "config:\n"
                                                                             << c.text << "said:\n"
                                                                             << joined(reading.errors);
    }
}

TEST(Seeds, AConfigWithoutSeedDrawsOneAndAGivenSeedWins)
{
    // Two reads without a seed each draw their own. The seed is part of the canonical text, so
    // that text differs too.
    const ConfigReading first = read("rounds = 5\n"), second = read("rounds = 5\n");
    EXPECT_TRUE(first.config.seedDrawn);
    // Two draws from the system agree with chance 2^-32.
    EXPECT_NE(first.config.seed, second.config.seed);
    EXPECT_NE(first.config.canonicalJson(), second.config.canonicalJson());

    const ConfigReading given = read("seed = 9\n");
    EXPECT_FALSE(given.config.seedDrawn);
    EXPECT_EQ(given.config.seed, 9u);
    // The fifth argument overrides the file's seed and, like a written seed, is not marked as
    // drawn.
    const ConfigReading replaced = readSweepConfig("seed = 9\n", "s.toml", fakeModel(), 12);
    EXPECT_FALSE(replaced.config.seedDrawn);
    EXPECT_EQ(replaced.config.seed, 12u);
    // Without points the canonical text is the grid's, as before.
    EXPECT_EQ(given.config.canonicalJson(), R"({"rounds":1000,"burn_in":0,"replications":1,"seed":9,"parameters":{}})");
}

// The program: a drawn seed is printed and recorded, --seed repeats it, a
// resume reuses it, and shards refuse to draw one each.
TEST(Seeds, TheProgramPrintsRecordsAndReusesADrawnSeed)
{
    const fs::path dir = test_support::scratchDirectory("seeds");
    const std::string config = (dir / "s.toml").string();
    std::ofstream(config) << "rounds = 5\nreplications = 3\n[[points]]\nagents = 11\n[[points]]\nagents = 21\n";
    // Runs the program in process with the extra arguments, collects its error stream in a
    // temporary file and returns the exit code.
    auto run = [&](std::vector<std::string> extra, std::string& said) {
        std::vector<std::string> args = {"dramolex-sweep", "run", config, "--quiet", "--jobs", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        std::FILE* err = std::tmpfile();
        const int code = sweepMain(static_cast<int>(argv.size()), argv.data(), fakeModel(), "v", "c", stdout, err);
        // The stream is rewound before reading, so the text sweepMain wrote is read from its
        // start.
        std::rewind(err);
        said.clear();
        for (int ch; (ch = std::fgetc(err)) != EOF;) said += static_cast<char>(ch);
        std::fclose(err);
        return code;
    };
    std::string said;
    ASSERT_EQ(run({"--out", (dir / "a").string()}, said), 0) << said;
    unsigned seed = 0;
    // The drawn seed is parsed out of the stderr notice so that later runs can pass it back with
    // --seed.
    ASSERT_EQ(std::sscanf(said.c_str(), "dramolex-sweep: base seed %u (drawn from the system; --seed", &seed), 1)
        << said;
    EXPECT_NE(said.find("--seed " + std::to_string(seed) + " repeats this sweep)\n"), std::string::npos) << said;
    std::string error;
    const auto manifest = readManifest((dir / "a" / "manifest.json").string(), error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->baseSeed, seed);
    const auto json = nlohmann::json::parse(test_support::readFile(dir / "a" / "manifest.json"));
    // The manifest records the config's points as they were written.
    EXPECT_EQ(json.at("config").at("points").dump(), R"([{"agents":11},{"agents":21}])");

    ASSERT_EQ(run({"--out", (dir / "b").string(), "--seed", std::to_string(seed)}, said), 0) << said;
    // With the seed given nothing is drawn, so nothing is printed to stderr.
    EXPECT_EQ(said, "");
    // The rows agree but for the seconds a run took.
    auto withoutSeconds = [](const fs::path& path) {
        // The pattern takes out the number in front of a 'done' status and leaves ',done' behind.
        return std::regex_replace(test_support::readFile(path), std::regex(",[0-9.e-]+,(done|seconds)"), ",$1");
    };
    EXPECT_EQ(withoutSeconds(dir / "b" / "summary.csv"), withoutSeconds(dir / "a" / "summary.csv"));

    // A resume takes the seed from the manifest, so the config still matches.
    const std::string before = test_support::readFile(dir / "a" / "summary.csv");
    EXPECT_EQ(run({"--out", (dir / "a").string(), "--resume"}, said), 0) << said;
    // Every run is already done, so the resume leaves the summary byte for byte as it was.
    EXPECT_EQ(test_support::readFile(dir / "a" / "summary.csv"), before);

    // A whole sweep leaves points.csv with one row per point.
    const std::string pointsCsv = test_support::readFile(dir / "a" / "points.csv");
    // The file holds a header and two point rows, one per [[points]] table; the header names every
    // parameter column, not only agents.
    EXPECT_EQ(std::count(pointsCsv.begin(), pointsCsv.end(), '\n'), 3) << pointsCsv;
    EXPECT_EQ(pointsCsv.rfind("point,agents,memory,groups,rule,replacement,runs,done,failed,mean_mean,", 0), 0u);

    // The run exits with code 2 and writes no shard summary, because without a seed each shard
    // would draw its own.
    EXPECT_EQ(run({"--out", (dir / "c").string(), "--shard", "0/2"}, said), 2);
    EXPECT_NE(said.find("the config has no seed, so its shards would draw different ones"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "c" / "summary-0-of-2.csv"));
    // Shards with the seed written down, merged: the same points.csv as the whole sweep.
    for (const char* shard : {"0/2", "1/2"})
        ASSERT_EQ(run({"--out", (dir / "d").string(), "--shard", shard, "--seed", std::to_string(seed)}, said), 0)
            << said;
    // A shard run alone writes no points.csv; only the merge below writes it.
    EXPECT_FALSE(fs::exists(dir / "d" / "points.csv"));
    std::vector<std::string> mergeArgs = {"dramolex-sweep", "merge", (dir / "d").string(), "--out",
                                          (dir / "d" / "merged.csv").string()};
    std::vector<const char*> argv;
    for (const auto& a : mergeArgs) argv.push_back(a.c_str());
    ASSERT_EQ(sweepMain(static_cast<int>(argv.size()), argv.data(), fakeModel(), "v", "c", stdout, stderr), 0);
    EXPECT_EQ(test_support::readFile(dir / "d" / "points.csv"), pointsCsv);
    fs::remove_all(dir);
}

std::vector<std::string> splitCells(const std::string& row)
{
    std::vector<std::string> cells;
    std::stringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    // getline stops without yielding the empty cell after a final comma, so that cell is added by
    // hand: 'a,,' splits into 'a', '' and ''.
    if (!row.empty() && row.back() == ',') cells.push_back("");
    return cells;
}

TEST(PointStats, MeansStandardErrorsAndTIntervalsPerPoint)
{
    const fs::path dir = test_support::scratchDirectory("stats");
    const std::string summary = (dir / "summary.csv").string(), points = (dir / "points.csv").string();
    const std::string header = "run,replication,seed,agents,memory,mean,seen,seconds,status\n";
    // Nine runs, three replications each at agents 11, 21 and 31. Point 1 has a word in seen and
    // one failed run, and every run of point 2 failed.
    std::ofstream(summary) << header
                           << "0,0,5,11,2,1,11,0.1,done\n1,1,6,11,2,2,11,0.1,done\n2,2,7,11,2,4,11,0.1,done\n"
                              "3,0,8,21,2,5,x,0.1,done\n4,1,9,21,2,,,0.1,failed\n5,2,10,21,2,7,21,0.1,done\n"
                              "6,0,11,31,2,,,0.1,failed\n7,1,12,31,2,,,0.1,failed\n8,2,13,31,2,,,0.1,failed\n";
    ASSERT_EQ(writePointStats(summary, points, 2), "");
    std::ifstream in(points);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              "point,agents,memory,runs,done,failed,mean_mean,mean_se,mean_ci_low,mean_ci_high,"
              "seen_mean,seen_se,seen_ci_low,seen_ci_high");
    // Point 0: 1, 2, 4: mean 7/3, se sqrt(7)/3, t(0.975, 2) = 4.302652729749464.
    // Point 1: 5, 7 (a failed run between): se 1, t(0.975, 1) = 12.706204736174698; seen has a word, so no figures.
    const std::vector<std::vector<std::string>> expected = {
        {"0", "11", "2", "3", "3", "0", "2.3333333333333335", "0.8819171036881969", "-1.4612497002634277",
         "6.127916366930094", "11", "0", "11", "11"},
        {"1", "21", "2", "3", "2", "1", "6", "1", "-6.706204736174698", "18.706204736174698", "", "", "", ""},
        {"2", "31", "2", "3", "0", "3", "", "", "", "", "", "", "", ""},
    };
    // For point 0 the deviations -4/3, -1/3 and 5/3 square to 42/9. Dividing by n - 1 = 2 gives
    // variance 7/3, so se is sqrt(7/3 / 3) = 0.8819, and 7/3 ± 4.3027 × 0.8819 spans -1.4612 to
    // 6.1279. Seen is 11 every time, so its se is 0 and its interval is 11 to 11.
    for (const auto& row : expected) {
        ASSERT_TRUE(std::getline(in, line));
        const auto cells = splitCells(line);
        ASSERT_EQ(cells.size(), row.size()) << line;
        for (size_t i = 0; i < row.size(); ++i) {
            // The first six columns are the point and its counts and must match exactly, as must
            // blank figures; the rest may differ by up to 1e-9.
            if (row[i].empty() || cells[i].empty() || i < 6)
                EXPECT_EQ(cells[i], row[i]) << line;
            else
                EXPECT_NEAR(std::stod(cells[i]), std::stod(row[i]), 1e-9) << line;
        }
    }
    // There is no row beyond the three points.
    EXPECT_FALSE(std::getline(in, line));

    // A summary with a run missing leaves no points file.
    fs::remove(points);
    std::ofstream(summary) << header << "0,0,5,11,2,1,11,0.1,done\n2,0,7,21,2,4,11,0.1,done\n";
    // Run 1 is absent between runs 0 and 2, and this is reported as missing or cut.
    EXPECT_NE(writePointStats(summary, points, 2).find("run 1 is missing or cut"), std::string::npos);
    EXPECT_FALSE(fs::exists(points));
    // A refused write leaves behind neither the points file nor its .writing working copy.
    EXPECT_FALSE(fs::exists(points + ".writing"));
    fs::remove_all(dir);
}

// rounds_every = k keeps the rounds whose number is a multiple of k (the fake
// model plays rounds 0, 1 and 2), and only changes the config text when k > 1.
TEST(RoundsEvery, KeepsEveryKthRoundOfEachRun)
{
    // rounds_every = 1 must leave the canonical text as if the key were unset, and 0 is refused.
    EXPECT_EQ(read("seed = 2\nrounds_every = 1\n").config.canonicalJson(), read("seed = 2\n").config.canonicalJson());
    EXPECT_NE(
        read("rounds_every = 0\n").errors.at(0).find("s.toml:1: rounds_every = 0: out of range (accepted: 1 or more)"),
        std::string::npos);
    const fs::path dir = test_support::scratchDirectory("every");
    const std::string config = (dir / "s.toml").string();
    // The same two-replication sweep is run twice, keeping every round and then every second
    // round, and each run writes rounds.csv.
    for (const char* every : {"1", "2"}) {
        std::ofstream(config) << "seed = 4\nreplications = 2\nrounds_every = " << every << "\n";
        const fs::path out = dir / every;
        std::vector<std::string> args = {"dramolex-sweep", "run",     config,        "--out",
                                         out.string(),     "--quiet", "--rounds-csv"};
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        ASSERT_EQ(sweepMain(static_cast<int>(argv.size()), argv.data(), fakeModel(), "v", "c", stdout, stderr), 0);
    }
    std::string kept;
    std::stringstream all(test_support::readFile(dir / "1" / "rounds.csv"));
    // Drops the round-1 rows from the full file, matched as ',1,' in run,round,value; the thinned
    // file must equal what is left.
    for (std::string line; std::getline(all, line);)
        if (line.find(",1,") == std::string::npos) kept += line + "\n"; // run,round,value: drop round 1
    EXPECT_EQ(test_support::readFile(dir / "2" / "rounds.csv"), kept);
    // A header plus 2 runs × rounds 0 and 2 gives 5 lines.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 1 + 2 * 2);
    fs::remove_all(dir);
}

} // namespace
