/*
 * Routes each free block-pass function through the kernel table of one instruction-set target. A
 * function-local static pairs the target with its table. Both start at the processor's best target
 * on first use. Every forwarding function reads the table with a relaxed load and calls through
 * it. The test hook stores a new pair only after checking that the target's table exists in this
 * build and that the processor can run it.
 */
#include "model/detail/block_pass.h"

#include <atomic>

namespace dramolex::model::detail {

namespace baseline {
extern const Kernels kernels;
}
#if DRAMOLEX_TARGET_CLONES
namespace v3 {
extern const Kernels kernels;
}
namespace v4 {
extern const Kernels kernels;
}
#endif

namespace {

// Returns null for any target with no table in this build, such as v3 or v4 when target clones are
// not compiled; callers treat null as unavailable.
const Kernels* kernelsOf(random::Target target)
{
    switch (target) {
#if DRAMOLEX_TARGET_CLONES
    case random::Target::x86_64_v4:
        return &v4::kernels;
    case random::Target::x86_64_v3:
        return &v3::kernels;
#endif
    case random::Target::baseline:
        return &baseline::kernels;
    default:
        return nullptr;
    }
}

struct Active {
    std::atomic<random::Target> target{random::bestTarget()};
    // use() dereferences this pointer unchecked, so the best target must always have a table in
    // the build.
    std::atomic<const Kernels*> kernels{kernelsOf(random::bestTarget())};
};

// Set once at first use; only tests change it, between runs.
Active& active()
{
    static Active a;
    return a;
}

const Kernels& use()
{
    return *active().kernels.load(std::memory_order_relaxed);
}

} // namespace

random::Target kernelTarget()
{
    return active().target.load(std::memory_order_relaxed);
}

bool useKernelTargetForTesting(random::Target target)
{
    const Kernels* k = kernelsOf(target);
    // Both checks come before either store, so a rejected target leaves the running pair
    // unchanged.
    if (k == nullptr || !random::processorRuns(target)) return false;
    active().target.store(target, std::memory_order_relaxed);
    active().kernels.store(k, std::memory_order_relaxed);
    return true;
}

bool blockPassBuilt()
{
    // Reports only the build option; which target's kernels run is kernelTarget().
    return DRAMOLEX_SIMD != 0;
}

int32_t decideOwnSides(const AgentColumns& a, int32_t sti, uint64_t* decisions)
{
    return use().decideOwnSides(a, sti, decisions);
}

int32_t countOnes(const uint64_t* words, size_t count)
{
    return use().countOnes(words, count);
}

uint64_t ageWord(int32_t* age, const int32_t* lifeSpan)
{
    return use().ageWord(age, lifeSpan);
}

void foldSides(uint64_t* bits, const int32_t* draws, size_t count, int lane)
{
    use().foldSides(bits, draws, count, lane);
}

void learnBlocks(AgentColumns& a, Learning& learning, const ModelOptions& options, const uint64_t* decisions,
                 int32_t result, int32_t sti, LearningTotals& totals)
{
    use().learnBlocks(a, learning, options, decisions, result, sti, totals);
}

} // namespace dramolex::model::detail
