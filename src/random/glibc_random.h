#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "random/targets.h"

namespace dramolex::random {

// Uniform integer source whose srand/rand sequence is the GNU C library's
// default (TYPE_3 additive feedback, x[n] = x[n-31] + x[n-3], output x >> 1).
// Owned by its user instead of being process-wide, so no other code can
// disturb a run, and it takes no lock. Values are made 4096 at a time by a vector
// block generator, which keeps the per-draw cost to a load and a shift.
class GlibcRandom {
public:
    // Values kept from the previous block, and values per block.
    static constexpr int blockHistory = 48;
    static constexpr int blockValues = 4096;
    static constexpr int32_t maxValue = 2147483647;

    explicit GlibcRandom(uint32_t seed = 1) { srand(seed); }

    void srand(uint32_t seed);

    // Next value in 0 .. maxValue, as glibc's rand() would return it.
    int32_t rand()
    {
        if (next_ == bufferLength) refill();
        return static_cast<int32_t>(values_[next_++] >> 1);
    }

    // The next n values of rand(), in order, into out. Cheaper per value than
    // n calls where the caller's loop also writes memory.
    void take(int32_t* out, size_t n)
    {
        while (n > 0) {
            if (next_ == bufferLength) refill();
            size_t chunk = static_cast<size_t>(bufferLength - next_);
            if (chunk > n) chunk = n;
            const uint32_t* from = values_.data() + next_;
            for (size_t i = 0; i < chunk; ++i) out[i] = static_cast<int32_t>(from[i] >> 1);
            next_ += static_cast<int>(chunk);
            out += chunk;
            n -= chunk;
        }
    }

    // rand() % 2 of the next count draws (count at most 64), the first in bit 0.
    uint64_t parities(int count)
    {
        uint64_t bits = 0;
        int i = 0;
        while (i < count) {
            if (next_ == bufferLength) refill();
            const int end = next_ + (count - i) < bufferLength ? next_ + (count - i) : bufferLength;
            for (; next_ < end; ++next_, ++i) bits |= static_cast<uint64_t>((values_[next_] >> 1) & 1) << i;
        }
        return bits;
    }

    // rand() % k, the only way the model reduces a draw.
    int32_t below(int32_t k) { return rand() % k; }

private:
    static constexpr int degree = 31;
    // Each block is computed from the history values before it, in vector
    // lanes (see glibc_block_impl.h: the nearest term is 18 back, the furthest
    // 46).
    static constexpr int history = blockHistory;
    static constexpr int blockLength = blockValues;
    static constexpr int bufferLength = history + blockLength;

    void refill();

    // values_[0 .. history) are the last values before the current block.
    std::array<uint32_t, bufferLength> values_{};
    int next_ = bufferLength;
    bool primed_ = false;
};

// The instruction-set target whose block generator runs: the best one the
// processor supports, unless a test chose another.
Target generatorTarget();

// For tests: make blocks with the given target's generator from now on.
// Returns false, and changes nothing, when the target is not built or this
// processor cannot run it.
bool useGeneratorTargetForTesting(Target target);

} // namespace dramolex::random
