#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sweep/run_grid.h"
#include "sweep/shard.h"

namespace dramolex::sweep {

struct RunFailure {
    uint64_t run;
    std::string message;
};

struct OutputDigest {
    std::string file; // name inside the output directory
    std::string sha256;
    uint64_t bytes = 0;
};

// manifest.json (manifest-I-of-N.json for a shard): how the outputs beside it
// were made. Written through a temporary file and a rename.
struct Manifest {
    std::string version;
    std::string gitCommit;
    std::string configFile;
    std::string configJson; // SweepConfig::canonicalJson()
    std::string configSha256; // of configJson; shards of one sweep share it
    uint32_t baseSeed = 0;
    uint64_t runsTotal = 0;
    Shard shard;
    uint64_t runsInShard = 0;
    uint64_t runsDone = 0; // rows with status done in the summary
    uint64_t runsFailed = 0; // runs that failed in this invocation
    std::vector<RunFailure> failures;
    std::string status; // running, done, runs failed, interrupted, write error
    std::string started;
    std::string ended;
    std::string host;
    unsigned jobs = 1;
    bool roundsCsv = false;
    std::string summaryFile;
    std::vector<OutputDigest> outputs;
    std::string seedsSha256; // read back: seedTableSha256 of the seeds the manifest lists or records

    const OutputDigest* output(const std::string& file) const;
};

// Sweeps of more runs than this record their seed table by rule and checksum
// instead of listing every seed, so that the manifest stays small.
inline constexpr uint64_t mostListedSeeds = 100'000;

// Writes the manifest with the per-run seeds of the whole sweep: "seed_table"
// names the rule (RunGrid's SeedTable) with the run count and seedTableSha256,
// and up to mostListedSeeds runs the seeds are also listed ("seeds": seed of
// run 0, run 1, ...). Written to a unique temporary name beside it, then
// renamed. "" or the reason.
std::string writeManifest(const std::string& path, const Manifest& manifest, const SeedTable& seeds);

// The parts a resume or a merge checks; error is set when the file is unreadable.
std::optional<Manifest> readManifest(const std::string& path, std::string& error);

std::string utcNow();
std::string hostName();

} // namespace dramolex::sweep
