// The sweep with the real runs, through the dramolex-sweep program as a user
// runs it: rows equal single dramolex-run results, bad configs are refused,
// and a sweep interrupted by SIGINT resumes to the same rows.
#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "support/files.h"
#include "sweep/examples.h"
#include "sweep/session_model.h"
#include "sweep/summary_row.h"
#include "sweep/sweep_config.h"

// Declared for posix_spawn, so that each spawned sweep inherits this test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace dramolex::sweep;
using test_support::readFile;

// The result of one program run: exitCode is -1 when the process did not exit normally, for
// example when a signal killed it.
struct Outcome {
    int exitCode;
    std::string err;
};

// std::getline drops an empty last cell, so "a,b," would give only two cells without the check
// below; with it the result is "a", "b", "". An empty line gives no cells. Quoted commas are not
// handled.
std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Ends each line with a newline, including the last one, so two summaries compare equal whatever
// their timings and whether or not the last line had a newline.
std::string withoutSeconds(const std::string& csv)
{
    std::string out;
    for (const std::string& line : lines(csv)) out += SummaryFormat::withoutSeconds(line) + "\n";
    return out;
}

// Each test gets its own scratch directory, removed afterwards. Files written with write() and the
// captured stderr live there.
class SweepProgram : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::scratchDirectory("dramolex-sweep-program"); }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned. A second write() with the same name replaces the file.
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    // Runs through the shell, so arguments are split and quoted by sh. Standard output is
    // discarded, standard input is empty so the program cannot wait for input, and standard error
    // is read back from a file that each call overwrites.
    Outcome run(const std::string& program, const std::string& arguments) const
    {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command = program + " " + arguments + " >/dev/null 2>" + err.string() + " </dev/null";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(err)};
    }
    Outcome sweep(const std::string& arguments) const { return run(DRAMOLEX_SWEEP_BINARY, arguments); }

    fs::path dir_;
};

TEST_F(SweepProgram, RowsEqualSingleRunSummaries)
{
    // agents × groups × memory is 2 × 2 × 2 = 8 points, with 2 replications each, giving 16 runs.
    // With the header that makes the 17 lines checked below.
    const fs::path config = write("c.toml",
                                  "rounds = 300\nburn_in = 100\nreplications = 2\nseed = 11\n[parameters]\n"
                                  "agents = [31, 64]\ngroupers = 40\ngroups = [1, 3]\n"
                                  "rule = \"best\"\nstrategies = 3\nreplacement = false\n"
                                  "memory = [2, 4]\nlifespan = 20\nlifespans = \"seeded\"\n");
    ASSERT_EQ(sweep("run " + config.string() + " --out " + (dir_ / "out").string() + " --jobs 2").exitCode, 0);
    const auto rows = lines(readFile(dir_ / "out/summary.csv"));
    ASSERT_EQ(rows.size(), 17u);
    const auto header = splitCsv(rows[0]);
    // Gives the index of a header name, or header.size() when the name is absent.
    auto column = [&](const std::string& name) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto cells = splitCsv(rows[r]);
        ASSERT_EQ(cells.size(), header.size());
        // Every row is replayed as a single run with that row's parameters and seed. Its JSON
        // summary goes to one path that each row overwrites.
        const std::string summaryPath = (dir_ / "single.json").string();
        // The fixed values repeat the config's scalar keys: replacement = false is passed as
        // "off".
        const std::string arguments = "--agents " + cells[column("agents")] + " --groupers 40 --groups " +
            cells[column("groups")] + " --memory " + cells[column("memory")] + " --lifespan 20 --lifespans seeded" +
            " --rule best --strategies 3 --replacement off --rounds 300 --burn-in 100 --seed " + cells[column("seed")] +
            " --quiet --summary " + summaryPath;
        ASSERT_EQ(run(DRAMOLEX_RUN_BINARY, arguments).exitCode, 0);
        const auto single = nlohmann::json::parse(readFile(summaryPath));
        size_t compared = 0;
        // Each observable in the single run's summary must match the sweep's cell. A null must be
        // an empty cell. Numbers are compared for exact equality after std::stod, so the CSV text
        // must reproduce the same double.
        for (const auto& [name, value] : single["observables"].items()) {
            const std::string cell = cells.at(column(name));
            if (value.is_null())
                EXPECT_EQ(cell, "") << name;
            else
                EXPECT_EQ(std::stod(cell), value.get<double>()) << name << " in row " << r;
            ++compared;
        }
        EXPECT_EQ(compared, 10u);
        // rounds_measured is compared as text against the integer from the single run.
        EXPECT_EQ(cells[column("rounds_measured")], std::to_string(single["rounds_measured"].get<int64_t>()));
    }
}

// Every refusal must exit 2, must say the expected text on stderr, and must leave no output
// directory behind.
TEST_F(SweepProgram, BadConfigsAndUsageExitTwoTouchingNothing)
{
    struct Case {
        const char* config;
        const char* mustSay;
    };
    // A "c.toml:N" prefix is the config line that holds the bad key. In the last case burn_in 11
    // exceeds rounds 10.
    const Case cases[] = {
        {"[parameters]\nagents = [101, 0]\n", "c.toml:2: agents '0': out of range (accepted: 1 to 2147483647)"},
        {"[parameters]\nagents = 11\ngroups = [1, 6]\n", "c.toml: groups = 6: "},
        {"[parameters]\nagents = 11\nlifespan = 20\n", "a sweep with mortality needs lifespans = \"seeded\""},
        {"[parameters]\nagents = 11\nrule = \"worst\"\n", "c.toml:3: rule 'worst'"},
        {"[parameters]\nagents = 11\ncolour = 3\n",
         "c.toml:3: parameters: unknown key 'colour' (accepted: agents, groupers, groups, lifespan, memory, "
         "strategies, rule, replacement, lifespans)"},
        {"[parameters]\nburn_in = 3\n", "parameters.burn_in: set burn_in at the top level"},
        {"rounds = 10\nburn_in = 11\n[parameters]\nagents = 11\n", "burn_in"},
    };
    for (const Case& c : cases) {
        const fs::path config = write("c.toml", c.config);
        const Outcome outcome = sweep("run " + config.string() + " --out " + (dir_ / "out").string());
        EXPECT_EQ(outcome.exitCode, 2) << c.config;
        EXPECT_NE(outcome.err.find(c.mustSay), std::string::npos) << c.config << "said: " << outcome.err;
        EXPECT_FALSE(fs::exists(dir_ / "out"));
    }
    // Later usage cases use this good config, so only the command line can be at fault.
    const fs::path good = write("c.toml", "rounds = 10\n[parameters]\nagents = 11\n");
    for (const char* usage : {"run", "frobnicate", "run c.toml", "example nothing", "merge --out x.csv"}) {
        EXPECT_EQ(sweep(usage).exitCode, 2) << usage;
    }
    // Shard indices run from 0, so 3/3 is out of range. Zero jobs is refused too. Neither case may
    // create the output directory.
    EXPECT_EQ(sweep("run " + good.string() + " --out " + (dir_ / "out").string() + " --shard 3/3").exitCode, 2);
    EXPECT_EQ(sweep("run " + good.string() + " --out " + (dir_ / "out").string() + " --jobs 0").exitCode, 2);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    // An output directory that cannot be made: exit 1.
    const Outcome unwritable = sweep("run " + good.string() + " --out " + (good / "sub").string());
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot create"), std::string::npos) << unwritable.err;
}

TEST_F(SweepProgram, BundledExamplesAreGoodConfigs)
{
    // Every bundled example must parse without errors against the real model and must expand to at
    // least 50 runs. Printing the herding example through the program must succeed.
    const RunModel model = sessionModel();
    for (const ExampleConfig& example : exampleConfigs()) {
        const ConfigReading reading = readSweepConfig(example.text, std::string(example.name), model);
        EXPECT_TRUE(reading.errors.empty())
            << example.name << ": " << (reading.errors.empty() ? "" : reading.errors[0]);
        EXPECT_GE(reading.config.runs(), 50u) << example.name;
    }
    EXPECT_EQ(sweep("example herding").exitCode, 0);
}

TEST_F(SweepProgram, SigintStopsCleanlyAndResumeGivesTheSameRows)
{
    // 2 agent values × 30 replications = 60 runs. "whole" is the uninterrupted reference made with
    // one job.
    const fs::path config =
        write("c.toml", "rounds = 500\nreplications = 30\nseed = 4\n[parameters]\nagents = [51, 101]\n");
    ASSERT_EQ(
        sweep("run " + config.string() + " --out " + (dir_ / "whole").string() + " --jobs 1 --rounds-csv").exitCode, 0);

    const std::string out = (dir_ / "cut").string();
    // Spawned directly rather than through a shell, so pid is the sweep itself and SIGINT reaches
    // it. Standard output stays inherited.
    std::vector<std::string> arguments = {DRAMOLEX_SWEEP_BINARY, "run",    config.string(), "--out", out, "--jobs", "2",
                                          "--rounds-csv",        "--quiet"};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // In the child, descriptor 2 is opened on this file, which is truncated first.
    posix_spawn_file_actions_addopen(&files, 2, (dir_ / "cut-stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    // Interrupt once a few runs are in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string summary = readFile(fs::path(out) / "summary.csv");
        if (std::count(summary.begin(), summary.end(), '\n') >= 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string cut = readFile(fs::path(out) / "summary.csv");
    // Rows exclude the header. When all 60 runs finished before the signal landed, the sweep
    // completed normally, so the interruption checks are skipped.
    const auto rowsAtStop = std::count(cut.begin(), cut.end(), '\n') - 1;
    if (rowsAtStop < 60) {
        // 130 is 128 + SIGINT.
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(nlohmann::json::parse(readFile(fs::path(out) / "manifest.json"))["status"], "interrupted");
        EXPECT_NE(readFile(dir_ / "cut-stderr.txt").find("interrupted after"), std::string::npos);
    }
    // The resume uses 2 jobs while the reference used 1. summary.csv must still match apart from
    // seconds, and rounds.csv must match byte for byte.
    EXPECT_EQ(sweep("run " + config.string() + " --out " + out + " --jobs 2 --rounds-csv --resume").exitCode, 0);
    EXPECT_EQ(withoutSeconds(readFile(fs::path(out) / "summary.csv")),
              withoutSeconds(readFile(dir_ / "whole/summary.csv")));
    EXPECT_EQ(readFile(fs::path(out) / "rounds.csv"), readFile(dir_ / "whole/rounds.csv"));
}

TEST_F(SweepProgram, ShardsThroughTheProgramMergeToTheWholeSweep)
{
    // 2 × 2 points × 5 replications = 20 runs. All three shards write into one directory and are
    // merged back into a single CSV.
    const fs::path config =
        write("c.toml", "rounds = 200\nreplications = 5\nseed = 2\n[parameters]\nagents = [21, 41]\nmemory = [3, 4]\n");
    ASSERT_EQ(sweep("run " + config.string() + " --out " + (dir_ / "whole").string()).exitCode, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sweep("run " + config.string() + " --out " + (dir_ / "shards").string() + " --shard " +
                        std::to_string(i) + "/3")
                      .exitCode,
                  0);
    ASSERT_EQ(sweep("merge " + (dir_ / "shards").string() + " --out " + (dir_ / "merged.csv").string()).exitCode, 0);
    EXPECT_EQ(withoutSeconds(readFile(dir_ / "merged.csv")), withoutSeconds(readFile(dir_ / "whole/summary.csv")));
}

// A program started in the background with its standard error in a file.
pid_t start(std::vector<std::string> arguments, const fs::path& stderrPath)
{
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Blocks until the child ends. Returns -1 when waitpid fails or a signal ended the child.
int exitCodeOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the sweep holds its lock (the lock file names it).
void waitForLock(const fs::path& lockFile)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // On timeout this returns without any report, even if the lock file is still empty.
    while (readFile(lockFile).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(SweepProgram, TwoSweepsIntoOneDirectoryTheSecondIsRefusedAndTheRowsAreTheFirsts)
{
    // Long runs keep the first sweep busy while the second one tries the same directory. The two
    // seeds differ, so the rows show which sweep wrote them.
    const std::string body = "rounds = 10000\nreplications = 4\n[parameters]\nagents = [201]\n";
    const fs::path a = write("a.toml", "seed = 1\n" + body), b = write("b.toml", "seed = 2\n" + body);
    const fs::path out = dir_ / "out";
    const pid_t first =
        start({DRAMOLEX_SWEEP_BINARY, "run", a.string(), "--out", out.string(), "--jobs", "1", "--quiet"},
              dir_ / "first.txt");
    ASSERT_GT(first, 0);
    waitForLock(out / "sweep.lock");
    // Started only after the first sweep holds the lock. It must be refused with exit 2, naming
    // the first sweep's pid.
    const Outcome second = sweep("run " + b.string() + " --out " + out.string() + " --quiet");
    const int firstCode = exitCodeOf(first);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_NE(second.err.find("is in use by process " + std::to_string(first) + " on "), std::string::npos)
        << second.err;
    EXPECT_EQ(firstCode, 0) << readFile(dir_ / "first.txt");
    // A reference made from a.toml alone. Equal rows, together with seed 1 in the manifest, show
    // the second sweep changed nothing.
    ASSERT_EQ(sweep("run " + a.string() + " --out " + (dir_ / "alone").string() + " --quiet").exitCode, 0);
    EXPECT_EQ(withoutSeconds(readFile(out / "summary.csv")), withoutSeconds(readFile(dir_ / "alone/summary.csv")));
    EXPECT_EQ(nlohmann::json::parse(readFile(out / "manifest.json"))["config"]["seed"], 1);
}

TEST_F(SweepProgram, SigtermGivesUpLongRunsPromptlyAndResumePlaysThemAgain)
{
    // Each run takes seconds; with --stop-grace 0 the sweep must not wait for them.
    const fs::path config =
        write("c.toml", "rounds = 20000\nreplications = 2\nseed = 8\n[parameters]\nagents = [1001]\n");
    ASSERT_EQ(sweep("run " + config.string() + " --out " + (dir_ / "whole").string() + " --jobs 2 --quiet").exitCode,
              0);
    const fs::path out = dir_ / "cut";
    // Each signal gets a fresh output directory. The one left by the last signal (SIGHUP) is the
    // one resumed after the loop.
    for (const int signal : {SIGTERM, SIGHUP}) {
        fs::remove_all(out);
        const pid_t pid = start({DRAMOLEX_SWEEP_BINARY, "run", config.string(), "--out", out.string(), "--jobs", "2",
                                 "--quiet", "--stop-grace", "0"},
                                dir_ / "cut.txt");
        ASSERT_GT(pid, 0);
        waitForLock(out / "sweep.lock");
        // Gives the two runs time to start after the lock is taken, so the signal lands while they
        // are working.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(pid, signal);
        const int code = exitCodeOf(pid);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        const std::string rows = readFile(out / "summary.csv");
        // Fewer than three lines means at most one of the two runs was written. Only then must the
        // exit be 128 + signal, within 5 seconds, with status "interrupted".
        if (std::count(rows.begin(), rows.end(), '\n') < 3) { // the runs were still going
            EXPECT_EQ(code, 128 + signal) << readFile(dir_ / "cut.txt");
            EXPECT_LT(seconds, 5.0) << "the stop waited for the running runs";
            EXPECT_EQ(nlohmann::json::parse(readFile(out / "manifest.json"))["status"], "interrupted");
        }
    }
    ASSERT_EQ(sweep("run " + config.string() + " --out " + out.string() + " --jobs 2 --quiet --resume").exitCode, 0);
    EXPECT_EQ(withoutSeconds(readFile(out / "summary.csv")), withoutSeconds(readFile(dir_ / "whole/summary.csv")));
}

// A sweep of 10^8 runs spends a while on its seed table before it writes
// anything; a stop then ends it at once.
TEST_F(SweepProgram, AStopBeforeAnyOutputEndsTheSweepAtOnce)
{
    // 10^8 replications of a one-round, one-agent run, so the sweep spends its time before the
    // first output.
    const fs::path config =
        write("c.toml", "rounds = 1\nreplications = 100000000\nseed = 1\n[parameters]\nagents = 1\n");
    const fs::path out = dir_ / "out";
    const pid_t pid =
        start({DRAMOLEX_SWEEP_BINARY, "run", config.string(), "--out", out.string(), "--quiet"}, dir_ / "err.txt");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    const int code = exitCodeOf(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    const std::string err = readFile(dir_ / "err.txt");
    // If the output directory already exists, the stop came after output began, so this test has
    // nothing to check.
    if (fs::exists(out)) GTEST_SKIP() << "the seed table was ready within half a second: " << err;
    EXPECT_EQ(code, 128 + SIGTERM) << err;
    EXPECT_LT(seconds, 3.0);
    // The whole of stderr must be this one line.
    EXPECT_EQ(err, "dramolex-sweep: interrupted before any output was written\n");
}

TEST_F(SweepProgram, ADiskThatFillsLeavesWholeRowsAndResumeFinishes)
{
    const fs::path config =
        write("c.toml", "rounds = 200\nreplications = 6\nseed = 3\n[parameters]\nagents = [21, 41]\n");
    ASSERT_EQ(sweep("run " + config.string() + " --out " + (dir_ / "whole").string() + " --rounds-csv").exitCode, 0);
    // Files may not grow past 32 KiB (64 blocks of 512 bytes); the rounds file would.
    const fs::path out = dir_ / "full";
    // ulimit -f 64 caps file size. Ignoring SIGXFSZ makes an oversized write fail with EFBIG
    // ("File too large") instead of killing the process. exec lets the sweep's own exit code reach
    // the test.
    const std::string command = "ulimit -f 64; trap '' XFSZ; exec " + std::string(DRAMOLEX_SWEEP_BINARY) + " run " +
        config.string() + " --out " + out.string() + " --rounds-csv --jobs 2 --quiet";
    // The whole command is wrapped in double quotes for sh -c. It relies on no path in it holding
    // a double quote.
    const Outcome full = run("sh -c", "\"" + command + "\"");
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_NE(full.err.find("File too large"), std::string::npos) << full.err;
    // Each file must be non-empty, must end in a newline, and every line must have as many cells
    // as its header. Only whole rows may be left.
    for (const char* name : {"summary.csv", "rounds.csv"}) {
        const std::string text = readFile(out / name);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.back(), '\n') << name;
        const auto all = lines(text);
        for (const std::string& line : all)
            EXPECT_EQ(splitCsv(line).size(), splitCsv(all[0]).size()) << name << ": " << line;
    }
    // Without the limit, a resume completes the sweep to the reference rows.
    ASSERT_EQ(sweep("run " + config.string() + " --out " + out.string() + " --rounds-csv --resume").exitCode, 0);
    EXPECT_EQ(withoutSeconds(readFile(out / "summary.csv")), withoutSeconds(readFile(dir_ / "whole/summary.csv")));
    EXPECT_EQ(readFile(out / "rounds.csv"), readFile(dir_ / "whole/rounds.csv"));
}

TEST_F(SweepProgram, ConfigsAndArgumentsAreRefusedInOneShortLineEach)
{
    // A directory given as the config file.
    fs::create_directory(dir_ / "folder");
    std::string manyBad = "[parameters]\nagents = [";
    // 3000 invalid agents (-1 to -3000) must be summed up in at most 11 lines ending in "more
    // problems like these".
    for (int i = 1; i <= 3000; ++i) manyBad += (i > 1 ? ", -" : "-") + std::to_string(i);
    manyBad += "]\n";
    write("many.toml", manyBad);
    // The TOML escapes put an ESC byte and a newline in a key. The message must show them escaped,
    // and no raw ESC may reach stderr.
    write("escape.toml", "[parameters]\n\"a\\u001b[2Jb\\nc\" = 1\n");
    // A key of 2^20 = 1048576 characters must be reported by its length, not printed whole.
    write("long.toml", "[parameters]\n" + std::string(1 << 20, 'k') + " = 1\n");
    write("good.toml", "rounds = 10\n[parameters]\nagents = 11\n");
    // mostLines also bounds stderr's size, at under 2000 bytes per allowed line.
    const struct {
        std::string arguments;
        const char* mustSay;
        size_t mostLines;
    } cases[] = {
        {"run folder --out o", "'folder': a directory, not a config file", 1},
        {"run missing.toml --out o", "'missing.toml': cannot read the config file: No such file or directory", 1},
        {"run good.toml --out --quiet", "--out needs a value, not the option '--quiet'", 1},
        {"run good.toml --out=--quiet --jobs --resume", "--jobs needs a value, not the option '--resume'", 1},
        {"run good.toml --out ''", "--out '': empty path", 1},
        {"run good.toml --out o --stop-grace -1", "--stop-grace", 1},
        {"merge o --out --quiet", "--out needs a value", 1},
        {"run escape.toml --out o", "unknown key 'a\\x1b[2Jb\\nc'", 1},
        {"run long.toml --out o", "(1048576 characters)", 1},
        {"run many.toml --out o", " more problems like these", 11},
    };
    for (const auto& c : cases) {
        // Runs from inside the scratch directory, so relative names such as folder and o resolve
        // there. Neither "o" nor "--quiet" may appear, since that would mean an option was taken
        // as the output path.
        const Outcome o = run("cd " + dir_.string() + " && " + DRAMOLEX_SWEEP_BINARY, c.arguments);
        EXPECT_EQ(o.exitCode, 2) << c.arguments << " said: " << o.err.substr(0, 500);
        EXPECT_NE(o.err.find(c.mustSay), std::string::npos) << c.arguments << " said: " << o.err.substr(0, 500);
        EXPECT_LE(lines(o.err).size(), c.mostLines) << c.arguments;
        EXPECT_LT(o.err.size(), 2000u * c.mostLines) << c.arguments;
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << c.arguments;
        EXPECT_FALSE(fs::exists(dir_ / "o")) << c.arguments;
        EXPECT_FALSE(fs::exists(dir_ / "--quiet")) << c.arguments;
    }
}

} // namespace
