/*
 * Lists the instruction-set targets compiled in, best first, and answers whether this processor
 * can run each; bestTarget walks that list and returns the first target the processor accepts, so
 * it falls back to baseline when neither x86-64 level is supported.
 */
#include "random/targets.h"

#include <array>

namespace dramolex::random {

namespace {

#if DRAMOLEX_TARGET_CLONES
constexpr std::array<Target, 3> built = {Target::x86_64_v4, Target::x86_64_v3, Target::baseline};
#else
constexpr std::array<Target, 1> built = {Target::baseline};
#endif

} // namespace

std::span<const Target> builtTargets()
{
    return built;
}

bool processorRuns(Target target)
{
#if DRAMOLEX_TARGET_CLONES
    // Fills in the feature data that __builtin_cpu_supports reads before any of the checks below.
    __builtin_cpu_init();
    switch (target) {
    case Target::x86_64_v4:
        return __builtin_cpu_supports("x86-64-v4") != 0;
    case Target::x86_64_v3:
        return __builtin_cpu_supports("x86-64-v3") != 0;
    case Target::baseline:
        return true;
    }
    return false;
#else
    return target == Target::baseline;
#endif
}

Target bestTarget()
{
    for (const Target t : built) {
        if (processorRuns(t)) return t;
    }
    // Not reached: both builds list baseline, and processorRuns accepts it.
    return Target::baseline;
}

const char* targetName(Target target)
{
    switch (target) {
    case Target::x86_64_v4:
        return "x86-64-v4";
    case Target::x86_64_v3:
        return "x86-64-v3";
    case Target::baseline:
        return "baseline";
    }
    return "unknown";
}

} // namespace dramolex::random
