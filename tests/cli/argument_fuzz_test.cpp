// Random argument vectors against the dramolex-run program: it always ends
// with one of its exit codes, never with a sanitizer report or an uncaught
// exception, and every refusal is one line without control characters.
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runner_process.h"
#include "support/fuzz.h"

namespace {

namespace fs = std::filesystem;

const char* const options[] = {
    "--agents",     "--groupers", "--groups",      "--lifespan",  "--rounds", "--seed",  "--burn-in", "--memory",
    "--strategies", "--rule",     "--replacement", "--lifespans", "--log",    "--csv",   "--summary", "--quiet",
    "--charts",     "--help",     "--version",     "--",          "-",        "--bogus", "-x"};
// Small values only, so that every accepted run is short.
const char* const values[] = {"0",         "1",
                              "2",         "3",
                              "5",         "7",
                              "-1",        "x",
                              "",          "off",
                              "on",        "best",
                              "record",    "seeded",
                              "fixed",     "99999999999999999999",
                              "1e3",       "0x10",
                              " 3",        "3 ",
                              "--quiet",   "-",
                              "out.log",   "d/out.csv",
                              "/dev/null", "c",
                              "\x1b[2J",   "a\nb",
                              "\xff\xfe",  "9223372036854775807"};

// Wraps a word in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and every word reaches the runner as one
// argument, unchanged.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(ArgumentFuzz, RandomArgumentVectorsEndInAnExitCodeAndOneLineMessages)
{
    // Each run has its own seed, and the trace below prints it, so a failing vector can be
    // replayed by setting DRAMOLEX_FUZZ_SEED to it.
    const fs::path dir = test_support::scratchDirectory("dramolex-argument-fuzz");
    const uint64_t seed = test_support::fuzzSeed();
    std::mt19937_64 random(seed);
    const uint64_t iterations = test_support::fuzzIterations(60);
    for (uint64_t i = 0; i < iterations; ++i) {
        // Mostly a run that would play (agents and a few rounds), then random words.
        std::vector<std::string> words;
        // Three vectors in four start with a playable prefix, so the random words land on a parser
        // that would otherwise accept the run.
        if (random() % 4 != 0) words = {"--agents", "5", "--rounds", "3"};
        // Zero to five extra words; each may be followed by a value, so a vector gets at most ten
        // of them.
        const int extra = static_cast<int>(random() % 6);
        for (int w = 0; w < extra; ++w) {
            if (random() % 3 == 0)
                words.emplace_back(values[random() % std::size(values)]);
            else
                words.emplace_back(options[random() % std::size(options)]);
            if (random() % 2 == 0) words.emplace_back(values[random() % std::size(values)]);
            // One in eight replaces the last word with 300 to 599 sevens, a number long enough to
            // test both overflow and the shortening of echoed values.
            if (random() % 8 == 0) words.back() = std::string(static_cast<size_t>(300 + random() % 300), '7');
            // Makes the attached form, such as --rounds=3, which is parsed apart from a separate
            // value.
            if (random() % 8 == 0) words.back() = words.back() + "=" + values[random() % std::size(values)];
        }
        std::string arguments, shown;
        for (const std::string& word : words) arguments += quoted(word) + " ";
        SCOPED_TRACE("DRAMOLEX_FUZZ_SEED=" + std::to_string(seed) + ", vector " + std::to_string(i) + ": " + arguments);
        // --quiet goes last, so after an option that wants a value it can itself become the word
        // that option is refused for.
        const runner_test::Outcome o = runner_test::runInShell(dir, arguments + " --quiet");
        // 0 is a finished run, and 1 or 2 are refusals; any other code, a signal included, fails
        // the test.
        EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 1 || o.exitCode == 2) << o.exitCode << ": " << o.err;
        for (const char* report : {"Sanitizer", "runtime error", "terminate called", "internal error"})
            EXPECT_EQ(o.err.find(report), std::string::npos) << o.err;
        if (o.exitCode != 0) {
            // One message line, after the seed line of a run that got as far as opening its outputs.
            std::istringstream lines(o.err);
            std::vector<std::string> messages;
            for (std::string line; std::getline(lines, line);)
                if (!messages.empty() || line.rfind("seed: ", 0) != 0 || o.exitCode != 1) messages.push_back(line);
            for (const std::string& line : messages) {
                EXPECT_EQ(line.rfind("dramolex-run: ", 0), 0u) << line;
                EXPECT_FALSE(test_support::hasControlCharacter(line)) << line;
                EXPECT_LT(line.size(), 1000u) << line;
            }
            // Exactly one refusal line: none, or a second message, fails.
            EXPECT_EQ(messages.size(), 1u) << o.err;
        }
        // Empties the scratch directory after each vector, so files one vector made cannot change
        // how the next one's outputs open.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    }
    fs::remove_all(dir);
}

} // namespace
