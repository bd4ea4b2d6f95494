#pragma once

#include <cstdio>
#include <string>

#include "sweep/run_model.h"
#include "sweep/shard.h"
#include "sweep/stop_request.h"
#include "sweep/sweep_config.h"

namespace dramolex::sweep {

enum ExitCode : int {
    exitDone = 0,
    exitWriteError = 1,
    exitUsage = 2, // bad config or command line, or an output directory that does not fit
    exitRunsFailed = 3,
};

struct SweepOptions {
    std::string configPath; // as given, for the manifest
    std::string outDir;
    unsigned jobs = 1;
    Shard shard;
    bool resume = false;
    bool roundsCsv = false;
    bool progress = false; // redraw a status line on err
    // When not redrawing: above 0, write the status as a line of its own
    // every that many seconds (a batch job's log); 0 writes none.
    double logEvery = 0;
    double stopGrace = 10; // seconds running runs may go on after a stop request
    std::string version = "unknown";
    std::string gitCommit = "unknown";
};

struct SweepResult {
    int exitCode = exitDone; // or 128 + the signal when interrupted
    // Runs that did not answer a stop were left going on worker threads: the
    // caller must end the process without returning through static destructors.
    bool abandoned = false;
};

// Plays the runs of the sweep (of one shard) on `jobs` threads and writes
// summary.csv, rounds.csv and manifest.json into the output directory, holding
// its StudyLock throughout.
SweepResult runSweep(const SweepConfig& config, const RunModel& model, const SweepOptions& options, StopRequest& stop,
                     std::FILE* err);

} // namespace dramolex::sweep
