/*
 * Validates a shard's files against its manifest before merge or resume relies on them. The seed
 * table is compared by digest, each recorded output first by size and then by SHA-256, and the
 * summary rows one by one against the seed table and the shard's runs. Every function returns an
 * empty string on success, else a single message naming the file, so a caller can stop at the
 * first non-empty result.
 */
#include "sweep/shard_check.h"

#include <charconv>
#include <filesystem>

#include "sweep/run_csv.h"
#include "sweep/sha256.h"
#include "sweep/summary_row.h"

namespace dramolex::sweep {
namespace {

// Returns the zero-based cell by skipping that many commas: cell("7,0,42,x", 2) gives "42". A row
// with too few commas gives an empty view.
std::string_view cell(std::string_view row, size_t index)
{
    for (size_t i = 0; i < index; ++i) {
        const size_t comma = row.find(',');
        if (comma == std::string_view::npos) return {};
        row.remove_prefix(comma + 1);
    }
    return row.substr(0, row.find(','));
}

} // namespace

std::string checkSeedTable(const std::string& manifestPath, const Manifest& manifest, const SeedTable& seeds)
{
    // The caller's table, rebuilt from the rule, is hashed and compared with the digest stored in
    // the manifest.
    if (manifest.seedsSha256 != seedTableSha256(seeds))
        return manifestPath + ": its seed table is not the one base_seed " + std::to_string(manifest.baseSeed) +
            " gives for " + std::to_string(manifest.runsTotal) + " runs (edited, or from another program)";
    return {};
}

std::string checkRecordedDigest(const std::string& path, const std::string& name, const Manifest& manifest)
{
    const OutputDigest* recorded = manifest.output(name);
    // An output that the manifest did not record passes unchecked.
    if (recorded == nullptr) return {};
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error) return path + ": cannot read its size: " + error.message();
    // The size is compared first because it needs no read of the contents.
    if (bytes != recorded->bytes)
        return path + ": " + std::to_string(bytes) + " bytes, but its manifest recorded " +
            std::to_string(recorded->bytes) + " (changed after the sweep wrote it)";
    if (fileSha256(path) != recorded->sha256)
        return path + ": its SHA-256 differs from the one its manifest recorded (changed after the sweep wrote it)";
    return {};
}

std::string checkSummaryRows(const std::string& path, size_t columns, const Manifest& manifest, const SeedTable& seeds)
{
    RowReader reader(path);
    if (!reader.isOpen()) return path + ": cannot read";
    std::string_view row;
    bool complete = false;
    bool header = true;
    while (reader.next(row, complete)) {
        if (!complete) break;
        // The first complete row is the header and is skipped unchecked.
        if (header) {
            header = false;
            continue;
        }
        const std::string at = path + ": the row at byte " + std::to_string(reader.rowOffset());
        const auto run = leadingRun(row);
        if (!run) return at + " has no run number";
        const std::string named = path + ": run " + std::to_string(*run);
        // Bounding the run by both the manifest's count and the table's size keeps seeds[*run]
        // below within range.
        if (*run >= manifest.runsTotal || *run >= seeds.size())
            return named + " is not in the sweep (" + std::to_string(manifest.runsTotal) + " runs)";
        if (!manifest.shard.owns(*run))
            return named + " does not belong to shard " + std::to_string(manifest.shard.index) + "/" +
                std::to_string(manifest.shard.count);
        const size_t found = SummaryFormat::columnsOf(row);
        if (found != columns)
            return named + ": " + std::to_string(found) + " columns, the header has " + std::to_string(columns);
        const std::string_view seedCell = cell(row, 2);
        uint64_t seed = 0;
        const auto parsed = std::from_chars(seedCell.data(), seedCell.data() + seedCell.size(), seed);
        // The seed cell must parse entirely as an unsigned integer and equal the table's seed. At
        // most 20 characters of a bad cell are quoted.
        if (parsed.ec != std::errc() || parsed.ptr != seedCell.data() + seedCell.size() || seed != seeds[*run])
            return named + ": seed '" + std::string(seedCell.substr(0, 20)) + "', but the sweep gives it seed " +
                std::to_string(seeds[*run]);
    }
    // next returns false on a read error as well as at end of file, so the two cases are told
    // apart here.
    if (reader.failed()) return path + ": read error";
    return {};
}

} // namespace dramolex::sweep
