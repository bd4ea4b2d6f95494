#include "random/glibc_random.h"

#include <atomic>
#include <cstddef>

namespace dramolex::random {

namespace baseline {
void fillBlock(uint32_t* values, int from, int to);
}
#if DRAMOLEX_TARGET_CLONES
namespace v3 {
void fillBlock(uint32_t* values, int from, int to);
}
namespace v4 {
void fillBlock(uint32_t* values, int from, int to);
}
#endif

namespace {

using Fill = void (*)(uint32_t*, int, int);

Fill fillOf(Target target)
{
    switch (target) {
#if DRAMOLEX_TARGET_CLONES
    case Target::x86_64_v4:
        return &v4::fillBlock;
    case Target::x86_64_v3:
        return &v3::fillBlock;
#endif
    case Target::baseline:
        return &baseline::fillBlock;
    default:
        return nullptr;
    }
}

struct ActiveFill {
    std::atomic<Target> target{bestTarget()};
    std::atomic<Fill> fill{fillOf(bestTarget())};
};

// Set once at first use; only tests change it, between runs.
ActiveFill& active()
{
    static ActiveFill a;
    return a;
}

} // namespace

Target generatorTarget()
{
    return active().target.load(std::memory_order_relaxed);
}

bool useGeneratorTargetForTesting(Target target)
{
    const Fill f = fillOf(target);
    if (f == nullptr || !processorRuns(target)) return false;
    active().target.store(target, std::memory_order_relaxed);
    active().fill.store(f, std::memory_order_relaxed);
    return true;
}

void GlibcRandom::refill()
{
    if (primed_) {
        for (int i = 0; i < history; ++i)
            values_[static_cast<size_t>(i)] = values_[static_cast<size_t>(blockLength + i)];
        active().fill.load(std::memory_order_relaxed)(values_.data(), history, bufferLength);
    } else {
        // Right after seeding only the 31 values of the table exist.
        for (size_t i = history; i < bufferLength; ++i) values_[i] = values_[i - degree] + values_[i - 3];
        primed_ = true;
    }
    next_ = history;
}

void GlibcRandom::srand(uint32_t seed)
{
    // glibc treats seed 0 as 1 and fills its table with the Park-Miller
    // "minimal standard" generator, computed with Schrage's method on the
    // seed taken as a signed 32-bit value.
    if (seed == 0) seed = 1;
    std::array<uint32_t, degree> table{};
    int32_t word = static_cast<int32_t>(seed);
    table[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < degree; ++i) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        table[static_cast<size_t>(i)] = static_cast<uint32_t>(word);
    }
    // glibc's first update adds table[0] into table[3]: in sequence order the
    // table starts at entry 3 and wraps round.
    constexpr int separation = 3;
    for (int i = 0; i < degree; ++i) {
        values_[static_cast<size_t>(history - degree + i)] = table[static_cast<size_t>((i + separation) % degree)];
    }
    primed_ = false;
    next_ = bufferLength;
    // glibc discards the first ten turns of the table.
    for (int i = 0; i < degree * 10; ++i) (void)rand();
}

} // namespace dramolex::random
