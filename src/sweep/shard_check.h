#pragma once

#include <string>

#include "sweep/manifest.h"
#include "sweep/run_grid.h"

namespace dramolex::sweep {

// Checks made before merge or --resume trusts a shard's files; each returns
// "" or one line naming the file (and the run).

// The manifest's seed table is the one the rule gives for its base seed and
// run count (a manifest edited or written by another rule is refused).
std::string checkSeedTable(const std::string& manifestPath, const Manifest& manifest, const SeedTable& seeds);

// The file's SHA-256 and size equal what the manifest recorded for it, when
// it recorded them (a finished or stopped shard does; a running one does not).
std::string checkRecordedDigest(const std::string& path, const std::string& name, const Manifest& manifest);

// Every complete row after the header has `columns` cells, a run number of
// the manifest's shard within the sweep, and that run's seed in its third
// cell. A cut last row is left to the caller.
std::string checkSummaryRows(const std::string& path, size_t columns, const Manifest& manifest, const SeedTable& seeds);

} // namespace dramolex::sweep
