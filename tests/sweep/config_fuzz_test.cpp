// Mutated configs, manifests and summaries against the sweep's readers: no
// exception escapes, an accepted config is a sweep that can be played, and
// every refusal is a bounded line without control characters.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/fuzz.h"
#include "sweep/examples.h"
#include "sweep/manifest.h"
#include "sweep/message_line.h"
#include "sweep/session_model.h"
#include "sweep/sha256.h"
#include "sweep/shard_check.h"
#include "sweep/sweep_config.h"

namespace {

namespace fs = std::filesystem;
using namespace dramolex::sweep;

// Fragments that mutate splices into a text: syntax pieces, keys the sweep reads, numbers at or
// past the edges of integer and float ranges, escape sequences and raw bytes.
const char* const tokens[] = {
    "[",
    "]",
    "=",
    "\"",
    "'",
    "\n",
    ",",
    "-",
    "#",
    "{",
    "}",
    ".",
    "[[parameters]]",
    "[parameters]",
    "agents",
    "memory",
    "groups",
    "rounds",
    "burn_in",
    "replications",
    "seed",
    "rule",
    "\"best\"",
    "\"x\"",
    "0",
    "1",
    "-1",
    "16348",
    "9223372036854775807",
    "99999999999999999999",
    "1e400",
    "nan",
    "inf",
    "true",
    "3.5",
    "\\u001b",
    "\\n",
    "\x1b",
    "\t",
    "\r",
    "\xff",
    "\xc3\xa9",
    "[1, 2, 3]",
    "[]",
    "\"\"\"",
    "1979-05-27",
    "lifespan",
    "lifespans = \"seeded\"",
};

// Applies one to four random edits to a copy of text. Every choice comes from the shared
// generator, so a seed replays the same inputs in the same order.
std::string mutate(std::string text, std::mt19937_64& random)
{
    // Draws an index below n, and gives 0 for an empty range so the modulus never divides by zero.
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    const int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits; ++e) {
        // Positions run from 0 to text.size() inclusive, so an insert may land at the very end;
        // case 1 skips that end position because there is no byte there to overwrite.
        const size_t at = pick(text.size() + 1);
        switch (pick(6)) {
        case 0:
            text.insert(at, tokens[pick(std::size(tokens))]);
            break;
        case 1:
            if (at < text.size()) text[at] = static_cast<char>(random());
            break;
        case 2:
            // Removes up to 15 bytes; std::string::erase cuts the count short at the end of the
            // text.
            text.erase(at, pick(16));
            break;
        case 3:
            // Truncates at the position, which may leave a key, a string or a table header half
            // written.
            text.resize(at);
            break;
        case 4: { // a line repeated: keys twice, tables twice
            // Finds the line holding at and inserts a copy of it in front of itself: for
            // 'a=1\nb=2\n' and at 5, start is 3, from is 4, end is 7, and 'b=2\n' is doubled.
            const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
            const size_t from = start == std::string::npos ? 0 : start + 1;
            const size_t end = text.find('\n', at);
            text.insert(from, text.substr(from, (end == std::string::npos ? text.size() : end + 1) - from));
            break;
        }
        default:
            // A run of 'k', 5000 bytes long one time in three, checks that refusals quoting long
            // input still stay under the line limit.
            text.insert(at, std::string(pick(3) == 0 ? 5000 : 3, 'k'));
            break;
        }
    }
    return text;
}

// Returns a random starting text, either a bundled example or one of two hand-written configs; the
// list is built once, on the first call.
std::string corpusEntry(std::mt19937_64& random)
{
    static const std::vector<std::string> corpus = [] {
        std::vector<std::string> texts;
        for (const ExampleConfig& example : exampleConfigs()) texts.emplace_back(example.text);
        texts.emplace_back("rounds = 10\nreplications = 2\n[parameters]\nagents = [11, 21]\nmemory = [2, 3]\n");
        texts.emplace_back("seed = 4\n[parameters]\nagents = 31\nlifespan = 20\nlifespans = \"seeded\"\n");
        return texts;
    }();
    return corpus[random() % corpus.size()];
}

void expectOneLine(const std::string& problem, const std::string& input)
{
    // Each refusal goes through messageLine and must then hold no control character and stay under
    // 1500 bytes; the input is printed with any failure, and cut to 2000 bytes for the length
    // check.
    const std::string line = messageLine(problem);
    EXPECT_FALSE(test_support::hasControlCharacter(line)) << line << "\nfrom input:\n" << input;
    EXPECT_LT(line.size(), 1500u) << line.substr(0, 300) << "\nfrom input:\n" << input.substr(0, 2000);
}

TEST(ConfigFuzz, MutatedConfigsAreReadOrRefusedInBoundedLines)
{
    const RunModel model = sessionModel();
    const uint64_t seed = test_support::fuzzSeed();
    std::mt19937_64 random(seed);
    const uint64_t iterations = test_support::fuzzIterations(300);
    uint64_t accepted = 0;
    for (uint64_t i = 0; i < iterations; ++i) {
        const std::string text = mutate(corpusEntry(random), random);
        SCOPED_TRACE("DRAMOLEX_FUZZ_SEED=" + std::to_string(seed) + ", input " + std::to_string(i));
        ConfigReading reading;
        try {
            reading = readSweepConfig(text, "fuzz.toml", model);
        } catch (const std::exception& problem) {
            // A thrown exception counts as a failure, and the loop moves on to the next input.
            ADD_FAILURE() << "exception " << problem.what() << " from input:\n" << text;
            continue;
        }
        for (const std::string& problem : reading.errors) expectOneLine(problem, text);
        // A refused config is finished once its messages are checked; only accepted ones go on to
        // the run-count and JSON checks.
        if (!reading.errors.empty()) continue;
        ++accepted;
        // An accepted config must give between one and SweepConfig::maxRuns runs, and its
        // canonical JSON must parse.
        EXPECT_GE(reading.config.runs(), 1u) << text;
        EXPECT_LE(reading.config.runs(), SweepConfig::maxRuns) << text;
        EXPECT_TRUE(nlohmann::json::accept(reading.config.canonicalJson())) << text;
    }
    // Some mutated configs stay good (edits in comments, say), so the accepted path is exercised.
    EXPECT_GT(accepted, 0u) << "of " << iterations;
}

TEST(ConfigFuzz, MutatedManifestsAndSummariesAreCheckedNotTrusted)
{
    const fs::path dir = test_support::scratchDirectory("dramolex-manifest-fuzz");
    // The starting pair: summary rows for runs 1, 4, 7 and 10 of 12, each carrying the seed the
    // table gives that run, and a manifest for shard {1, 3} that records the summary's digest and
    // size.
    const SeedTable seeds(5, 12);
    std::string summaryText = "run,replication,seed,x,seconds,status\n";
    for (uint64_t run = 1; run < 12; run += 3)
        summaryText += std::to_string(run) + ",0," + std::to_string(seeds[run]) + ",7,0.1,done\n";
    const fs::path summaryPath = dir / "summary-1-of-3.csv";
    std::ofstream(summaryPath, std::ios::binary) << summaryText;
    Manifest m;
    m.configJson = "{\"rounds\":10}";
    m.configSha256 = "abc";
    m.baseSeed = 5;
    m.runsTotal = 12;
    m.shard = {1, 3};
    m.status = "done";
    m.summaryFile = "summary-1-of-3.csv";
    m.outputs = {{"summary-1-of-3.csv", fileSha256(summaryPath.string()), summaryText.size()}};
    const fs::path manifestPath = dir / "manifest-1-of-3.json";
    // The manifest is written once through writeManifest and then read back as text, so every
    // mutation starts from what the writer produces.
    ASSERT_EQ(writeManifest(manifestPath.string(), m, seeds), "");
    const std::string manifestText = test_support::readFile(manifestPath);

    const uint64_t seed = test_support::fuzzSeed();
    std::mt19937_64 random(seed);
    const uint64_t iterations = test_support::fuzzIterations(300);
    for (uint64_t i = 0; i < iterations; ++i) {
        SCOPED_TRACE("DRAMOLEX_FUZZ_SEED=" + std::to_string(seed) + ", input " + std::to_string(i));
        // Each input mutates exactly one of the two files and rewrites the other unchanged, so any
        // refusal can be traced to the edited one.
        const bool manifestEdited = random() % 2 == 0;
        const std::string manifest = manifestEdited ? mutate(manifestText, random) : manifestText;
        const std::string summary = manifestEdited ? summaryText : mutate(summaryText, random);
        std::ofstream(manifestPath, std::ios::binary | std::ios::trunc) << manifest;
        std::ofstream(summaryPath, std::ios::binary | std::ios::trunc) << summary;
        std::string error;
        try {
            const auto read = readManifest(manifestPath.string(), error);
            if (!read) {
                // The untouched manifest must always read back, so a failed read is allowed only
                // when the manifest was the file that was edited.
                EXPECT_TRUE(manifestEdited) << error;
                expectOneLine(error, manifest);
                continue;
            }
            // Whatever an edited manifest says, the summary file it names must not contain a
            // slash.
            EXPECT_EQ(read->summaryFile.find('/'), std::string::npos) << manifest;
            const std::string rows = checkSummaryRows(summaryPath.string(), 6, *read, seeds);
            if (!rows.empty()) expectOneLine(rows, summary);
            const std::string digest = checkRecordedDigest(summaryPath.string(), read->summaryFile, *read);
            if (!digest.empty()) expectOneLine(digest, summary);
            // An edited summary never passes for the one its manifest recorded.
            if (!manifestEdited) {
                // mutate can return the text unchanged, for example by erasing zero bytes or
                // resizing at the end, so the digest must pass exactly when the bytes match.
                EXPECT_EQ(digest.empty(), summary == summaryText) << summary;
            }
        } catch (const std::exception& problem) {
            ADD_FAILURE() << "exception " << problem.what() << " from manifest:\n"
                          << manifest << "\nsummary:\n"
                          << summary;
        }
    }
    fs::remove_all(dir);
}

} // namespace
