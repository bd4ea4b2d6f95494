// The vector pass and its helpers, included once per instruction-set target
// by block_pass_<target>.cpp with DRAMOLEX_KERNEL_TARGET naming the target's
// namespace; the whole file is compiled with that target's options.
// Not a header to include anywhere else.
#include "model/detail/block_pass.h"

#include <algorithm>
#include <type_traits>

#if defined(__BMI2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// The pass works on 16 agents at a time in the compiler's vector types, which
// become one AVX-512 register, two AVX2 registers or four SSE2 registers
// depending on the target the file is compiled for.
#define DRAMOLEX_INLINE [[gnu::always_inline]] inline

namespace dramolex::model::detail::DRAMOLEX_KERNEL_TARGET {

int32_t countOnes(const uint64_t* words, size_t count)
{
    int32_t ones = 0;
    for (size_t w = 0; w < count; ++w) ones += __builtin_popcountll(words[w]);
    return ones;
}

void foldSides(uint64_t* __restrict bits, const int32_t* __restrict draws, size_t count, int lane)
{
    for (size_t k = 0; k < count; ++k) bits[k] |= static_cast<uint64_t>(draws[k] & 1) << lane;
}

int32_t decideOwnSides(const AgentColumns& a, int32_t sti, uint64_t* __restrict decisions)
{
    const size_t words = static_cast<size_t>(a.words);
    // Plane by plane: the history index's planes are one contiguous run.
    {
        const uint64_t* __restrict sides = a.plane(sti, 0);
        const uint64_t* __restrict played = a.playedPlane(0);
        for (size_t w = 0; w < words; ++w) decisions[w] = sides[w] & played[w];
    }
    for (int32_t s = 1; s < a.numStrategies; ++s) {
        const uint64_t* __restrict sides = a.plane(sti, s);
        const uint64_t* __restrict played = a.playedPlane(s);
        for (size_t w = 0; w < words; ++w) decisions[w] |= sides[w] & played[w];
    }
    int32_t ones = 0;
    for (size_t w = 0; w < words; ++w) ones += __builtin_popcountll(decisions[w]);
    return ones;
}

#if DRAMOLEX_SIMD

// The helpers below are always inlined, so no vector crosses a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12's AVX-512 max intrinsics start from an "undefined" vector that its
// flow analysis reports as uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

// Sixteen agents' values in one vector: one AVX-512 register, two AVX2
// registers or four SSE2 registers, depending on the clone.
using Lane16 = int32_t __attribute__((vector_size(64)));
using Double16 = double __attribute__((vector_size(128)));
constexpr int chunk = 16;
constexpr int chunks = 64 / chunk;

constexpr Lane16 laneBit = {1 << 0, 1 << 1, 1 << 2,  1 << 3,  1 << 4,  1 << 5,  1 << 6,  1 << 7,
                            1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14, 1 << 15};

DRAMOLEX_INLINE Lane16 load(const int32_t* p)
{
    Lane16 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
DRAMOLEX_INLINE void store(int32_t* p, Lane16 v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
// A shuffle of lane 0 into every lane: GCC builds an initializer of sixteen
// copies lane by lane inside large loops.
DRAMOLEX_INLINE Lane16 splat(int32_t x)
{
    return __builtin_shuffle(Lane16{x}, Lane16{});
}

// -1 in the lanes whose bit is set in the low 16 bits of bits, else 0.
DRAMOLEX_INLINE Lane16 expand(uint32_t bits)
{
    return (splat(static_cast<int32_t>(bits)) & laneBit) != 0;
}

// The lanes of a -1/0 mask as 16 bits: one sign-bit mask per quarter, which
// every x86-64 processor has; a generic shuffle tree compiles to lane-by-lane
// inserts.
DRAMOLEX_INLINE uint32_t gather(Lane16 mask)
{
#if defined(__SSE2__)
    __m128 quarter[4];
    __builtin_memcpy(quarter, &mask, sizeof mask);
    return static_cast<uint32_t>(_mm_movemask_ps(quarter[0]) | _mm_movemask_ps(quarter[1]) << 4 |
                                 _mm_movemask_ps(quarter[2]) << 8 | _mm_movemask_ps(quarter[3]) << 12);
#else
    Lane16 v = mask & laneBit;
    v |= __builtin_shuffle(v, Lane16{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7});
    v |= __builtin_shuffle(v, Lane16{4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11});
    v |= __builtin_shuffle(v, Lane16{2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13});
    v |= __builtin_shuffle(v, Lane16{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14});
    return static_cast<uint32_t>(v[0]);
#endif
}

// Truncated sum / slots in every lane. The product with the reciprocal is
// within 2^-25 of the quotient for sums below 2^31, and a quotient that is not
// whole lies at least 1/16 from the next integer, so nudging by 2^-20 towards
// larger magnitude makes the truncation exact.
DRAMOLEX_INLINE Lane16 averages(Lane16 sum, double reciprocal)
{
    constexpr double nudge = 1.0 / (1 << 20);
    const Double16 wide = __builtin_convertvector(sum, Double16);
    const Double16 signs = __builtin_convertvector((sum < 0) * 2 + 1, Double16); // -1 or +1
    return __builtin_convertvector(wide * reciprocal + signs * nudge, Lane16);
}

struct BlockLanes {
    alignas(64) int32_t average[64];
    alignas(64) int32_t top[64];
    alignas(64) int32_t tied[64];
    alignas(64) int32_t before[64];
    alignas(64) int64_t grouped[chunk];
    alignas(64) int64_t ungrouped[chunk];
};

} // namespace

uint64_t ageWord(int32_t* age, const int32_t* lifeSpan)
{
    uint64_t reached = 0;
#pragma GCC unroll 4
    for (int c = 0; c < chunks; ++c) {
        const Lane16 older = load(age + c * chunk) + 1;
        store(age + c * chunk, older);
        reached |= static_cast<uint64_t>(gather(older == load(lifeSpan + c * chunk))) << (c * chunk);
    }
    return reached;
}

// Bits of bits deposited, lowest first, into the set bits of mask: bit i of
// bits goes to the i-th lowest set bit of mask.
DRAMOLEX_INLINE uint64_t deposit(uint64_t bits, uint64_t mask)
{
#if defined(__BMI2__)
    return _pdep_u64(bits, mask);
#else
    uint64_t out = 0;
    for (uint64_t m = mask; m != 0; m &= m - 1, bits >>= 1) out |= (bits & 1) != 0 ? m & (~m + 1) : 0;
    return out;
#endif
}

using Long16 = int64_t __attribute__((vector_size(128)));

DRAMOLEX_INLINE int64_t total(Long16 v)
{
    int64_t sum = 0;
    for (int j = 0; j < chunk; ++j) sum += v[j];
    return sum;
}

// The learning step of the standard game: two slots, the best current score
// played, no replacement. Nothing but a tie draws, so per word the pass
// updates both rows, capital and record in lanes, and the played slot is the
// word of "slot 1 ahead" plus, in the tied lanes, the low bits of the next
// draws deposited in agent order. Both scores start at 100 and move by one a
// round, so their sum is even and the truncated average is exactly half of it.
void learnTwoBest(AgentColumns& a, Learning& learning, const uint64_t* decisions, int32_t result, int32_t sti,
                  LearningTotals& totals)
{
    const int32_t words = a.words;
    const auto tail = static_cast<uint32_t>(a.numAgents) % 64;
    const uint64_t flip = result != 0 ? 0 : ~uint64_t{0};
    const uint64_t* plane0 = a.plane(sti, 0);
    const uint64_t* plane1 = a.plane(sti, 1);
    uint64_t* played0 = a.playedPlane(0);
    uint64_t* played1 = a.playedPlane(1);
    int32_t* row0 = a.scoreRow(0);
    int32_t* row1 = a.scoreRow(1);
    Lane16 best = splat(totals.bestRecord);
    Long16 pairSum = {};
    Long16 groupedSum = {};
    Long16 ungroupedSum = {};
    const bool capitalTotals = totals.capitalTotals;

    auto pass = [&](int32_t w, auto partial) __attribute__((always_inline))
    {
        const size_t base = static_cast<size_t>(w) * 64;
        const uint64_t live = partial ? (uint64_t{1} << tail) - 1 : ~uint64_t{0};
        const uint64_t right0 = plane0[w] ^ flip;
        const uint64_t right1 = plane1[w] ^ flip;
        const uint64_t won = decisions[w] ^ flip;
        const uint64_t inGroup = a.grouped[static_cast<size_t>(w)];
        uint64_t ahead = 0;
        uint64_t tied = 0;
        Lane16 pairs = {};
        Lane16 groupedCapital = {};
        Lane16 ungroupedCapital = {};
#if defined(__AVX512F__)
        // The same in AVX-512 masks: a bit word is a lane mask as it stands.
        const __m512i unit = _mm512_set1_epi32(1);
        const __m512i two = _mm512_set1_epi32(2);
        __m512i bestLanes = _mm512_loadu_si512(&best);
        __m512i pairLanes = _mm512_setzero_si512();
#pragma GCC unroll 4
        for (int c = 0; c < chunks; ++c) {
            const size_t at = base + static_cast<size_t>(c * chunk);
            const int shift = c * chunk;
            const auto alive = static_cast<__mmask16>(live >> shift);
            const __m512i down0 = _mm512_sub_epi32(_mm512_loadu_si512(row0 + at), unit);
            const __m512i down1 = _mm512_sub_epi32(_mm512_loadu_si512(row1 + at), unit);
            const __m512i s0 = _mm512_mask_add_epi32(down0, static_cast<__mmask16>(right0 >> shift), down0, two);
            const __m512i s1 = _mm512_mask_add_epi32(down1, static_cast<__mmask16>(right1 >> shift), down1, two);
            _mm512_storeu_si512(row0 + at, s0);
            _mm512_storeu_si512(row1 + at, s1);
            int32_t* capitalAt = a.capital.data() + at;
            const __m512i down = _mm512_sub_epi32(_mm512_loadu_si512(capitalAt), unit);
            const __m512i capital = _mm512_mask_add_epi32(down, static_cast<__mmask16>(won >> shift), down, two);
            _mm512_storeu_si512(capitalAt, capital);
            if (capitalTotals) {
                Lane16 lanes;
                __builtin_memcpy(&lanes, &capital, sizeof lanes);
                const Lane16 grouped = expand(static_cast<uint32_t>(inGroup >> shift));
                groupedCapital += lanes & grouped;
                ungroupedCapital +=
                    lanes & ~grouped & (partial ? expand(static_cast<uint32_t>(live >> shift)) : splat(-1));
            }
            const __m512i top = _mm512_max_epi32(s0, s1);
            int32_t* recordAt = a.record.data() + at;
            const __m512i record = _mm512_loadu_si512(recordAt);
            const __m512i nowRecord = _mm512_mask_max_epi32(record, alive, record, top);
            _mm512_storeu_si512(recordAt, nowRecord);
            bestLanes = _mm512_max_epi32(bestLanes, nowRecord);
            pairLanes = _mm512_mask_add_epi32(pairLanes, alive, pairLanes, _mm512_add_epi32(s0, s1));
            ahead |= static_cast<uint64_t>(_mm512_cmpgt_epi32_mask(s1, s0)) << shift;
            tied |= static_cast<uint64_t>(_mm512_cmpeq_epi32_mask(s1, s0)) << shift;
        }
        __builtin_memcpy(&best, &bestLanes, sizeof best);
        __builtin_memcpy(&pairs, &pairLanes, sizeof pairs);
#else
#pragma GCC unroll 4
        for (int c = 0; c < chunks; ++c) {
            const size_t at = base + static_cast<size_t>(c * chunk);
            const int shift = c * chunk;
            const Lane16 alive = partial ? expand(static_cast<uint32_t>(live >> shift)) : splat(-1);
            // Right: -1 - 2 * (-1) = +1; wrong: -1.
            const Lane16 s0 = load(row0 + at) - 1 - (expand(static_cast<uint32_t>(right0 >> shift)) << 1);
            const Lane16 s1 = load(row1 + at) - 1 - (expand(static_cast<uint32_t>(right1 >> shift)) << 1);
            store(row0 + at, s0);
            store(row1 + at, s1);
            int32_t* capitalAt = a.capital.data() + at;
            const Lane16 capital = load(capitalAt) - 1 - (expand(static_cast<uint32_t>(won >> shift)) << 1);
            store(capitalAt, capital);
            if (capitalTotals) {
                const Lane16 grouped = expand(static_cast<uint32_t>(inGroup >> shift));
                groupedCapital += capital & grouped;
                ungroupedCapital += capital & ~grouped & alive;
            }
            const Lane16 top = s1 > s0 ? s1 : s0;
            int32_t* recordAt = a.record.data() + at;
            const Lane16 record = load(recordAt);
            const Lane16 nowRecord = ((top > record) & alive) ? top : record;
            store(recordAt, nowRecord);
            best = nowRecord > best ? nowRecord : best;
            pairs += (s0 + s1) & alive;
            ahead |= static_cast<uint64_t>(gather(s1 > s0)) << shift;
            tied |= static_cast<uint64_t>(gather(s1 == s0)) << shift;
        }
#endif
        tied &= live;
        const uint64_t second = tied != 0 ? deposit(learning.drawParities(__builtin_popcountll(tied)), tied) : 0;
        const uint64_t one = (ahead & live) | second;
        played1[w] = one;
        played0[w] = live & ~one;
        int32_t* slotAt = a.playedSlot.data() + base;
#pragma GCC unroll 4
        for (int c = 0; c < chunks; ++c) store(slotAt + c * chunk, -expand(static_cast<uint32_t>(one >> (c * chunk))));
        // Four chunks of values below 2^27 stay within 32 bits per lane.
        pairSum += __builtin_convertvector(pairs, Long16);
        if (capitalTotals) {
            groupedSum += __builtin_convertvector(groupedCapital, Long16);
            ungroupedSum += __builtin_convertvector(ungroupedCapital, Long16);
        }
    };
    const int32_t whole = tail != 0 ? words - 1 : words;
    for (int32_t w = 0; w < whole; ++w) pass(w, std::false_type{});
    if (tail != 0) pass(whole, std::true_type{});
    int32_t bestRecord = totals.bestRecord;
    for (int j = 0; j < chunk; ++j) bestRecord = std::max(bestRecord, best[j]);
    totals.bestRecord = bestRecord;
    totals.avgScoreSum += total(pairSum) / 2;
    totals.groupedCapital += total(groupedSum);
    totals.ungroupedCapital += total(ungroupedSum);
}

void learnBlocks(AgentColumns& a, Learning& learning, const ModelOptions& options, const uint64_t* decisions,
                 int32_t result, int32_t sti, LearningTotals& totals)
{
    if (a.numStrategies == 2 && options.rule == Rule::best && !options.replacement) {
        learnTwoBest(a, learning, decisions, result, sti, totals);
        return;
    }
    const int32_t words = a.words;
    const auto tail = static_cast<uint32_t>(a.numAgents) % 64;
    const uint64_t flip = result != 0 ? 0 : ~uint64_t{0};
    const Lane16 replacing = splat(options.replacement ? -1 : 0);
    const bool bestRule = options.rule == Rule::best;
    const int32_t slots = a.numStrategies;
    const double reciprocal = 1.0 / slots;
    int64_t avgSum = 0;
    int64_t groupedCapital = 0;
    int64_t ungroupedCapital = 0;
    Lane16 bestRecord = splat(totals.bestRecord);
    BlockLanes l;
    uint64_t right[16];

    // One word of 64 agents; the last, partial word takes the masked form, so
    // whole words pay nothing for the padding.
    auto pass = [&](int32_t w, auto partial) __attribute__((always_inline))
    {
        const size_t base = static_cast<size_t>(w) * 64;
        const uint64_t live = partial ? (uint64_t{1} << tail) - 1 : ~uint64_t{0};
        for (int32_t s = 0; s < slots; ++s) right[s] = a.plane(sti, s)[w] ^ flip;
        const uint64_t won = decisions[w] ^ flip;
        const uint64_t inGroup = a.grouped[static_cast<size_t>(w)];
        uint64_t slowBits = 0;
        uint64_t tieBits = 0;
        uint64_t movedBits = 0;
        Lane16 groupedSum = {};
        Lane16 ungroupedSum = {};

        // Slot by slot over all 64 agents, so each score row is read as one
        // run of four cache lines; the running values stay in registers.
        Lane16 sum[chunks], negative[chunks], top[chunks], first[chunks], tied[chunks];
#pragma GCC unroll 4
        for (int c = 0; c < chunks; ++c) {
            int32_t* row = a.scoreRow(0) + base + c * chunk;
            // Right: -1 - 2 * (-1) = +1; wrong: -1.
            const Lane16 v = load(row) - 1 - (expand(static_cast<uint32_t>(right[0] >> (c * chunk))) << 1);
            store(row, v);
            sum[c] = v;
            negative[c] = v;
            top[c] = v;
            first[c] = Lane16{};
            tied[c] = splat(1);
        }
        for (int32_t s = 1; s < slots; ++s) {
            int32_t* row = a.scoreRow(s) + base;
            const Lane16 slot = splat(s);
#pragma GCC unroll 4
            for (int c = 0; c < chunks; ++c) {
                const Lane16 v =
                    load(row + c * chunk) - 1 - (expand(static_cast<uint32_t>(right[s] >> (c * chunk))) << 1);
                store(row + c * chunk, v);
                sum[c] += v;
                negative[c] |= v;
                const Lane16 above = v > top[c];
                if (bestRule) tied[c] = above ? splat(1) : tied[c] - (v == top[c]);
                first[c] = above ? slot : first[c];
                top[c] = above ? v : top[c];
            }
        }

#pragma GCC unroll 4
        for (int c = 0; c < chunks; ++c) {
            const size_t at = base + static_cast<size_t>(c * chunk);
            const int shift = c * chunk;
            // Padding lanes are scored like agents but never move, draw or
            // count: every mask below is cut to the live lanes.
            const Lane16 alive = partial ? expand(static_cast<uint32_t>(live >> shift)) : splat(-1);
            // Agents the scalar path finishes: a strategy to replace. Under
            // the best rule, a tie at the top needs a draw, taken below in
            // agent order.
            const Lane16 slow = (negative[c] < 0) & replacing & alive;
            const Lane16 tie = bestRule ? ~slow & (tied[c] >= 2) & alive : Lane16{};
            int32_t* recordAt = a.record.data() + at;
            int32_t* playedAt = a.playedSlot.data() + at;
            const Lane16 record = load(recordAt);
            const Lane16 played = load(playedAt);
            const Lane16 beats = (top[c] > record) & alive;
            // The played slot moves with a new record, or under the best rule
            // to the single highest score.
            const Lane16 moves = ~slow & (bestRule ? ~tie & alive : beats);
            const Lane16 nowPlayed = moves ? first[c] : played;
            const Lane16 nowRecord = (~slow & beats) ? top[c] : record;
            store(recordAt, nowRecord);
            store(playedAt, nowPlayed);
            store(l.before + c * chunk, played);
            bestRecord = nowRecord > bestRecord ? nowRecord : bestRecord;
            if (options.replacement) slowBits |= static_cast<uint64_t>(gather(slow)) << shift;
            movedBits |= static_cast<uint64_t>(gather(nowPlayed != played)) << shift;
            if (bestRule) {
                tieBits |= static_cast<uint64_t>(gather(tie)) << shift;
                store(l.top + c * chunk, top[c]);
                store(l.tied + c * chunk, tied[c]);
            }
            store(l.average + c * chunk, averages(sum[c], reciprocal) & alive);

            int32_t* capitalAt = a.capital.data() + at;
            const Lane16 capital = load(capitalAt) - 1 - (expand(static_cast<uint32_t>(won >> shift)) << 1);
            store(capitalAt, capital);
            const Lane16 grouped = expand(static_cast<uint32_t>(inGroup >> shift));
            groupedSum += capital & grouped;
            ungroupedSum += capital & ~grouped & alive;
        }

        for (uint64_t m = movedBits; m != 0; m &= m - 1) {
            const int j = __builtin_ctzll(m);
            const uint64_t bit = uint64_t{1} << j;
            a.playedPlane(l.before[j])[w] &= ~bit;
            a.playedPlane(a.playedSlot[base + static_cast<size_t>(j)])[w] |= bit;
        }
        // Without a strategy to replace, only ties draw: their draws come in
        // one block.
        if (slowBits == 0) {
            if (tieBits != 0) learning.playTied(static_cast<size_t>(w), tieBits, l.top, l.tied);
        }
        for (uint64_t m = slowBits == 0 ? 0 : slowBits | tieBits; m != 0; m &= m - 1) {
            const int j = __builtin_ctzll(m);
            const auto agent = static_cast<int32_t>(base) + j;
            if ((slowBits >> j & 1) != 0) {
                learning.finish(agent);
                l.average[j] = learning.average(agent);
                bestRecord[0] = std::max(bestRecord[0], a.record[static_cast<size_t>(agent)]);
            } else {
                learning.playOneOf(agent, l.top[j], l.tied[j]);
            }
        }
        int64_t blockSum = 0;
        for (int j = 0; j < 64; ++j) blockSum += l.average[j];
        avgSum += blockSum;
        // Four chunks of capitals below 2^26 stay within 32 bits per lane.
        for (int j = 0; j < chunk; ++j) {
            groupedCapital += groupedSum[j];
            ungroupedCapital += ungroupedSum[j];
        }
    };
    const int32_t whole = tail != 0 ? words - 1 : words;
    for (int32_t w = 0; w < whole; ++w) pass(w, std::false_type{});
    if (tail != 0) pass(whole, std::true_type{});
    int32_t best = totals.bestRecord;
    for (int j = 0; j < chunk; ++j) best = std::max(best, bestRecord[j]);
    totals.avgScoreSum += avgSum;
    totals.bestRecord = best;
    totals.groupedCapital += groupedCapital;
    totals.ungroupedCapital += ungroupedCapital;
}

#else

uint64_t ageWord(int32_t* age, const int32_t* lifeSpan)
{
    uint64_t reached = 0;
    for (int j = 0; j < 64; ++j) {
        if (++age[j] == lifeSpan[j]) reached |= uint64_t{1} << j;
    }
    return reached;
}

void learnBlocks(AgentColumns&, Learning& learning, const ModelOptions&, const uint64_t* decisions, int32_t result,
                 int32_t sti, LearningTotals& totals)
{
    learning.learnAll(decisions, result, sti, totals);
}

#endif

extern const Kernels kernels = {&decideOwnSides, &countOnes, &ageWord, &foldSides, &learnBlocks};

} // namespace dramolex::model::detail::DRAMOLEX_KERNEL_TARGET
