/*
 * Runs every run of one shard of a sweep and records the results. runSweep builds one Shared
 * state, takes the output directory's lock, and then either refuses existing outputs or keeps the
 * finished rows of an earlier invocation. It opens summary and rounds files and writes a "running"
 * manifest. Worker threads then claim runs through an atomic cursor that strides over the shard
 * and append rows under the mutex, while the calling thread draws progress and handles stop
 * requests. At the end the files are sorted into run order, points.csv is written for a whole,
 * complete sweep, and the manifest is rewritten with a status and output digests.
 */
#include "sweep/sweep_runner.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sweep/append_file.h"
#include "sweep/manifest.h"
#include "sweep/message_line.h"
#include "sweep/point_stats.h"
#include "sweep/progress_line.h"
#include "sweep/run_csv.h"
#include "sweep/run_grid.h"
#include "sweep/sha256.h"
#include "sweep/shard_check.h"
#include "sweep/study_lock.h"
#include "sweep/summary_row.h"
#include "sweep/timed_run.h"

namespace dramolex::sweep {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Only this many failures are listed in the manifest; s.failed still counts every failure.
constexpr size_t maxListedFailures = 100;

// Bare file names, each carrying the shard's suffix, go into messages and the manifest. The full
// paths under the output directory are used to open the files.
struct Paths {
    std::string summaryName, roundsName, manifestName;
    std::string summary, rounds, manifest;

    Paths(const std::string& dir, const Shard& shard)
        : summaryName("summary" + shard.fileSuffix() + ".csv"), roundsName("rounds" + shard.fileSuffix() + ".csv"),
          manifestName("manifest" + shard.fileSuffix() + ".json"), summary((fs::path(dir) / summaryName).string()),
          rounds((fs::path(dir) / roundsName).string()), manifest((fs::path(dir) / manifestName).string())
    {
    }
};

// Everything the worker threads touch. Held by shared pointer, so that
// abandoned workers can finish their run harmlessly after runSweep returned.
struct Shared {
    // config, model and options are held as const copies, not references, so detached workers
    // still have them after runSweep returns. seeds holds one seed per run of the whole sweep,
    // indexed by run number.
    Shared(const SweepConfig& c, const RunModel& m, const SweepOptions& o, StopRequest& s)
        : config(c), model(m), options(o), stop(s), grid(config), format(model), seeds(config.seed, config.runs())
    {
    }

    const SweepConfig config;
    const RunModel model;
    const SweepOptions options;
    StopRequest& stop;
    const RunGrid grid;
    const SummaryFormat format;
    const SeedTable seeds;
    // Indexed by a run's position within the shard, run / shard.count: with index 1 of 3 shards,
    // runs 1, 4 and 7 map to 0, 1 and 2.
    std::vector<bool> alreadyDone; // rows kept from an earlier invocation; read-only while running

    // Counts claimed positions within the shard. A worker's claim k becomes run shard.index + k *
    // shard.count.
    std::atomic<uint64_t> cursor{0};
    // Set after a failed write so that no worker claims another run.
    std::atomic<bool> halt{false};
    std::atomic<bool> cancel{false}; // running runs are given up (see RunTask::cancel)

    std::mutex mutex; // guards everything below
    std::condition_variable changed;
    AppendFile summary;
    AppendFile rounds;
    // Set by the calling thread when it stops waiting; a worker that finishes afterwards drops its
    // rows instead of writing them.
    bool closed = false;
    // Workers not yet returned; the calling thread waits until this reaches zero.
    unsigned running = 0;
    uint64_t finished = 0; // in this invocation, done or failed
    uint64_t failed = 0;
    uint64_t doneRows = 0; // in the summary, including kept rows
    std::vector<RunFailure> failures;
    std::string writeError;
};

// Keeps the rows whose round (the first cell) is a multiple of `every`.
void appendRoundsBlock(std::string& block, uint64_t run, const std::string& rows, int64_t every)
{
    // Each kept line gets this prefix, so rounds.csv rows carry their run number. A final line
    // without a newline still gets one.
    const std::string prefix = std::to_string(run) + ",";
    size_t start = 0;
    while (start < rows.size()) {
        size_t end = rows.find('\n', start);
        if (end == std::string::npos) end = rows.size();
        int64_t round = 0;
        // from_chars reads the leading digits and stops at the comma. A line whose first cell does
        // not parse is kept, and with every at 1 or below every line is kept. Example: every 10
        // keeps round 20 and drops round 25.
        if (every > 1 && std::from_chars(rows.data() + start, rows.data() + end, round).ec == std::errc() &&
            round % every != 0) {
            start = end + 1;
            continue;
        }
        block += prefix;
        block.append(rows, start, end - start);
        block += '\n';
        start = end + 1;
    }
}

// The shared_ptr is taken by value, so each worker keeps Shared alive even after runSweep has
// detached it and returned.
void work(const std::shared_ptr<Shared> shared, std::FILE* err)
{
    Shared& s = *shared;
    const Shard shard = s.options.shard;
    const uint64_t total = s.config.runs();
    std::vector<Setting> settings;
    std::string row, block;
    for (;;) {
        if (s.stop.signal.load() != 0 || s.halt.load()) break;
        // Example: shard index 2 of 4 with claims 0, 1 and 2 gives runs 2, 6 and 10. Run 10 sits
        // at alreadyDone[10 / 4] = 2.
        const uint64_t run = shard.index + s.cursor.fetch_add(1) * shard.count;
        if (run >= total) break;
        // A kept run still uses up a claim, so the cursor simply moves past it.
        if (s.alreadyDone[run / shard.count]) continue;

        // The grid turns the run number into its point's settings; the replication comes from the
        // same run number.
        s.grid.pointSettings(s.grid.pointOf(run), settings);
        RunTask task;
        task.run = run;
        task.replication = s.grid.replicationOf(run);
        task.seed = s.seeds[run];
        task.rounds = s.config.rounds;
        task.burnIn = s.config.burnIn;
        task.parameters = settings;
        task.recordRounds = s.options.roundsCsv;
        // Lets the run give up between rounds once the calling thread sets cancel.
        task.cancel = &s.cancel;

        const TimedRun played = playTimed(s.model, task);
        const bool ok = played.ok();
        if (!ok && s.cancel.load()) break; // given up: no row, so --resume plays it again
        row.clear();
        // Failed runs get a row too, marked as not ok. prepareResume drops such rows, so a resumed
        // sweep plays them again.
        s.format.appendRow(row, task, played.output.observables, played.seconds, ok);
        block.clear();
        // Round rows are written only for runs that succeeded.
        if (ok && task.recordRounds) appendRoundsBlock(block, run, played.output.rounds, s.config.roundsEvery);

        {
            std::lock_guard lock(s.mutex);
            // The calling thread has given up on this worker and may be closing the files, so
            // nothing more is written.
            if (s.closed) break;
            // The rounds go first: a run counts as done once its summary row is written.
            bool written = block.empty() || s.rounds.write(block);
            // The summary row is written only if the rounds block went in. A run whose summary
            // write failed therefore never counts as done.
            if (written) written = s.summary.write(row);
            if (!written) {
                // The rounds file's error is reported first, because that file was written first.
                s.writeError = s.rounds.error().empty() ? s.summary.error() : s.rounds.error();
                s.halt.store(true);
            } else {
                ++s.finished;
                if (ok)
                    ++s.doneRows;
                else {
                    ++s.failed;
                    if (s.failures.size() < maxListedFailures) s.failures.push_back({run, played.failure});
                    std::fprintf(err, "dramolex-sweep: run %llu failed: %s\n", static_cast<unsigned long long>(run),
                                 messageLine(played.failure).c_str());
                }
            }
        }
        // No wake-up per run: the calling thread redraws progress on a timer.
    }
    {
        std::lock_guard lock(s.mutex);
        // running is lowered under the mutex, so the waiting thread never reads a stale count. The
        // notify after the lock is released wakes it early.
        --s.running;
    }
    s.changed.notify_all();
}

// Returns false, so callers can report and fail with a single return statement.
bool fail(std::FILE* err, const std::string& what)
{
    std::fprintf(err, "dramolex-sweep: %s\n", messageLine(what).c_str());
    return false;
}

// Keeps the rows of an earlier invocation that completed; a failed run and a
// half-written row are dropped so that the run is played again.
bool prepareResume(Shared& s, const Paths& paths, std::FILE* err, int& exitCode)
{
    // Problems found before any file is touched are usage errors. From the keepRows step onward
    // the exit code becomes a write error.
    exitCode = exitUsage;
    const bool haveSummary = fs::exists(paths.summary);
    const bool haveManifest = fs::exists(paths.manifest);
    // Without a manifest, resuming is allowed only as a fresh start. A lone summary cannot be
    // matched to a config.
    if (!haveManifest) {
        if (haveSummary)
            return fail(err,
                        "--resume: " + paths.summary + " has no " + paths.manifestName +
                            " beside it, so its config is unknown");
        return true;
    }
    std::string error;
    const auto previous = readManifest(paths.manifest, error);
    if (!previous) return fail(err, "--resume: " + error);
    // The manifest's digest of the canonical config must equal this config's digest.
    if (previous->configSha256 != textSha256(s.config.canonicalJson()))
        return fail(err, "--resume: " + paths.manifest + " was written for a different config");
    if (previous->roundsCsv != s.options.roundsCsv)
        return fail(err,
                    std::string("--resume: the sweep in ") + s.options.outDir + " was started " +
                        (previous->roundsCsv ? "with" : "without") + " --rounds-csv; resume it the same way");
    if (std::string why = checkSeedTable(paths.manifest, *previous, s.seeds); !why.empty())
        return fail(err, "--resume: " + why);
    // A manifest without a summary means no row was kept, so the sweep simply starts over.
    if (!haveSummary) return true;

    const std::string header = s.format.header();
    {
        RowReader reader(paths.summary);
        std::string_view first;
        bool complete = false;
        // The summary's first line must be complete and equal this sweep's header exactly.
        if (!reader.next(first, complete) || !complete || first != header)
            return fail(err, "--resume: " + paths.summary + " does not have this sweep's columns");
    }
    // Nothing is rewritten until every kept file is known to be this sweep's:
    // a finished sweep's files must be as it left them; a stopped or killed
    // one's may end in a cut row, so their rows are checked one by one.
    const bool finished = previous->status == "done" || previous->status == "runs failed";
    std::string why;
    if (finished) why = checkRecordedDigest(paths.summary, paths.summaryName, *previous);
    if (finished && why.empty() && s.options.roundsCsv && fs::exists(paths.rounds))
        why = checkRecordedDigest(paths.rounds, paths.roundsName, *previous);
    if (why.empty()) why = checkSummaryRows(paths.summary, s.format.columns(), *previous, s.seeds);
    if (!why.empty()) return fail(err, "--resume: " + why + "; nothing was changed");
    exitCode = exitWriteError;
    const Shard shard = s.options.shard;
    const size_t columns = s.format.columns();
    const uint64_t total = s.config.runs();
    // keepRows rewrites the summary with only the rows the predicate accepts. A row is dropped if
    // its run lies outside the sweep or the shard, its column count is wrong (a cut row), its
    // status is not done, or its run is already kept, which removes duplicates.
    error = keepRows(paths.summary, [&](std::string_view row) {
        const auto run = leadingRun(row);
        if (!run || *run >= total || !shard.owns(*run) || SummaryFormat::columnsOf(row) != columns ||
            SummaryFormat::status(row) != "done" || s.alreadyDone[*run / shard.count])
            return false;
        s.alreadyDone[*run / shard.count] = true;
        ++s.doneRows;
        return true;
    });
    if (!error.empty()) return fail(err, "cannot resume: " + error);
    if (s.options.roundsCsv && fs::exists(paths.rounds)) {
        // Round rows survive only for runs whose summary row was kept, so a replayed run cannot
        // leave two blocks.
        error = keepRows(paths.rounds, [&](std::string_view row) {
            const auto run = leadingRun(row);
            return run && *run < total && shard.owns(*run) && s.alreadyDone[*run / shard.count];
        });
        if (!error.empty()) return fail(err, "cannot resume: " + error);
    }
    return true;
}

// On resume an existing file is appended to. Otherwise the summary is opened as a new file and the
// rounds file is emptied, and each gets its header line.
bool openOutputs(Shared& s, const Paths& paths, std::FILE* err)
{
    auto open = [&](AppendFile& file, const std::string& path, const std::string& header) {
        const bool keep = s.options.resume && fs::exists(path);
        if (keep) return file.openAppend(path);
        // The summary was checked to be absent under the lock; a rounds file
        // without a summary is a leftover and is replaced.
        const bool fresh = &file == &s.summary ? file.openNew(path) : file.openEmpty(path);
        return fresh && file.write(header + "\n");
    };
    if (!open(s.summary, paths.summary, s.format.header())) return fail(err, "cannot write " + s.summary.error());
    if (s.options.roundsCsv && !open(s.rounds, paths.rounds, "run," + s.model.roundsHeader))
        return fail(err, "cannot write " + s.rounds.error());
    return true;
}

// Fields shared by the "running" manifest and the final one; runsInShard is the number of runs
// this shard owns.
Manifest baseManifest(const Shared& s, const Paths& paths)
{
    Manifest m;
    m.version = s.options.version;
    m.gitCommit = s.options.gitCommit;
    m.configFile = s.options.configPath;
    m.configJson = s.config.canonicalJson();
    m.configSha256 = textSha256(m.configJson);
    m.baseSeed = s.config.seed;
    m.runsTotal = s.config.runs();
    m.shard = s.options.shard;
    m.runsInShard = s.alreadyDone.size();
    m.started = utcNow();
    m.host = hostName();
    m.jobs = s.options.jobs;
    m.roundsCsv = s.options.roundsCsv;
    m.summaryFile = paths.summaryName;
    return m;
}

} // namespace

SweepResult runSweep(const SweepConfig& config, const RunModel& model, const SweepOptions& options, StopRequest& stop,
                     std::FILE* err)
{
    const Shard shard = options.shard;
    auto shared = std::make_shared<Shared>(config, model, options, stop);
    Shared& s = *shared;
    const uint64_t total = config.runs();
    // Counts the runs this shard owns. Example: 10 runs in 4 shards gives index 1 the runs 1, 5
    // and 9 (10/4 = 2, plus 1 because 1 < 10%4 = 2), while index 3 gets only 3 and 7.
    s.alreadyDone.assign(total / shard.count + (shard.index < total % shard.count ? 1 : 0), false);

    // From here on a stop is answered between runs, leaving whole files.
    stop.exitAtOnce.store(false);
    std::error_code error;
    fs::create_directories(options.outDir, error);
    if (error) {
        fail(err, "cannot create " + options.outDir + ": " + error.message());
        return {exitWriteError};
    }
    const Paths paths(options.outDir, shard);
    StudyLock lock;
    // The lock is per shard suffix, so different shards can share one output directory.
    if (std::string why = lock.acquire(options.outDir, shard.fileSuffix()); !why.empty()) {
        fail(err, why);
        return {exitUsage};
    }
    // Without --resume, an existing summary or manifest stops the sweep instead of being
    // overwritten.
    if (!options.resume) {
        for (const std::string* path : {&paths.summary, &paths.manifest})
            if (fs::exists(*path)) {
                fail(err, *path + " exists: continue that sweep with --resume, or choose another --out");
                return {exitUsage};
            }
    } else {
        int code = exitDone;
        if (!prepareResume(s, paths, err, code)) return {code};
    }
    if (!openOutputs(s, paths, err)) return {exitWriteError};

    Manifest manifest = baseManifest(s, paths);
    manifest.status = "running";
    manifest.runsDone = s.doneRows;
    // The manifest is written before any run starts. A sweep that is killed therefore still leaves
    // a manifest that --resume can check.
    if (std::string why = writeManifest(paths.manifest, manifest, s.seeds); !why.empty()) {
        fail(err, "cannot write " + why);
        return {exitWriteError};
    }

    const uint64_t toDo = s.alreadyDone.size() - s.doneRows;
    // Between 1 and the number of runs left. Example: --jobs 8 with 3 runs to do starts 3 workers,
    // and with nothing left one worker starts and finds no run.
    const unsigned jobs = static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(options.jobs, toDo)));
    std::vector<std::thread> workers;
    // Set before the threads start, so the wait loop cannot see zero before any worker has begun.
    s.running = jobs;
    for (unsigned i = 0; i < jobs; ++i) workers.emplace_back(work, shared, err);

    // The calling thread draws progress and watches for a second stop request.
    // After a stop request the running runs have options.stopGrace seconds to
    // finish; then they are given up (they poll s.cancel between rounds) and
    // left behind on their threads if they still have not returned.
    const auto start = Clock::now();
    double nextLog = options.logEvery;
    // Once cancel is set, workers get this long to return before they are abandoned.
    constexpr auto cancelWait = std::chrono::seconds(2);
    Clock::time_point stopSeen{}, cancelled{};
    bool abandoned = false;
    {
        std::unique_lock outputs(s.mutex);
        while (s.running > 0) {
            // Wakes every 100 ms, or earlier when a worker exits.
            s.changed.wait_for(outputs, std::chrono::milliseconds(100));
            const auto now = Clock::now();
            const double seconds = std::chrono::duration<double>(now - start).count();
            if (options.progress) {
                // A carriage return and an erase-to-end-of-line sequence redraw the progress in
                // place on one terminal line.
                std::fprintf(err, "\r%s\033[K", progressLine(s.finished, toDo, seconds).c_str());
                std::fflush(err);
            } else if (options.logEvery > 0 && seconds >= nextLog && s.running > 0) {
                std::fprintf(err, "dramolex-sweep: %s\n", progressLine(s.finished, toDo, seconds).c_str());
                std::fflush(err);
                nextLog = seconds + options.logEvery;
            }
            if (stop.signal.load() == 0 || s.running == 0) continue;
            if (stopSeen == Clock::time_point{}) stopSeen = now;
            // A second stop request ends the grace period at once.
            const bool graceOver =
                stop.count.load() >= 2 || std::chrono::duration<double>(now - stopSeen).count() >= options.stopGrace;
            if (graceOver && !s.cancel.load()) {
                s.cancel.store(true);
                cancelled = now;
            }
            // cancelled is set together with cancel, so this waits the full cancelWait after the
            // cancel.
            if (s.cancel.load() && now - cancelled >= cancelWait) {
                s.closed = true;
                abandoned = true;
                break;
            }
        }
        // Also set on a normal exit, although no worker is left by then.
        s.closed = true;
    }
    if (options.progress) std::fputc('\n', err);
    // Abandoned workers are detached instead of joined. They hold Shared through their own
    // shared_ptr, and closed keeps them from writing.
    for (std::thread& worker : workers) {
        if (abandoned)
            worker.detach();
        else
            worker.join();
    }

    // Nothing writes to the outputs any more.
    std::string writeError = s.writeError;
    // The first error wins; a failed close is reported only if no write had failed earlier.
    if (!s.summary.close() && writeError.empty()) writeError = s.summary.error();
    if (s.rounds.isOpen() && !s.rounds.close() && writeError.empty()) writeError = s.rounds.error();
    // Kept rows count in doneRows, but kept failed rows were dropped and replayed. Every owned run
    // therefore has exactly one row when this holds.
    const bool complete = s.doneRows + s.failed == s.alreadyDone.size();
    // A stop that arrives after every run has a row does not make the sweep interrupted.
    const bool interrupted = stop.signal.load() != 0 && !complete;
    if (writeError.empty() && !interrupted) {
        // Rows arrived as runs finished; the finished files are in run order.
        writeError = sortRunBlocks(paths.summary);
        if (writeError.empty() && options.roundsCsv) writeError = sortRunBlocks(paths.rounds);
    }
    const std::string pointsPath = (fs::path(options.outDir) / "points.csv").string();
    // points.csv needs every run of the whole sweep, so a single shard never writes it.
    const bool writePoints = writeError.empty() && complete && shard.whole();
    if (writePoints) writeError = writePointStats(paths.summary, pointsPath, model.parameters.size());

    manifest.runsDone = s.doneRows;
    manifest.runsFailed = s.failed;
    manifest.failures = s.failures;
    manifest.ended = utcNow();
    manifest.status = !writeError.empty() ? "write error"
        : interrupted                     ? "interrupted"
        : s.failed > 0                    ? "runs failed"
                                          : "done";
    // A file whose size cannot be read is recorded with size 0.
    auto digest = [&](const std::string& name, const std::string& path) {
        std::error_code sizeError;
        const auto bytes = fs::file_size(path, sizeError);
        manifest.outputs.push_back({name, fileSha256(path), sizeError ? 0 : static_cast<uint64_t>(bytes)});
    };
    digest(paths.summaryName, paths.summary);
    if (options.roundsCsv) digest(paths.roundsName, paths.rounds);
    if (writePoints && writeError.empty()) digest("points.csv", pointsPath);
    // A failure to write the final manifest is reported only when nothing failed before it.
    if (std::string why = writeManifest(paths.manifest, manifest, s.seeds); !why.empty() && writeError.empty())
        writeError = why;

    if (!writeError.empty()) {
        fail(err, "cannot write " + writeError);
        return {exitWriteError, abandoned};
    }
    if (interrupted) {
        std::fprintf(err, "dramolex-sweep: interrupted after %llu of %llu runs; continue with --resume\n",
                     static_cast<unsigned long long>(s.doneRows),
                     static_cast<unsigned long long>(s.alreadyDone.size()));
        // Exits with 128 plus the signal number, as a shell would: an interrupt signal 2 gives
        // 130.
        return {128 + stop.signal.load(), abandoned};
    }
    return {s.failed > 0 ? exitRunsFailed : exitDone, abandoned};
}

} // namespace dramolex::sweep
