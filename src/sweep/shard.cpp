/*
 * Parses the --shard value into a Shard, either from "I/N" text or from the Slurm job-array
 * variables read through the injected getEnv. It also builds the file-name suffix that keeps each
 * shard's outputs apart. Both forms end in one shared range check. Any failure returns a
 * ShardParse whose error line names the value and whose shard stays at its default of 0 of 1.
 */
#include "sweep/shard.h"

#include <charconv>

namespace dramolex::sweep {
namespace {

bool parseCount(std::string_view text, uint64_t& into)
{
    // Accepts only decimal digits filling the whole text: "12" gives 12, while "", "12x", "+1" and
    // "-1" fail.
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), into);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string Shard::fileSuffix() const
{
    std::string suffix;
    // A whole sweep keeps the plain names such as summary.csv; shard 0 of 3 gives "-0-of-3".
    if (whole()) return suffix;
    suffix += '-';
    suffix += std::to_string(index);
    suffix += "-of-";
    suffix += std::to_string(count);
    return suffix;
}

ShardParse parseShard(const std::string& text, const std::function<const char*(const char*)>& getEnv)
{
    ShardParse result;
    uint64_t index = 0, count = 0;
    if (text == "slurm") {
        const char* id = getEnv("SLURM_ARRAY_TASK_ID");
        const char* total = getEnv("SLURM_ARRAY_TASK_COUNT");
        const char* minimum = getEnv("SLURM_ARRAY_TASK_MIN");
        uint64_t first = 0;
        if (id == nullptr || total == nullptr) {
            result.error = "--shard slurm: SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT are not set (run it as a job "
                           "array: sbatch --array=0-N)";
            return result;
        }
        // A missing SLURM_ARRAY_TASK_MIN counts as 0. An ID below the minimum is refused here,
        // since the subtraction below would wrap.
        if (!parseCount(id, index) || !parseCount(total, count) ||
            (minimum != nullptr && !parseCount(minimum, first)) || index < first) {
            result.error = std::string("--shard slurm: SLURM_ARRAY_TASK_ID '") + id + "', SLURM_ARRAY_TASK_COUNT '" +
                total + "': not a task of the array";
            return result;
        }
        // Rebases the array so that its first task is shard 0: with --array=5-7, ID 6 and MIN 5
        // give index 1 of count 3.
        index -= first;
    } else {
        const size_t slash = text.find('/');
        if (slash == std::string::npos || !parseCount(std::string_view(text).substr(0, slash), index) ||
            !parseCount(std::string_view(text).substr(slash + 1), count)) {
            result.error = "--shard '" + text + "': expected I/N (0 <= I < N) or slurm";
            return result;
        }
    }
    // count 0 is refused because Shard::owns takes the run modulo count. For "slurm" the computed
    // I/N is shown, since the word alone would not say which numbers were out of range.
    if (count == 0 || index >= count) {
        std::string shown = text;
        if (text == "slurm") {
            shown = std::to_string(index);
            shown += '/';
            shown += std::to_string(count);
        }
        result.error = "--shard '";
        result.error += shown;
        result.error += "': out of range (accepted: I/N with 0 <= I < N)";
        return result;
    }
    result.shard = {index, count};
    return result;
}

} // namespace dramolex::sweep
