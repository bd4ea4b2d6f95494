// The round engine of FastTown: whole words of 64 agents at a time wherever
// the round allows it.
#include <algorithm>
#include <bit>

#include "model/detail/block_pass.h"
#include "model/detail/learning.h"
#include "model/fast_town.h"
#include "model/round_rules.h"

namespace dramolex::model {

namespace {

// Returns bit j of word as 0 or 1; j must stay below 64, since a larger shift is undefined.
uint64_t bitOf(uint64_t word, uint32_t j)
{
    return (word >> j) & 1u;
}

} // namespace

// The steps run in a fixed order (own sides from sti, herding, winner, learning, aging), and the
// uniform draws follow that order, so moving a step changes every later draw.
const pass_graph& FastTown::turn()
{
    // The index built at the end of the previous round becomes this round's; the first round plays
    // index 0.
    sti = nextSti;
    report.ageDist.fill(0);

    // This count is used only without herding, because herding rewrites decisions and recounts.
    const int32_t ownSideOne = detail::decideOwnSides(columns, sti, decisions.data());
    const int32_t sideOne = grouperPercent != 0 ? herd() : ownSideOne;

    // With 101 agents and 51 on side 1, 51 > 50 gives result 0 and 50 winners; with 100 agents and
    // exactly 50, side 1 wins with 50.
    const rules::Winner winner = rules::decideWinner(sideOne, numAgents);
    report.numWinners = winner.numWinners;
    report.attendance = sideOne;
    report.result = winner.result;

    learn(winner.result);
    // The result enters at bit 0 and the mask drops the oldest one: with 8 indices, sti 5 and
    // result 1 give (10 | 1) & 7 = 3.
    nextSti = ((sti << 1) | winner.result) & (columns.numIndices - 1);

    if (avgAge != noMortality) {
        popControl();
    } else {
        // Without mortality nobody ages, and ageDist stays all zero from the fill above.
        report.numDeaths = 0;
    }
    // Counted after learn, so the round that starts with roundsPlayed at vectorRoundLimit is the
    // first to take the scalar path.
    ++roundsPlayed;
    return report;
}

int32_t FastTown::countSideOne() const
{
    return detail::countOnes(decisions.data(), decisions.size());
}

void FastTown::learn(int32_t result)
{
    detail::Learning learning(columns, uniform, options, scratch);
    detail::LearningTotals totals;
    // capitalGap returns 0 for a single group, so the capital sums are skipped then.
    totals.capitalTotals = numGroups != 1;
    // Scores and capital move by at most 1 a round from at most 100, so
    // before the limit no sum of 16 scores leaves 32 bits and no value
    // saturates: the vector pass needs no overflow checks.
    if (roundsPlayed < vectorRoundLimit) {
        detail::learnBlocks(columns, learning, options, decisions.data(), result, sti, totals);
    } else {
        learning.learnAll(decisions.data(), result, sti, totals);
    }
    // capitalGap expects one more than the number of set grouped bits, hence the 1.
    const int32_t groupedCount = 1 + detail::countOnes(columns.grouped.data(), columns.grouped.size());
    report.capitalGap =
        rules::capitalGap(totals.groupedCapital, groupedCount, totals.ungroupedCapital, numAgents, numGroups);
    report.avgStratScore = static_cast<double>(totals.avgScoreSum) / static_cast<double>(numAgents);
    report.bestStratScore = static_cast<double>(totals.bestRecord);
}

int32_t FastTown::herd()
{
    return uniform.below(rules::herdingDraw) < rules::leaderChance ? leaderStep() : groupStep();
}

int32_t FastTown::leaderStep()
{
    const int32_t* capital = columns.capital.data();
    // max_element returns the first of equal maxima, so ties go to the lowest slot.
    const auto richest = static_cast<int32_t>(std::max_element(capital, capital + numAgents) - capital);
    const auto richestDecision = static_cast<int32_t>(
        bitOf(decisions[detail::AgentColumns::wordOf(richest)], static_cast<uint32_t>(richest) % 64));
    // With a draw below 5 of 10 the target is the side the richest agent did not take.
    const int32_t target =
        uniform.below(rules::herdingDraw) < rules::oppositeTargetChance ? 1 - richestDecision : richestDecision;

    // One draw per agent whose side differs from the target, in agent order.
    const size_t words = decisions.size();
    const uint32_t tail = static_cast<uint32_t>(numAgents) % 64;
    // Masks the padding bits past numAgents in the last word: 100 agents give tail 36 and the low
    // 36 bits; 128 agents give tail 0 and all bits.
    const uint64_t lastMask = tail == 0 ? ~uint64_t{0} : (uint64_t{1} << tail) - 1;
    int32_t differing = 0;
    for (size_t w = 0; w < words; ++w) {
        const uint64_t valid = w + 1 == words ? lastMask : ~uint64_t{0};
        // The count comes first so all draws are taken in one bulk call; the loop below must
        // consume exactly this many.
        differing += std::popcount((target == 1 ? ~decisions[w] : decisions[w]) & valid);
    }
    std::vector<int32_t>& draws = scratch.draws;
    draws.resize(static_cast<size_t>(differing));
    uniform.take(draws.data(), draws.size());
    const int32_t* draw = draws.data();
    for (size_t w = 0; w < words; ++w) {
        const uint64_t valid = w + 1 == words ? lastMask : ~uint64_t{0};
        uint64_t differs = (target == 1 ? ~decisions[w] : decisions[w]) & valid;
        uint64_t switching = 0;
        while (differs != 0) {
            // Isolates the lowest set bit, e.g. 0b1100 gives 0b0100, so draws are consumed in
            // ascending slot order.
            const uint64_t lowest = differs & (~differs + 1);
            // A draw below 6 of 10 switches the agent to the target.
            switching |= *draw++ % rules::herdingDraw < rules::switchChance ? lowest : 0;
            differs ^= lowest;
        }
        decisions[w] = target == 1 ? decisions[w] | switching : decisions[w] & ~switching;
    }
    return countSideOne();
}

int32_t FastTown::groupStep()
{
    // Once no grouped agent lives, nobody reads a suggestion again (newborns
    // join no group), and the step draws nothing: skipping it is exact.
    if (groupedAlive == 0) return countSideOne();

    tallies.assign(groups.size(), Group::Tally{});
    // memberSlots is in slot order, so each tally keeps the earliest of equally rich members as
    // its richest.
    for (const int32_t slot : memberSlots) {
        const auto decision = static_cast<int32_t>(
            bitOf(decisions[detail::AgentColumns::wordOf(slot)], static_cast<uint32_t>(slot) % 64));
        tallies[static_cast<size_t>(memberGroup[static_cast<size_t>(slot)])].add(
            columns.capital[static_cast<size_t>(slot)], decision);
    }
    // A group whose tally saw nobody keeps its previous suggestions.
    for (size_t g = 0; g < groups.size(); ++g) groups[g].decide(tallies[g]);

    // One draw per agent still in a group, in agent order.
    std::vector<int32_t>& draws = scratch.draws;
    // The loop below takes one draw per set bit of columns.grouped, so that bit count must equal
    // groupedAlive.
    draws.resize(static_cast<size_t>(groupedAlive));
    uniform.take(draws.data(), draws.size());
    const int32_t* draw = draws.data();
    for (size_t w = 0; w < decisions.size(); ++w) {
        uint64_t members = columns.grouped[w];
        uint64_t word = decisions[w];
        while (members != 0) {
            const auto j = static_cast<uint32_t>(std::countr_zero(members));
            members &= members - 1;
            const size_t slot = w * 64 + j;
            const Group& group = groups[static_cast<size_t>(columns.groupIndex[slot])];
            // A draw below 1 of 10 offers the opposite suggestion.
            const int32_t proposal = *draw++ % rules::herdingDraw < rules::oppositeSuggestionChance
                ? group.getOppositeSuggestion()
                : group.get_suggestion();
            // The capital goes through float to match the rule's single-precision comparison.
            const double capital = static_cast<float>(columns.capital[slot]);
            if (capital < static_cast<double>(capitalLimit)) {
                // Replaces bit j with the proposal, which must be 0 or 1.
                word = (word & ~(uint64_t{1} << j)) | (static_cast<uint64_t>(proposal) << j);
            }
        }
        decisions[w] = word;
    }
    return countSideOne();
}

} // namespace dramolex::model
