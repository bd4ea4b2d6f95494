// What the sweep trusts and what it touches: one writer per output set, shards
// checked against their manifests before a merge or a resume uses them, merge
// outputs that cannot replace an input, links planted in the output directory
// that redirect nothing, and stops that give up running runs for --resume.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "fake_model.h"
#include "support/files.h"
#include "sweep/manifest.h"
#include "sweep/merge.h"
#include "sweep/message_line.h"
#include "sweep/sha256.h"
#include "sweep/study_lock.h"
#include "sweep/summary_row.h"
#include "sweep/sweep_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace sweep_test;
using test_support::readFile;
using Json = nlohmann::ordered_json;

// Four agents values times two memory values give eight combinations, and three replications each
// make 24 runs in all.
const char* const configText = "rounds = 30\nreplications = 3\nseed = 5\n[parameters]\nagents = [11, 21, 31, "
                               "41]\nmemory = [2, 3]\nrule = \"best\"\n";

// Each summary line loses its timing field, so two sweeps of one study compare equal although
// their run times differ; every line ends with a newline afterwards.
std::string withoutSeconds(const std::string& csv)
{
    std::istringstream in(csv);
    std::string line, out;
    while (std::getline(in, line)) out += SummaryFormat::withoutSeconds(line) + "\n";
    return out;
}

void writeFile(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

// Every regular file under dir with its contents, to show that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    // Links are skipped, so a planted link is neither followed nor counted as a file.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().string()] = readFile(entry.path());
    return files;
}

std::string readStream(std::FILE* stream)
{
    // Reads back what the code under test wrote, from the start, and closes the stream, so the
    // caller must not use it again.
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, stream)) text.append(buffer, n);
    std::fclose(stream);
    return text;
}

class Reliability : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test_support::scratchDirectory("dramolex-reliability");
        const ConfigReading reading = readSweepConfig(configText, "test.toml", model_);
        ASSERT_TRUE(reading.errors.empty());
        config_ = reading.config;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Sweeps into dir_/out with two jobs and rounds output on, leaving the error text in err_; an
    // empty shard is the whole study.
    int sweep(const std::string& out, Shard shard = {}, bool resume = false, double grace = 10)
    {
        SweepOptions options;
        options.configPath = "test.toml";
        options.outDir = (dir_ / out).string();
        options.jobs = 2;
        options.shard = shard;
        options.resume = resume;
        options.roundsCsv = true;
        options.stopGrace = grace;
        std::FILE* errors = std::tmpfile();
        const SweepResult result = runSweep(config_, model_, options, stop_, errors);
        err_ = readStream(errors);
        return result.exitCode;
    }
    int merge(const std::vector<std::string>& dirs, const std::string& out)
    {
        std::vector<std::string> paths;
        for (const auto& d : dirs) paths.push_back((dir_ / d).string());
        std::FILE* errors = std::tmpfile();
        const int code =
            mergeShards(paths, out.empty() || out == "-" || out[0] == '/' ? out : (dir_ / out).string(), errors);
        err_ = readStream(errors);
        return code;
    }
    // A finished sweep in three shards in one directory.
    void shardedStudy(const std::string& name)
    {
        // All three shards go to one directory, each with files suffixed like -1-of-3.
        for (uint64_t i = 0; i < 3; ++i) ASSERT_EQ(sweep(name, {i, 3}), exitDone) << err_;
    }
    std::string file(const std::string& path) const { return readFile(dir_ / path); }
    // Any occurrence of the fragment anywhere in err_ counts.
    bool said(const std::string& text) const { return err_.find(text) != std::string::npos; }

    fs::path dir_;
    // Declared before model_, so hooks_ already exists when fakeModel captures it.
    std::shared_ptr<FakeHooks> hooks_ = std::make_shared<FakeHooks>();
    RunModel model_ = fakeModel(hooks_);
    SweepConfig config_;
    // Shared by every sweep; tests that request a stop reset signal and count before sweeping
    // again.
    StopRequest stop_;
    std::string err_;
};

TEST_F(Reliability, ASecondWriterIsRefusedNamingTheHolderWhileTheSweepRuns)
{
    const std::string out = (dir_ / "out").string();
    // The holder is this test process, so the refusal must name its pid and host.
    const std::string holder = "is in use by process " + std::to_string(::getpid()) + " on " + hostName();
    {
        fs::create_directories(out);
        StudyLock other;
        // acquire returns an empty string on success and the refusal text otherwise; an empty
        // suffix is the whole study's lock.
        ASSERT_EQ(other.acquire(out, ""), "");
        EXPECT_EQ(sweep("out"), exitUsage);
        EXPECT_TRUE(said(holder)) << err_;
        EXPECT_FALSE(fs::exists(dir_ / "out/summary.csv"));
        EXPECT_FALSE(fs::exists(dir_ / "out/manifest.json"));
        // Shards write files of their own, so each has its own lock.
        EXPECT_EQ(sweep("out", {0, 2}), exitDone) << err_;
    }
    // Held from the first run to the end: a second writer is refused meanwhile.
    std::vector<std::string> refusals;
    // Tried from inside run 3, while the sweep is playing runs and holds its lock.
    hooks_->afterRun = [&](uint64_t run) {
        if (run != 3) return;
        StudyLock second;
        refusals.push_back(second.acquire(out, ""));
    };
    ASSERT_EQ(sweep("out"), exitDone) << err_;
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find(holder), std::string::npos) << refusals[0];
    StudyLock after;
    // After runSweep returns, its lock is released, so a new acquire succeeds.
    EXPECT_EQ(after.acquire(out, ""), "") << "the lock outlives the sweep";

    // merge takes the shards' locks: one still being written is refused.
    ASSERT_EQ(sweep("out", {1, 2}), exitDone) << err_;
    StudyLock writing;
    // "-1-of-2" is shard 1's lock, which merge must take as well; while it is held here the merge
    // refuses and writes nothing.
    ASSERT_EQ(writing.acquire(out, "-1-of-2"), "");
    EXPECT_EQ(merge({"out"}, "m.csv"), exitUsage);
    EXPECT_TRUE(said(holder)) << err_;
    EXPECT_FALSE(fs::exists(dir_ / "m.csv"));
}

// The manifest's digest of a summary recomputed after an edit, as a tool
// that "repairs" manifests would: then only the row checks can tell.
void redigest(const fs::path& manifestPath, const std::string& summaryName, const fs::path& summaryPath)
{
    // Rewrites the summary's entry under outputs with its current SHA-256 and size, so the file
    // check passes and only the row checks can catch the edit.
    Json json = Json::parse(readFile(manifestPath));
    json["outputs"][summaryName] = {{"sha256", fileSha256(summaryPath.string())},
                                    {"bytes", fs::file_size(summaryPath)}};
    writeFile(manifestPath, json.dump(2));
}

std::string replaceLine(const std::string& text, size_t index, const std::function<std::string(std::string)>& change)
{
    std::istringstream in(text);
    std::string out, line;
    for (size_t i = 0; std::getline(in, line); ++i) out += (i == index ? change(line) : line) + "\n";
    return out;
}

TEST_F(Reliability, MergeAndResumeRefuseAShardThatDoesNotMatchItsManifest)
{
    shardedStudy("clean");
    config_.seed = 6;
    // Same layout under another seed, used below as another study's rows.
    shardedStudy("foreign");
    config_.seed = 5;
    const fs::path clean = dir_ / "clean";
    const std::string summary = "summary-1-of-3.csv", manifest = "manifest-1-of-3.json";

    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> edit;
        const char* mustSay;
    };
    const Case cases[] = {
        {"a value edited in place",
         [&](const fs::path& d) {
             writeFile(d / summary, replaceLine(readFile(d / summary), 2, [](std::string row) {
                           row[row.find(",best,") - 1] ^= 1; // groups 1 -> 0
                           return row;
                       }));
         },
         "summary-1-of-3.csv: its SHA-256 differs from the one its manifest recorded"},
        {"the last row dropped",
         [&](const fs::path& d) {
             std::string text = readFile(d / summary);
             // Searching back from size - 2 skips the final newline, so the cut falls after the
             // second-to-last one and removes the last row whole.
             text.erase(text.rfind('\n', text.size() - 2) + 1);
             writeFile(d / summary, text);
         },
         "bytes, but its manifest recorded"},
        {"a column missing, digest redone",
         [&](const fs::path& d) {
             writeFile(d / summary, replaceLine(readFile(d / summary), 3, [](std::string row) {
                           // Erases five characters from the comma before best, that is ",best",
                           // so this row has one column fewer.
                           return row.erase(row.find(",best,"), 5);
                       }));
             redigest(d / manifest, summary, d / summary);
         },
         "summary-1-of-3.csv: run 7: "},
        {"another study's rows, digest redone",
         [&](const fs::path& d) {
             fs::copy_file(dir_ / "foreign" / summary, d / summary, fs::copy_options::overwrite_existing);
             redigest(d / manifest, summary, d / summary);
         },
         "summary-1-of-3.csv: run 1: seed '"},
        {"the seed table edited",
         [&](const fs::path& d) {
             Json json = Json::parse(readFile(d / manifest));
             json["seed_table"]["sha256"] = std::string(64, '0');
             writeFile(d / manifest, json.dump(2));
         },
         "manifest-1-of-3.json: its seed table is not the one base_seed 5 gives for 24 runs"},
    };
    // Each case starts from a fresh copy of the clean study, so edits never pile up.
    for (const Case& c : cases) {
        const fs::path d = dir_ / "edited";
        fs::remove_all(d);
        fs::copy(clean, d);
        c.edit(d);
        // Taken before the refused commands, to show afterwards that no file changed.
        const auto before = snapshot(d);

        EXPECT_EQ(merge({"edited"}, "m.csv"), exitUsage) << c.what;
        EXPECT_TRUE(said(c.mustSay)) << c.what << " said: " << err_;
        EXPECT_FALSE(fs::exists(dir_ / "m.csv")) << c.what;

        // Reset so that the refused resume can be shown to play no run at all.
        hooks_->played = 0;
        EXPECT_EQ(sweep("edited", {1, 3}, true), exitUsage) << c.what;
        EXPECT_TRUE(said(c.mustSay)) << c.what << " said: " << err_;
        EXPECT_EQ(hooks_->played.load(), 0) << c.what;
        EXPECT_EQ(snapshot(d), before) << c.what << ": a refused resume changed a file";
    }
    // clean/. is the same directory as clean, so the second is refused as given twice; the
    // untouched study then merges.
    EXPECT_EQ(merge({"clean", "clean/."}, "m.csv"), exitUsage);
    EXPECT_TRUE(said("clean/.: given twice")) << err_;
    EXPECT_EQ(merge({"clean"}, "m.csv"), exitDone) << err_;
}

TEST_F(Reliability, AStoppedShardsRowsAreCheckedOneByOneOnResume)
{
    // A killed sweep leaves a manifest without digests: every row is checked.
    hooks_->afterRun = [&](uint64_t) {
        // The ninth played run asks for SIGTERM, so the sweep ends with 128 + SIGTERM.
        if (hooks_->played.load() == 9) stop_.request(SIGTERM);
    };
    ASSERT_EQ(sweep("out"), 128 + SIGTERM);
    hooks_->afterRun = nullptr;
    stop_.signal = 0;
    stop_.count = 0;
    Json json = Json::parse(file("out/manifest.json"));
    // Marked running and stripped of outputs, the manifest looks like one left by a killed sweep,
    // with no digests to check the summary against.
    json["status"] = "running";
    json.erase("outputs");
    writeFile(dir_ / "out/manifest.json", json.dump(2));
    const std::string stopped = file("out/summary.csv");
    writeFile(dir_ / "out/summary.csv", replaceLine(stopped, 2, [](std::string row) {
                  // The first character of the third comma-separated field, the one taken here as
                  // the seed, swapped between 9 and 1 so the row's seed no longer matches.
                  const size_t seed = row.find(',', row.find(',') + 1) + 1;
                  row[seed] = row[seed] == '9' ? '1' : '9';
                  return row;
              }));
    const auto before = snapshot(dir_ / "out");
    EXPECT_EQ(sweep("out", {}, true), exitUsage);
    EXPECT_TRUE(said("out/summary.csv: run ")) << err_;
    EXPECT_TRUE(said("but the sweep gives it seed ")) << err_;
    EXPECT_EQ(snapshot(dir_ / "out"), before);

    // With the original rows restored, the resume finishes and matches an uninterrupted sweep,
    // timing aside.
    writeFile(dir_ / "out/summary.csv", stopped);
    ASSERT_EQ(sweep("out", {}, true), exitDone) << err_;
    ASSERT_EQ(sweep("whole"), exitDone);
    EXPECT_EQ(withoutSeconds(file("out/summary.csv")), withoutSeconds(file("whole/summary.csv")));
}

TEST_F(Reliability, MergeOutCannotBeAnInputASweepFileOrASpecialFile)
{
    shardedStudy("s");
    // The link's target does not exist; a merge writing through it would create it.
    fs::create_symlink(dir_ / "elsewhere.csv", dir_ / "link.csv");
    const std::pair<std::string, const char*> cases[] = {
        {"s/manifest-0-of-3.json", "that is an input"},
        {"s/summary-2-of-3.csv", "that is an input"},
        {"s/./summary-2-of-3.csv", "that is an input"},
        {"s/manifest-merged.json", "a sweep file's name in the input directory"},
        {"s/summary.csv", "a sweep file's name in the input directory"},
        {"s", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {"link.csv", "a symbolic link"},
        {"", "--out '': empty path"},
    };
    const auto before = snapshot(dir_ / "s");
    // Every refusal must leave the shard directory exactly as it was.
    for (const auto& [out, mustSay] : cases) {
        EXPECT_EQ(merge({"s"}, out), exitUsage) << out;
        EXPECT_TRUE(said(mustSay)) << out << " said: " << err_;
        EXPECT_EQ(snapshot(dir_ / "s"), before) << out;
    }
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere.csv"));

    // "-" is standard output, written to the descriptor the process has.
    ASSERT_EQ(merge({"s"}, "m.csv"), exitDone) << err_;
    // Buffered output is flushed before descriptor 1 is pointed at the file, and restored after,
    // so the merge's "-" output lands in stdout.csv.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int into = ::open((dir_ / "stdout.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(into, 0);
    ::dup2(into, STDOUT_FILENO);
    const int code = merge({"s"}, "-");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(into);
    EXPECT_EQ(code, exitDone) << err_;
    EXPECT_EQ(file("stdout.csv"), file("m.csv"));
    // No file literally named - appears in the working directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
}

TEST_F(Reliability, ManifestsOfHugeSweepsStaySmallAndOldManifestsStillRead)
{
    const fs::path path = dir_ / "manifest.json";
    Manifest m;
    m.configJson = "{}";
    m.summaryFile = "summary.csv";
    // mostListedSeeds + 1 is the smallest count whose manifest must drop the seed list, and 300000
    // shows the size stays bounded well past it.
    for (const uint64_t runs : {uint64_t{24}, mostListedSeeds + 1, uint64_t{300'000}}) {
        const SeedTable seeds(5, runs);
        ASSERT_EQ(writeManifest(path.string(), m, seeds), "");
        const Json json = Json::parse(readFile(path));
        EXPECT_EQ(json.contains("seeds"), runs <= mostListedSeeds) << runs;
        if (runs > mostListedSeeds) {
            // Above the limit only the table's digest and run count remain, so even 300000 runs
            // stay under 2000 bytes.
            EXPECT_LT(fs::file_size(path), 2000u) << runs;
        }
        std::string error;
        const auto back = readManifest(path.string(), error);
        ASSERT_TRUE(back) << error;
        // Read back, the digest matches seedTableSha256 whether the seeds were listed or not.
        EXPECT_EQ(back->seedsSha256, seedTableSha256(seeds)) << runs;
        EXPECT_EQ(json["seed_table"]["runs"], runs);
    }

    // A study written before the seed table had a checksum: seeds listed only.
    shardedStudy("old");
    for (uint64_t i = 0; i < 3; ++i) {
        const fs::path manifest = dir_ / ("old/manifest-" + std::to_string(i) + "-of-3.json");
        Json json = Json::parse(readFile(manifest));
        // Without seed_table only the listed seeds remain, and merge and resume still accept them.
        json.erase("seed_table");
        writeFile(manifest, json.dump(2));
    }
    EXPECT_EQ(merge({"old"}, "m.csv"), exitDone) << err_;
    EXPECT_EQ(sweep("old", {1, 3}, true), exitDone) << err_;
    // An old list that is not the rule's table is refused like a new checksum.
    const fs::path manifest = dir_ / "old/manifest-0-of-3.json";
    Json json = Json::parse(readFile(manifest));
    json.erase("seed_table");
    // Bumping one listed seed makes the list differ from the table base_seed 5 gives, which is
    // refused like a wrong checksum.
    json["seeds"][4] = json["seeds"][4].get<uint32_t>() + 1;
    writeFile(manifest, json.dump(2));
    EXPECT_EQ(merge({"old"}, "m2.csv"), exitUsage);
    EXPECT_TRUE(said("manifest-0-of-3.json: its seed table is not the one")) << err_;
}

TEST_F(Reliability, LinksPlantedInTheOutputDirectoryRedirectNothing)
{
    const std::string precious = "precious\n";
    writeFile(dir_ / "victim.txt", precious);
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    // The names the sweep's temporaries had, and a merge's.
    for (const char* name : {"summary.csv.sorting", "rounds.csv.sorting", "summary.csv.resuming", "rounds.csv.resuming",
                             "manifest.json.writing"})
        fs::create_symlink(dir_ / "victim.txt", out / name);
    fs::create_symlink(dir_ / "victim.txt", dir_ / "m.csv.merging");

    hooks_->afterRun = [&](uint64_t) {
        // SIGINT after the fifth played run gives exit code 130; the resume and merge that follow
        // must also pass every planted link.
        if (hooks_->played.load() == 5) stop_.request(SIGINT);
    };
    EXPECT_EQ(sweep("out"), 130);
    hooks_->afterRun = nullptr;
    stop_.signal = 0;
    stop_.count = 0;
    ASSERT_EQ(sweep("out", {}, true), exitDone) << err_;
    ASSERT_EQ(merge({"out"}, "m.csv"), exitDone) << err_;
    EXPECT_EQ(file("victim.txt"), precious);

    // An output's own name as a link: refused, and the link's target untouched.
    for (const char* name : {"summary.csv", "rounds.csv", "sweep.lock"}) {
        // Each name is tried as a link to an existing file and to an absent one: the sweep must
        // fail, change neither and create nothing.
        for (const fs::path& target : {dir_ / "victim.txt", dir_ / "absent.txt"}) {
            fs::remove_all(out);
            fs::create_directories(out);
            fs::create_symlink(target, out / name);
            EXPECT_NE(sweep("out"), exitDone) << name << " -> " << target;
            EXPECT_EQ(file("victim.txt"), precious) << name;
            EXPECT_FALSE(fs::exists(dir_ / "absent.txt")) << name;
        }
    }
}

TEST_F(Reliability, AStopGivesUpRunningRunsAfterTheGraceAndResumeReplaysThem)
{
    ASSERT_EQ(sweep("whole"), exitDone);
    hooks_->played = 0;
    hooks_->holdFrom = 10; // runs 10 and on never end by themselves
    // Waits until 12 runs have started, so runs 10 and 11 are held, then asks for a stop; after
    // the grace the sweep cancels them instead of waiting.
    std::thread stopper([&] {
        while (hooks_->played.load() < 12) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop_.request(SIGTERM);
    });
    const int code = sweep("out", {}, false, 0.3);
    stopper.join();
    EXPECT_EQ(code, 128 + SIGTERM) << err_;
    EXPECT_EQ(Json::parse(file("out/manifest.json"))["status"], "interrupted");
    const std::string stopped = file("out/summary.csv");
    EXPECT_EQ(stopped.find("failed"), std::string::npos) << "a run given up is no failed run";
    // The header plus rows for runs 0 to 9; held runs leave no row, not even a failed one.
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), '\n'), 1 + 10);

    hooks_->holdFrom = UINT64_MAX;
    stop_.signal = 0;
    stop_.count = 0;
    // Resume replays the runs given up and reproduces the whole sweep's summary and rounds files.
    ASSERT_EQ(sweep("out", {}, true), exitDone) << err_;
    EXPECT_EQ(withoutSeconds(file("out/summary.csv")), withoutSeconds(file("whole/summary.csv")));
    EXPECT_EQ(file("out/rounds.csv"), file("whole/rounds.csv"));
}

TEST(MessageLine, EscapesControlCharactersAndShortensLongQuotedTexts)
{
    // Quoted text this long is cut to its first and last 60 characters, with its length noted.
    const std::string longKey(5000, 'k');
    const struct {
        std::string message, expected;
    } cases[] = {
        {"unknown key 'a\nb'", "unknown key 'a\\nb'"},
        {"unknown key '\x1b[31mred'", "unknown key '\\x1b[31mred'"},
        {"tab\there\r\x7f", "tab\\there\\r\\x7f"},
        {"key '" + longKey + "': unknown",
         "key '" + std::string(60, 'k') + "..." + std::string(60, 'k') + " (5000 characters)': unknown"},
        {"it's fine, 'é' stays", "it's fine, 'é' stays"},
    };
    // Control characters become escapes, while apostrophes outside quotes and non-ASCII text pass
    // through unchanged.
    for (const auto& c : cases) EXPECT_EQ(messageLine(c.message), c.expected) << c.message;

    std::vector<std::string> problems;
    for (int i = 0; i < 25; ++i) problems.push_back("agents '" + std::to_string(-i) + "': out of range");
    // Of 25 problems the first ten are kept and an eleventh line counts the other 15; two problems
    // come back as they are.
    const auto shown = firstProblems(problems);
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown[9], "agents '-9': out of range");
    EXPECT_EQ(shown[10], "... and 15 more problems like these");
    EXPECT_EQ(firstProblems({"one", "two"}).size(), 2u);
}

} // namespace
