/*
 * Keeps the per-agent learning state in the agent columns. It gives newborns random sides and a
 * played slot, steps capital and scores each round, and redraws strategies whose score fell below
 * zero. It then picks the played slot under the record or best rule. Every random choice comes
 * from uniform, in agent order. This lets the block pass hand over only the agents it picks out
 * (finish, playOneOf, playTied, drawParities) while learnAll walks every agent through learn.
 */
#include "model/detail/learning.h"

#include <algorithm>
#include <limits>

#include "model/detail/block_pass.h"
#include "model/detail/saturating.h"
#include "model/population_rules.h"

namespace dramolex::model::detail {

// newborns is a lane mask within word w; for each set lane the newborn's columns are reset, and
// all their side bits are written into the planes after the loop.
void Learning::drawNewborns(size_t w, uint64_t newborns, AfterEach afterEach)
{
    const int32_t slots = a.numStrategies;
    const int32_t indices = a.numIndices;
    const size_t sides = static_cast<size_t>(slots) * static_cast<size_t>(indices);
    // Under the best rule all slots tie at 100, so a newborn with two or more
    // slots draws the one it plays right after its strategies.
    const bool chooses = options.rule == Rule::best && slots >= 2;
    // For example, 2 slots and memory 2 give 4 indices, so 8 side draws plus one slot draw make 9
    // per newborn.
    const size_t perNewborn = sides + (chooses ? 1 : 0);
    std::vector<int32_t>& draws = scratch.draws;
    std::vector<uint64_t>& bits = scratch.bits;
    draws.resize(perNewborn);
    // Zeroed on each call because foldSides only ORs bits in.
    bits.assign(sides, 0);
    const int32_t* draw = draws.data();
    for (uint64_t m = newborns; m != 0; m &= m - 1) {
        const int j = __builtin_ctzll(m);
        uniform.take(draws.data(), perNewborn);
        foldSides(bits.data(), draw, sides, j);
        const auto agent = static_cast<int32_t>(w * AgentColumns::laneBits) + j;
        for (int32_t s = 0; s < slots; ++s) a.score(s, agent) = rules::initialScore;
        a.record[static_cast<size_t>(agent)] = rules::initialScore;
        a.setPlayed(agent, chooses ? draw[sides] % slots : 0);
        // The callback runs before the loop below writes the newborns' planes, so it sees the
        // agent's scores, record and played slot but not its new sides.
        if (afterEach.call != nullptr) afterEach.call(afterEach.context, agent);
    }
    // Draw k of a newborn is slot k / indices, history index k % indices.
    for (int32_t h = 0; h < indices; ++h) {
        for (int32_t s = 0; s < slots; ++s) {
            uint64_t& word = a.plane(h, s)[w];
            // bits holds bits only in newborn lanes, so clearing those lanes first leaves every
            // other agent's sides as they were.
            word = (word & ~newborns) |
                bits[static_cast<size_t>(s) * static_cast<size_t>(indices) + static_cast<size_t>(h)];
        }
    }
}

// Only the slot's sides and score are reset; the record and the played slot stay as they are.
void Learning::redraw(int32_t agent, int32_t slot)
{
    std::vector<int32_t>& draws = scratch.draws;
    const size_t count = static_cast<size_t>(a.numIndices);
    draws.resize(count);
    uniform.take(draws.data(), count);
    for (int32_t h = 0; h < a.numIndices; ++h) a.setSide(agent, slot, h, draws[static_cast<size_t>(h)] & 1);
    a.score(slot, agent) = rules::initialScore;
}

// The scan finds the top score, the lowest slot holding it, and how many slots share it; with
// scores 5, 7, 7 that gives top 7, first 1 and tied 2.
void Learning::choosePlayed(int32_t agent)
{
    const size_t i = static_cast<size_t>(agent);
    int32_t top = a.score(0, agent);
    int32_t first = 0;
    int32_t tied = 1;
    for (int32_t s = 1; s < a.numStrategies; ++s) {
        const int32_t v = a.score(s, agent);
        if (v > top) {
            top = v;
            first = s;
            tied = 1;
        } else if (v == top) {
            ++tied;
        }
    }
    if (options.rule == Rule::record) {
        // Scanning with "strictly above the record" ends on the lowest slot
        // among the highest scores, and only if it beats the record.
        if (top > a.record[i]) {
            a.record[i] = top;
            a.setPlayed(agent, first);
        }
        return;
    }
    // Under the best rule the record only tracks the top score; the played slot follows the top
    // whether or not it beats the record.
    if (top > a.record[i]) a.record[i] = top;
    if (tied >= 2) {
        playOneOf(agent, top, tied);
    } else {
        a.setPlayed(agent, first);
    }
}

void Learning::playOneOf(int32_t agent, int32_t top, int32_t tied)
{
    playDrawn(agent, top, tied, uniform.rand());
}

void Learning::playTied(size_t w, uint64_t ties, const int32_t* top, const int32_t* tied)
{
    std::vector<int32_t>& draws = scratch.draws;
    draws.resize(static_cast<size_t>(__builtin_popcountll(ties)));
    uniform.take(draws.data(), draws.size());
    const int32_t* draw = draws.data();
    // Both slots tie, so the draw's low bit is the slot and the two played planes are written once
    // for the whole word.
    if (a.numStrategies == 2) {
        // Both slots tie: the draw's low bit is the slot, and the two played
        // planes are written once for the whole word.
        int32_t* playedSlot = a.playedSlot.data() + w * AgentColumns::laneBits;
        uint64_t second = 0;
        for (uint64_t m = ties; m != 0; m &= m - 1) {
            const int j = __builtin_ctzll(m);
            const int32_t slot = *draw++ & 1;
            playedSlot[j] = slot;
            second |= static_cast<uint64_t>(slot) << j;
        }
        uint64_t& first = a.playedPlane(0)[w];
        uint64_t& other = a.playedPlane(1)[w];
        // A tied lane goes to plane 0 when it drew slot 0 and to plane 1 otherwise; lanes outside
        // ties keep their bits.
        first = (first & ~ties) | (ties & ~second);
        other = (other & ~ties) | second;
        return;
    }
    // Draws are consumed lowest lane first, which is agent order within the word.
    for (uint64_t m = ties; m != 0; m &= m - 1) {
        const int j = __builtin_ctzll(m);
        playDrawn(static_cast<int32_t>(w * AgentColumns::laneBits) + j, top[j], tied[j], *draw++);
    }
}

void Learning::playDrawn(int32_t agent, int32_t top, int32_t tied, int32_t draw)
{
    // rand() is never negative, so for a power of two the remainder is a mask.
    int32_t r = (tied & (tied - 1)) == 0 ? draw & (tied - 1) : draw % tied;
    // With every slot tied (always so for two), the r-th tied slot is slot r.
    if (tied == a.numStrategies) {
        a.setPlayed(agent, r);
        return;
    }
    // Counts down through the slots holding top until the r-th one.
    for (int32_t s = 0; s < a.numStrategies; ++s) {
        if (a.score(s, agent) == top && r-- == 0) {
            a.setPlayed(agent, s);
            return;
        }
    }
}

void Learning::finish(int32_t agent)
{
    if (options.replacement) {
        for (int32_t s = 0; s < a.numStrategies; ++s) {
            // Replacement happens before the choice, so a redrawn slot competes at the initial
            // score.
            if (a.score(s, agent) < 0) redraw(agent, s);
        }
    }
    choosePlayed(agent);
}

// Steps capital by whether the agent won and each score by whether that slot's side for sti equals
// result, then finishes the agent and returns its average.
int32_t Learning::learn(int32_t agent, int32_t result, int32_t sti, bool won)
{
    int32_t& capital = a.capital[static_cast<size_t>(agent)];
    capital = saturatingStep(capital, won);
    for (int32_t s = 0; s < a.numStrategies; ++s) {
        int32_t& v = a.score(s, agent);
        v = saturatingStep(v, a.side(agent, s, sti) == result);
    }
    finish(agent);
    return average(agent);
}

void Learning::learnAll(const uint64_t* decisions, int32_t result, int32_t sti, LearningTotals& totals)
{
    for (int32_t i = 0; i < a.numAgents; ++i) {
        const auto slot = static_cast<size_t>(i);
        // An agent wins when its decision bit agrees with result being nonzero.
        const bool won = ((decisions[AgentColumns::wordOf(i)] & AgentColumns::bitOf(i)) != 0) == (result != 0);
        totals.avgScoreSum += learn(i, result, sti, won);
        totals.bestRecord = std::max(totals.bestRecord, a.record[slot]);
        if (a.groupIndex[slot] != rules::noGroup) {
            totals.groupedCapital += a.capital[slot];
        } else {
            totals.ungroupedCapital += a.capital[slot];
        }
    }
}

uint64_t Learning::drawParities(int count)
{
    return uniform.parities(count);
}

int32_t Learning::average(int32_t agent) const
{
    int64_t sum = 0;
    for (int32_t s = 0; s < a.numStrategies; ++s) sum += a.score(s, agent);
    // The sum is 64-bit so many slots cannot overflow; the division truncates toward zero, so a
    // sum of -3 over 2 slots gives -1.
    return static_cast<int32_t>(sum / a.numStrategies);
}

} // namespace dramolex::model::detail
