/*
 * Merges the summaries of a sweep's shards into one summary in run order. mergeShards finds every
 * manifest in the given directories, locks each shard, reads its manifest again under the lock,
 * and checks that all shards share one config, are finished, have equal headers and match their
 * recorded seed table, digest and rows. Only then does it run a k-way merge over the Input cursors
 * twice: a dry pass that only collects duplicates, gaps and runs outside the sweep, then a writing
 * pass to a temporary file or standard output. The exit code tells usage problem, write error,
 * failed runs or done.
 */
#include "sweep/merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

#include "sweep/append_file.h"
#include "sweep/manifest.h"
#include "sweep/message_line.h"
#include "sweep/run_csv.h"
#include "sweep/shard_check.h"
#include "sweep/study_lock.h"
#include "sweep/summary_row.h"
#include "sweep/sweep_runner.h"

namespace dramolex::sweep {
namespace {

namespace fs = std::filesystem;

// Caps how many missing run numbers are named in the message and how many duplicate-run messages
// are collected.
constexpr size_t maxNamedRuns = 10;

// One shard being merged: its lock is held for the Input's lifetime, and reader, row and run form
// the cursor that the merge heap orders by run.
struct Input {
    StudyLock lock;
    std::string manifestPath;
    std::string summaryPath;
    Manifest manifest;
    std::unique_ptr<RowReader> reader;
    std::string row; // the current row
    uint64_t run = 0;
    bool atEnd = false;
    std::string error;

    // Reopens the summary and skips its header so a pass starts from the first run row; called at
    // the start of each of the two merge passes.
    void restart()
    {
        reader = std::make_unique<RowReader>(summaryPath);
        std::string_view header;
        bool complete = false;
        reader->next(header, complete);
        row.clear();
        run = 0;
        atEnd = false;
        error.clear();
    }

    // Moves to the next row; a row without a run number or out of order is an error.
    void advance()
    {
        const uint64_t previous = run;
        // An empty row means nothing has been read since restart, so the first row is not compared
        // with the 0 left in run.
        const bool first = row.empty();
        std::string_view next;
        bool complete = false;
        if (!reader->next(next, complete)) {
            atEnd = true;
            if (reader->failed()) error = summaryPath + ": read error";
            return;
        }
        const auto number = leadingRun(next);
        // A row cut short or without a leading run number ends this input with an error naming the
        // row's byte offset.
        if (!complete || !number) {
            error =
                summaryPath + ": a row at byte " + std::to_string(reader->rowOffset()) + " is not a complete run row";
            atEnd = true;
            return;
        }
        // Runs must rise strictly within one summary: an equal number is a repeat, a smaller one
        // (such as 4 then 2) means the rows are out of order.
        if (!first && *number <= previous) {
            error = *number == previous ? summaryPath + ": run " + std::to_string(*number) + " is there twice"
                                        : summaryPath + ": rows are not in run order (resume the shard to finish it)";
            atEnd = true;
            return;
        }
        row.assign(next);
        run = *number;
    }
};

// Returns every "manifest*.json" in dir, sorted by path so shards are taken in a stable order; a
// directory that cannot be listed gives an empty list.
std::vector<std::string> manifestsIn(const std::string& dir)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("manifest", 0) == 0 && entry.path().extension() == ".json")
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Counts missing runs over half-open ranges but keeps only the first maxNamedRuns numbers; add(3,
// 20) names 3 to 12, and text() ends with "and 7 more are missing".
class MissingRuns {
public:
    void add(uint64_t from, uint64_t to) // [from, to)
    {
        for (uint64_t run = from; run < to && named_.size() < maxNamedRuns; ++run) named_.push_back(run);
        count_ += to - from;
    }
    bool any() const { return count_ > 0; }
    std::string text() const
    {
        std::string listed;
        for (uint64_t run : named_) listed += (listed.empty() ? "" : ", ") + std::to_string(run);
        if (count_ > named_.size()) listed += " and " + std::to_string(count_ - named_.size()) + " more";
        return (count_ == 1 ? "run " : "runs ") + listed + (count_ == 1 ? " is" : " are") + " missing";
    }

private:
    std::vector<uint64_t> named_;
    uint64_t count_ = 0;
};

// Equal device and inode mean one file, whatever path or hard link reached it.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Recognises names a sweep directory's own files take by prefix and suffix, such as
// manifest-I-of-N.json, summary*.csv, rounds*.csv and sweep*.lock.
bool sweepFileName(const std::string& name)
{
    auto is = [&](const char* start, const char* end) {
        return name.rfind(start, 0) == 0 && name.size() >= std::strlen(end) &&
            name.compare(name.size() - std::strlen(end), std::string::npos, end) == 0;
    };
    return is("manifest", ".json") || is("summary", ".csv") || is("rounds", ".csv") || is("sweep", ".lock");
}

// "" or why --out cannot take the merged summary: it must not be one of the
// inputs nor look like a sweep file in an input directory (a later merge
// would read it), and must be a regular file or new; "-" is standard output.
std::string outProblem(const std::string& outFile, const std::vector<std::string>& dirs,
                       const std::vector<std::unique_ptr<Input>>& inputs)
{
    if (outFile.empty()) return "--out '': empty path (accepted: a file, or - for standard output)";
    if (outFile == "-") return {};
    struct stat out {};
    // lstat rather than stat, so a symbolic link is seen as a link and refused instead of being
    // followed.
    if (::lstat(outFile.c_str(), &out) == 0) {
        if (S_ISLNK(out.st_mode))
            return "--out " + outFile + ": a symbolic link; give the file itself, or - for standard output";
        if (!S_ISREG(out.st_mode))
            return "--out " + outFile + ": not a regular file (accepted: a file, or - for standard output)";
        for (const auto& input : inputs)
            for (const std::string* path : {&input->manifestPath, &input->summaryPath}) {
                struct stat in {};
                // An existing target that is the same file as any input's manifest or summary is
                // refused.
                if (::stat(path->c_str(), &in) == 0 && sameFile(in, out))
                    return "--out " + outFile + ": that is an input (" + *path + ")";
            }
    }
    const fs::path target(outFile);
    struct stat parent {};
    const std::string parentPath = target.has_parent_path() ? target.parent_path().string() : ".";
    // Checked only when the parent exists; a sweep-like name in an input directory would be picked
    // up as an input by a later merge over it.
    if (::stat(parentPath.c_str(), &parent) == 0 && sweepFileName(target.filename().string()))
        for (const std::string& dir : dirs) {
            struct stat in {};
            if (::stat(dir.c_str(), &in) == 0 && sameFile(in, parent))
                return "--out " + outFile + ": a sweep file's name in the input directory " + dir +
                    " (choose another name)";
        }
    return {};
}

// The merged summary on standard output: written to the descriptor itself.
class StandardOutput {
public:
    // Loops because write may take fewer bytes than asked, retries after EINTR, and treats 0 or
    // any other error as failure, leaving errno for the caller's message.
    bool write(std::string_view text)
    {
        while (!text.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            text.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }
};

} // namespace

int mergeShards(const std::vector<std::string>& dirs, const std::string& outFile, std::FILE* err)
{
    std::vector<std::string> problems;
    std::vector<std::unique_ptr<Input>> inputs;
    std::vector<std::pair<dev_t, ino_t>> seenDirs;
    for (const std::string& dir : dirs) {
        // A directory named twice would meet its own lock; say what is wrong instead.
        struct stat status {};
        // Directories are told apart by device and inode, so two spellings of one path count as
        // given twice; one that cannot be stat'ed goes on to manifestsIn unrecorded.
        if (::stat(dir.c_str(), &status) == 0) {
            const std::pair<dev_t, ino_t> id{status.st_dev, status.st_ino};
            if (std::find(seenDirs.begin(), seenDirs.end(), id) != seenDirs.end()) {
                problems.push_back(dir + ": given twice");
                continue;
            }
            seenDirs.push_back(id);
        }
        const auto manifests = manifestsIn(dir);
        if (manifests.empty()) problems.push_back(dir + ": no manifest*.json here (not a sweep output directory)");
        for (const std::string& path : manifests) {
            std::string error;
            auto manifest = readManifest(path, error);
            if (!manifest) {
                problems.push_back(error);
                continue;
            }
            auto input = std::make_unique<Input>();
            // No sweep may write the shard while it is read; taken before the
            // manifest is trusted, which is read again under the lock below.
            if (std::string why = input->lock.acquire(dir, manifest->shard.fileSuffix(), false); !why.empty()) {
                problems.push_back(why);
                continue;
            }
            // Read again because the file may have changed before the lock was taken; only the
            // locked reading is kept.
            manifest = readManifest(path, error);
            if (!manifest) {
                problems.push_back(error);
                continue;
            }
            input->manifestPath = path;
            // The summary is found next to its manifest by the name the manifest records, which
            // readManifest has limited to a plain file name.
            input->summaryPath = (fs::path(path).parent_path() / manifest->summaryFile).string();
            input->manifest = std::move(*manifest);
            inputs.push_back(std::move(input));
        }
    }
    for (const auto& input : inputs) {
        const Manifest& m = input->manifest;
        // Every manifest is compared with the first; a config mismatch replaces the status check,
        // so each shard gets at most one of these two messages.
        if (m.configSha256 != inputs.front()->manifest.configSha256)
            problems.push_back(input->manifestPath + ": a different config from " + inputs.front()->manifestPath);
        else if (m.status != "done" && m.status != "runs failed")
            problems.push_back(input->manifestPath + ": the shard is not finished (status " + m.status +
                               "); complete it with --resume");
    }
    std::string header;
    for (auto& input : inputs) {
        input->reader = std::make_unique<RowReader>(input->summaryPath);
        std::string_view first;
        bool complete = false;
        // The first row must be a complete header, and every summary must carry the same header
        // text, which the merged file reuses.
        if (!input->reader->isOpen() || !input->reader->next(first, complete) || !complete) {
            problems.push_back(input->summaryPath + ": cannot read its header");
            continue;
        }
        if (header.empty())
            header = first;
        else if (first != header)
            problems.push_back(input->summaryPath + ": different columns from the other summaries");
    }
    if (problems.empty() && !inputs.empty()) {
        // Every shard against its manifest before a byte is written.
        const Manifest& first = inputs.front()->manifest;
        // All shards share one config, so the first manifest's base seed and run total build the
        // seed table every shard is checked against.
        const SeedTable seeds(first.baseSeed, first.runsTotal);
        const size_t columns = SummaryFormat::columnsOf(header);
        for (const auto& input : inputs) {
            const std::string summaryName = fs::path(input->summaryPath).filename().string();
            std::string why = checkSeedTable(input->manifestPath, input->manifest, seeds);
            // Checks stop at the first that fails: the seed table, a digest recorded for the
            // summary, the file matching that digest, then its rows.
            if (why.empty() && input->manifest.output(summaryName) == nullptr)
                why = input->manifestPath + ": records no SHA-256 for " + summaryName + " (complete it with --resume)";
            if (why.empty()) why = checkRecordedDigest(input->summaryPath, summaryName, input->manifest);
            if (why.empty()) why = checkSummaryRows(input->summaryPath, columns, input->manifest, seeds);
            if (!why.empty()) problems.push_back(why);
        }
    }
    if (std::string why = outProblem(outFile, dirs, inputs); !why.empty()) problems.push_back(why);
    // Prints the problems firstProblems selects, each with a common prefix, and yields the usage
    // exit code.
    auto refuse = [&] {
        for (const std::string& line : firstProblems(problems))
            std::fprintf(err, "dramolex-sweep: merge: %s\n", line.c_str());
        return static_cast<int>(exitUsage);
    };
    if (!problems.empty() || inputs.empty()) {
        // With neither inputs nor problems, no directory was given at all.
        if (inputs.empty() && problems.empty()) problems.push_back("no shards given");
        return refuse();
    }

    // A k-way merge of summaries that are each in run order: memory stays
    // one row per shard however many runs there are. Played twice: a dry
    // pass finds every problem, so that nothing is written when there is one.
    uint64_t failed = 0;
    // pass is generic over its output; with a null pointer it is the dry run and only trims
    // pending so memory stays bounded.
    auto pass = [&](auto* out) {
        // The comparator turns the priority queue into a min-heap on each input's current run, so
        // the lowest run is always taken next.
        auto later = [&](size_t a, size_t b) { return inputs[a]->run > inputs[b]->run; };
        std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heads(later);
        for (size_t i = 0; i < inputs.size(); ++i) {
            inputs[i]->restart();
            inputs[i]->advance();
            if (!inputs[i]->error.empty())
                problems.push_back(inputs[i]->error);
            else if (!inputs[i]->atEnd)
                heads.push(i);
        }
        const uint64_t total = inputs.front()->manifest.runsTotal;
        MissingRuns missing;
        // expected is the next run the merged output should hold; each row taken sets it to its
        // run plus one.
        uint64_t expected = 0;
        failed = 0;
        size_t lastInput = 0;
        std::string pending = header + "\n";
        bool written = true;
        while (!heads.empty() && written) {
            const size_t i = heads.top();
            heads.pop();
            Input& input = *inputs[i];
            // The heap yields runs in non-decreasing order, so a run below expected equals the
            // last run taken and lastInput holds the other copy; the duplicate row is dropped.
            if (input.run < expected) {
                if (problems.size() < maxNamedRuns)
                    problems.push_back("run " + std::to_string(input.run) + " is in both " +
                                       inputs[lastInput]->summaryPath + " and " + input.summaryPath);
            } else {
                // A gap is recorded: with expected 5 and a head at run 9, runs 5 to 8 are missing;
                // min with total keeps runs beyond the sweep out of the count.
                if (input.run > expected) missing.add(expected, std::min(input.run, total));
                if (input.run >= total)
                    problems.push_back(input.summaryPath + ": run " + std::to_string(input.run) +
                                       " is not in the sweep");
                // Any row whose status is not "done" counts as failed, which decides the exit code
                // after a successful merge.
                if (SummaryFormat::status(input.row) != "done") ++failed;
                pending.append(input.row).push_back('\n');
                // Writes in 64 KiB pieces; after a failed write the loop ends and the pass reports
                // failure.
                if (out && pending.size() >= (1 << 16)) {
                    written = out->write(pending);
                    pending.clear();
                }
                if (!out && pending.size() >= (1 << 16)) pending.clear();
                expected = input.run + 1;
                lastInput = i;
            }
            input.advance();
            if (!input.error.empty())
                problems.push_back(input.error);
            else if (!input.atEnd)
                heads.push(i);
        }
        if (expected < total) missing.add(expected, total);
        if (missing.any()) problems.push_back(missing.text());
        // The dry pass returns true; the writing pass flushes what is still pending, the header
        // alone if no row was taken.
        return !out || (written && out->write(pending));
    };
    // The cast picks the instantiation with a null output pointer, which is the dry run.
    pass(static_cast<AppendFile*>(nullptr));
    if (!problems.empty()) return refuse();

    if (outFile == "-") {
        StandardOutput out;
        if (!pass(&out)) {
            std::fprintf(err, "dramolex-sweep: merge: cannot write to standard output: %s\n", std::strerror(errno));
            return exitWriteError;
        }
    } else {
        AppendFile out;
        // The writing pass can still find problems if a shard changed since the dry pass; then the
        // temporary is discarded and outFile is left as it was.
        if (!out.openTemporaryFor(outFile, ".merging") || !pass(&out) || !problems.empty() || !out.commit()) {
            out.discard();
            if (!problems.empty()) return refuse(); // a shard changed under us
            std::fprintf(err, "dramolex-sweep: merge: cannot write %s\n", out.error().c_str());
            return exitWriteError;
        }
    }
    // Failed runs are merged with their rows, but reported with their own exit code.
    if (failed > 0) {
        std::fprintf(err, "dramolex-sweep: merge: %llu runs failed (their rows have status failed)\n",
                     static_cast<unsigned long long>(failed));
        return exitRunsFailed;
    }
    return exitDone;
}

} // namespace dramolex::sweep
