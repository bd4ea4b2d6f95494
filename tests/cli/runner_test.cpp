// Runs the dramolex-run program as a user would and checks what it leaves.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "cli/runner_options.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using dramolex::cli::parseCommandLine;

// Result of one run: the shell's exit code, or -1 when it did not exit normally, and the full text
// the program wrote to standard output and standard error.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

using test_support::readFile;

// Each test gets a fresh scratch directory, removed with everything in it afterwards, so file
// counts and existence checks see only what that test's runs left behind.
class Runner : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::scratchDirectory("dramolex-runner"); }
    void TearDown() override { fs::remove_all(dir_); }

    // Builds one shell command that sends the program's standard output and error to two files in
    // the scratch directory and reads standard input from /dev/null, runs it with std::system,
    // then reads both files back. Neither the binary path nor the arguments are quoted, so the
    // shell splits them at spaces. Both capture files are deleted before returning, so afterwards
    // the directory holds only what the program itself wrote.
    Outcome run(const std::string& arguments) const
    {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        const std::string command = std::string(DRAMOLEX_RUN_BINARY) + " " + arguments + " >" + out.string() + " 2>" +
            err.string() + " </dev/null";
        // std::system returns a wait status, not an exit code; WIFEXITED and WEXITSTATUS decode
        // it, and any other ending, such as death by a signal, becomes -1.
        const int status = std::system(command.c_str());
        Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
        fs::remove(out);
        fs::remove(err);
        return o;
    }
    fs::path file(const std::string& name) const { return dir_ / name; }
    // Counts only the entries directly inside the scratch directory, not those in subdirectories;
    // the default-constructed iterator passed as {} is the end iterator.
    size_t filesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
};

// Every bad command line must exit with 2, print exactly one line on standard error holding the
// expected text, and leave the scratch directory empty, although --log and --csv point into it.
TEST_F(Runner, BadInputNamesOptionValueAndRangeAndTouchesNoFile)
{
    // mustSay is matched as a substring, so a case can pin just the option and value or the whole
    // range text.
    struct Case {
        const char* arguments;
        const char* mustSay;
    };
    // The cases cover values past the 32-bit limits, zero, fractions, thousands separators, ranges
    // that depend on other options (groups against agents, burn-in against rounds), malformed
    // --until values, unknown options, a missing --agents, and strategy tables too large to
    // allocate.
    const Case cases[] = {
        {"--agents 2147483648", "--agents '2147483648': out of range (accepted: 1 to 2147483647)"},
        {"--agents 200000000", "--memory 3 with --strategies 10 and --agents 200000000: strategy tables of 1.87 GiB"},
        {"--agents 0", "--agents '0'"},
        {"--agents 12.5", "--agents '12.5': not a whole number"},
        {"--agents 1,000", "not a whole number"},
        {"--agents 10 --groupers 101", "--groupers '101': out of range (accepted: 0 to 100)"},
        {"--agents 7 --groups 4", "--groups '4': out of range (accepted: 1, or 2 to 3)"},
        {"--agents 1 --groups 2", "--groups '2'"},
        {"--agents 10 --lifespan 0", "--lifespan '0'"},
        {"--agents 10 --rounds -1", "--rounds '-1'"},
        {"--agents 10 --seed 4294967296", "--seed '4294967296': out of range (accepted: 0 to 4294967295)"},
        {"--agents 10 --bogus 3", "--bogus"},
        {"--groupers 10", "--agents"},
        {"--agents 10 --rounds 10 --burn-in 11", "--burn-in '11': out of range (accepted: 0 to rounds = 10)"},
        {"--agents 10 --burn-in automatic",
         "--burn-in 'automatic': not a whole number (accepted: 0 to rounds, or auto)"},
        {"--agents 10 --until sigma2:0.1", "--until 'sigma2:0.1': unknown observable 'sigma2'"},
        {"--agents 10 --until sigma2_over_n:-0.01",
         "--until 'sigma2_over_n:-0.01': relative error not a number above 0"},
        {"--agents 10 --until sigma2_over_n:nan", "relative error not a number above 0"},
        {"--agents 10 --until sigma2_over_n", "--until 'sigma2_over_n': not OBSERVABLE:REL_ERROR"},
        {"--agents 10 --burn-in auto --until sigma2_over_n:0.1", "--until: not with --burn-in auto"},
        {"--agents 10 --memory 17", "--memory '17': out of range (accepted: 1 to 16)"},
        {"--agents 10 --strategies 0", "--strategies '0'"},
        {"--agents 10 --rule worst", "--rule 'worst': not accepted (accepted: record or best)"},
        {"--agents 10 --replacement maybe", "--replacement 'maybe'"},
        {"--agents 10 --lifespans random", "--lifespans 'random'"},
        {"--agents 16348 --memory 16 --strategies 16",
         "--memory 16 with --strategies 16 and --agents 16348: strategy tables of 2.00 GiB"},
    };
    // --log and --csv are added to every case, so any output opened before the input was rejected
    // would show up in filesInDir.
    for (const Case& c : cases) {
        const std::string args =
            std::string(c.arguments) + " --log " + file("run.log").string() + " --csv " + file("run.csv").string();
        const Outcome o = run(args);
        EXPECT_EQ(o.exitCode, 2) << c.arguments;
        EXPECT_NE(o.err.find(c.mustSay), std::string::npos) << c.arguments << " said: " << o.err;
        // A single line end means a single message, with no usage text or extra lines after it.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line: " << o.err;
        EXPECT_EQ(filesInDir(), 0u) << c.arguments;
    }
}

// A log in a directory that does not exist must fail the run before any round is played, while an
// existing file named by --csv keeps its contents.
TEST_F(Runner, UnopenableOutputPlaysNoRoundAndLeavesOtherFilesAlone)
{
    {
        std::ofstream(file("keep.csv")) << "precious\n";
    }
    const Outcome o =
        run("--agents 10 --csv " + file("keep.csv").string() + " --log " + file("missing/dir/run.log").string());
    // Exit code 1 marks a failure to open or write an output, as opposed to 2 for bad input.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("missing/dir/run.log: No such file or directory"), std::string::npos) << o.err;
    // No "played" summary line is printed, so no rounds were run.
    EXPECT_EQ(o.err.find("played"), std::string::npos);
    EXPECT_EQ(readFile(file("keep.csv")), "precious\n");

    // Here the log opens but the CSV cannot; the log this run created must be removed again.
    const Outcome second =
        run("--agents 10 --log " + file("new.log").string() + " --csv " + file("nodir/x.csv").string());
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_FALSE(fs::exists(file("new.log"))) << "the file it created is removed again";
}

// Writing to /dev/full fails with "No space left on device", so this checks that write errors are
// detected and reported with exit 1, naming the file and the system message.
TEST_F(Runner, AFullDiskIsReported)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const Outcome o = run("--agents 10 --rounds 5 --seed 1 --log /dev/full");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("error writing log /dev/full: No space left on device"), std::string::npos) << o.err;
}

// Two runs with the same seed and parameters must produce identical log and CSV files; with
// --quiet the seed line is all that goes to standard error.
TEST_F(Runner, SameSeedSameLogAndCsv)
{
    const std::string common = "--agents 31 --groupers 50 --groups 3 --lifespan 10 --rounds 60 --quiet";
    const Outcome a = run(common + " --seed 7 --log " + file("a.log").string() + " --csv " + file("a.csv").string());
    const Outcome b = run(common + " --seed 7 --log " + file("b.log").string() + " --csv " + file("b.csv").string());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(a.err, "seed: 7\n");
    EXPECT_EQ(readFile(file("a.log")), readFile(file("b.log")));
    EXPECT_EQ(readFile(file("a.csv")), readFile(file("b.csv")));

    const std::string csv = readFile(file("a.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "round,capital_gap,winners,avg_strategy_score,best_strategy_score,deaths,attendance,result");
    // One header line plus one line per round: 60 rounds give 61 line ends.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 61);
}

// Without --seed, a seed comes from the clock and is printed first as "seed: N"; passing that N
// back must reproduce the log exactly.
TEST_F(Runner, WithoutSeedTheClockSeedIsPrintedAndReproducesTheRun)
{
    const Outcome a = run("--agents 21 --rounds 30 --log " + file("a.log").string());
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_EQ(a.err.rfind("seed: ", 0), 0u) << a.err;
    // Takes the text between the six characters of "seed: " and the first line end.
    const std::string seed = a.err.substr(6, a.err.find('\n') - 6);
    EXPECT_NE(a.err.find("played 30 rounds"), std::string::npos) << a.err;
    const Outcome b = run("--agents 21 --rounds 30 --seed " + seed + " --log " + file("b.log").string());
    ASSERT_EQ(b.exitCode, 0);
    EXPECT_EQ(readFile(file("a.log")), readFile(file("b.log")));
}

// With zero rounds the outputs are still created: the log stays empty and the CSV holds only its
// header line.
TEST_F(Runner, ZeroRoundsWritesEmptyLogAndHeaderOnlyCsv)
{
    const Outcome o =
        run("--agents 3 --rounds 0 --quiet --log " + file("r.log").string() + " --csv " + file("r.csv").string());
    ASSERT_EQ(o.exitCode, 0);
    EXPECT_EQ(readFile(file("r.log")), "");
    const std::string csv = readFile(file("r.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
}

// Help goes to standard output with exit 0 and must mention every option, the example, the
// model-options document and the note on seeds 0 and 1; the version line starts with the program
// name.
TEST_F(Runner, HelpAndVersion)
{
    const Outcome help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word :
         {"--agents", "--groupers", "--groups", "--lifespan", "--rounds", "--seed", "--log", "--csv", "--quiet",
          "Example", "--burn-in", "--summary", "--memory", "--strategies", "--rule", "--replacement", "--lifespans",
          "docs/model-options.md", "seeds 0 and 1 give the same run"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const Outcome version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("dramolex-run ", 0), 0u);
}

TEST_F(Runner, SummaryHoldsTheRunAndItsObservables)
{
    const Outcome o = run("--agents 51 --groupers 20 --groups 2 --lifespan 30 --rounds 300 --burn-in 100 --seed 8 "
                          "--quiet --summary " +
                          file("s.json").string() + " --log " + file("s.log").string());
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::string text = readFile(file("s.json"));
    // The summary is a single JSON object written on one line.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one object on one line";
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["parameters"]["agents"], 51);
    EXPECT_EQ(json["parameters"]["lifespan"], 30);
    // --memory is not given, so this is the default the summary records.
    EXPECT_EQ(json["parameters"]["memory"], 3);
    EXPECT_EQ(json["seed"], 8);
    EXPECT_EQ(json["rounds_played"], 300);
    // Burn-in rounds are played but not measured: 300 rounds with --burn-in 100 measure 200.
    EXPECT_EQ(json["rounds_measured"], 200);
    // alpha is compared with 8.0 / 51 computed in double, so the program's value must round the
    // same way.
    EXPECT_DOUBLE_EQ(json["observables"]["alpha"].get<double>(), 8.0 / 51);
    EXPECT_TRUE(json["observables"]["mean_age"].is_number());
    const std::string log = readFile(file("s.log"));
    EXPECT_EQ(log.rfind("Round: 0\n", 0), 0u) << "the burn-in rounds are still played and logged";
    EXPECT_NE(log.find("Round: 299\n"), std::string::npos);

    // The same run to standard output gives the same object.
    const Outcome toStdout = run("--agents 51 --groupers 20 --groups 2 --lifespan 30 --rounds 300 --burn-in 100 "
                                 "--seed 8 --quiet --summary -");
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, text);

    // Giving --log and --summary the same path is rejected as bad input with exit 2.
    const Outcome clash = run("--agents 5 --log " + file("x").string() + " --summary " + file("x").string());
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.err.find("--log and --summary name the same file"), std::string::npos) << clash.err;
}

// Seeds 0 and 1 must give identical CSVs, while seed 2 must differ, which shows the seed is not
// simply ignored.
TEST_F(Runner, SeedsZeroAndOneGiveTheSameRun)
{
    const std::string common = "--agents 25 --groupers 40 --groups 2 --rounds 30 --quiet --csv ";
    ASSERT_EQ(run("--seed 0 " + common + file("zero.csv").string()).exitCode, 0);
    ASSERT_EQ(run("--seed 1 " + common + file("one.csv").string()).exitCode, 0);
    ASSERT_EQ(run("--seed 2 " + common + file("two.csv").string()).exitCode, 0);
    EXPECT_EQ(readFile(file("zero.csv")), readFile(file("one.csv")));
    EXPECT_NE(readFile(file("one.csv")), readFile(file("two.csv")));
}

// Spelling out memory 3, strategies 10, rule record, replacement on and fixed lifespans must give
// the same log as leaving them out.
TEST_F(Runner, ModelOptionsAtTheirDefaultsChangeNothing)
{
    const std::string common = "--agents 31 --groupers 50 --groups 3 --lifespan 10 --rounds 40 --seed 3 --quiet";
    ASSERT_EQ(run(common + " --log " + file("a.log").string()).exitCode, 0);
    ASSERT_EQ(run(common + " --memory 3 --strategies 10 --rule record --replacement on --lifespans fixed --log " +
                  file("b.log").string())
                  .exitCode,
              0);
    EXPECT_EQ(readFile(file("a.log")), readFile(file("b.log")));
}

// None of the three directory levels exist beforehand; the test is skipped when the build reports
// that it has no chart views.
TEST_F(Runner, ChartDirectoryIsCreatedWithItsParents)
{
    const fs::path charts = file("a/b/charts");
    const Outcome o = run("--agents 11 --rounds 20 --seed 1 --quiet --charts " + charts.string());
    if (o.err.find("no chart views") != std::string::npos) GTEST_SKIP() << "built without chart views";
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(fs::exists(charts / "winners.png"));
}

// Calls the parser directly; its third argument is the clock seed used when --seed is absent.
TEST(RunnerOptions, DefaultsAndClockSeed)
{
    const char* argv[] = {"dramolex-run", "--agents", "500"};
    const auto parsed = parseCommandLine(3, argv, 1234u);
    ASSERT_TRUE(parsed.options);
    const auto& p = parsed.options->parameters;
    EXPECT_EQ(p.numAgents, 500);
    EXPECT_EQ(p.grouperPercent, 0);
    EXPECT_EQ(p.numGroups, 1);
    EXPECT_EQ(p.avgAge, -1);
    EXPECT_EQ(p.seed, 1234u);
    EXPECT_EQ(parsed.options->rounds, 1000);
    EXPECT_FALSE(parsed.options->quiet);
}

// 5000000000 rounds exceeds 32 bits and must parse without truncation, and the largest 32-bit seed
// must be accepted.
TEST(RunnerOptions, LongRunsUseSixtyFourBitRounds)
{
    const char* argv[] = {"dramolex-run", "--agents", "5", "--rounds", "5000000000", "--seed", "4294967295"};
    const auto parsed = parseCommandLine(7, argv, 0u);
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->rounds, 5'000'000'000LL);
    EXPECT_EQ(parsed.options->parameters.seed, 4294967295u);
}

TEST_F(Runner, AutoBurnInIsChosenAndReported)
{
    // Herding groups give a transient; the chosen burn-in, given as a fixed
    // one, reproduces the observables exactly.
    const std::string common = "--agents 101 --groupers 50 --groups 5 --rounds 3000 --seed 3 --quiet --summary - ";
    const Outcome automatic = run(common + "--burn-in auto");
    ASSERT_EQ(automatic.exitCode, 0) << automatic.err;
    const auto json = nlohmann::json::parse(automatic.out);
    EXPECT_EQ(json["burn_in"], "auto");
    // burn_in_chosen appears only with --burn-in auto, and rounds_measured is the 3000 rounds
    // minus that number.
    const int64_t chosen = json["burn_in_chosen"].get<int64_t>();
    EXPECT_GT(chosen, 0);
    EXPECT_EQ(json["rounds_measured"], 3000 - chosen);

    // Running again with the chosen value as a fixed burn-in must give identical observables, and
    // that summary leaves out burn_in_chosen.
    const Outcome fixed = run(common + "--burn-in " + std::to_string(chosen));
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    const auto fixedJson = nlohmann::json::parse(fixed.out);
    EXPECT_FALSE(fixedJson.contains("burn_in_chosen"));
    EXPECT_EQ(json["observables"], fixedJson["observables"]);
}

TEST_F(Runner, UntilStopsAtTheFirstBatchThatMeetsTheTarget)
{
    // Memory 7 (alpha 1.27, well above the transition, where the attendance
    // decorrelates fast): batches of 256 rounds to start with, so a stopped
    // run has measured a multiple of 256 rounds, and equals the fixed-length
    // run of as many rounds (stopping only cuts the run short). 0.03 needs
    // some 54000 rounds here, past the first merge of batches.
    const std::string common = "--agents 101 --burn-in 100 --seed 5 --summary - ";
    const Outcome until = run(common + "--memory 7 --rounds 100000 --until sigma2_over_n:0.03");
    ASSERT_EQ(until.exitCode, 0) << until.err;
    const auto json = nlohmann::json::parse(until.out);
    EXPECT_EQ(json["rounds"], 100000);
    const int64_t played = json["rounds_played"].get<int64_t>();
    EXPECT_LT(played, 100000);
    // 100 burn-in rounds plus 64 batches of 256 is 16484 rounds; playing more than that shows the
    // target was only met after batches were merged.
    EXPECT_GT(played, 100 + 64 * 256) << "met only after batches were merged";
    EXPECT_EQ(json["rounds_measured"].get<int64_t>() % 256, 0);
    EXPECT_EQ(json["until"]["observable"], "sigma2_over_n");
    EXPECT_EQ(json["until"]["relative_error"], 0.03);
    EXPECT_LE(json["until"]["achieved"].get<double>(), 0.03);
    EXPECT_TRUE(json["until"]["met"].get<bool>());
    EXPECT_NE(until.err.find("met sigma2_over_n:0.03 after " + std::to_string(played) + " rounds"), std::string::npos)
        << until.err;

    // A fixed run of exactly the stopped length must give the same observables, and its summary
    // has no until block.
    const Outcome fixed = run(common + "--memory 7 --rounds " + std::to_string(played));
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    const auto fixedJson = nlohmann::json::parse(fixed.out);
    EXPECT_EQ(json["observables"], fixedJson["observables"]);
    EXPECT_FALSE(fixedJson.contains("until"));

    // Out of reach within --rounds: the run ends at --rounds, says so, exits 0.
    const Outcome missed = run(common + "--memory 3 --rounds 2000 --until sigma2_over_n:1e-6");
    ASSERT_EQ(missed.exitCode, 0) << missed.err;
    const auto missedJson = nlohmann::json::parse(missed.out);
    EXPECT_EQ(missedJson["rounds_played"], 2000);
    EXPECT_FALSE(missedJson["until"]["met"].get<bool>());
    EXPECT_TRUE(missedJson["until"]["achieved"].is_number());
    // The target is printed as 1e-06, not as it was written on the command line.
    EXPECT_NE(missed.err.find("did not meet sigma2_over_n:1e-06 after 2000 rounds"), std::string::npos) << missed.err;
}

} // namespace
