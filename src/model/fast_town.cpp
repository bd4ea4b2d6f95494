/*
 * Runs the population side of the fast model on the column store. The constructors settle which
 * normal generator supplies life spans, then createAgents fills the population one 64-agent word
 * at a time. newborns resets capital, age and group, hands the strategy draws to
 * Learning::drawNewborns, and then draws life spans. popControl ages each word, rebirths the lanes
 * it reports, and keeps groupedAlive, the death count and the age histogram.
 */
#include "model/fast_town.h"

#include <algorithm>

#include "model/detail/block_pass.h"
#include "model/detail/learning.h"
#include "model/group.h"

namespace dramolex::model {

// Parameters are named apart from the members they initialise.
FastTown::FastTown(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed)
    : FastTown(agentCount, percentGroupers, lifeSpan, groupCount, seed, ModelOptions{})
{
}

FastTown::FastTown(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
                   random::Ziggurat& normal)
    : FastTown(agentCount, percentGroupers, lifeSpan, groupCount, seed, ModelOptions{}, &normal)
{
}

FastTown::FastTown(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
                   const ModelOptions& modelOptions)
    : FastTown(agentCount, percentGroupers, lifeSpan, groupCount, seed, modelOptions, &random::Ziggurat::processWide())
{
}

FastTown::FastTown(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
                   const ModelOptions& modelOptions, random::Ziggurat& normal)
    : FastTown(agentCount, percentGroupers, lifeSpan, groupCount, seed, modelOptions, &normal)
{
}

// With seeded life spans sharedNormal stays null and ownNormal is seeded from seed; otherwise
// sharedNormal points at the given generator, which the constructors without one set to the
// process-wide one.
FastTown::FastTown(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
                   const ModelOptions& modelOptions, random::Ziggurat* fixedNormal)
    : avgAge(lifeSpan), numAgents(agentCount), numGroups(groupCount), grouperPercent(percentGroupers),
      options(modelOptions), uniform(seed),
      sharedNormal(modelOptions.lifespans == LifeSpans::seeded ? nullptr : fixedNormal),
      ownNormal(modelOptions.lifespans == LifeSpans::seeded ? random::Ziggurat::seededFor(seed) : random::Ziggurat{}),
      capitalLimit(rules::groupCapitalLimit)
{
    // Needs every member above already set, since it reads numAgents, options, numGroups and
    // grouperPercent.
    createAgents();
}

bool FastTown::vectorPassBuilt()
{
    return detail::blockPassBuilt();
}

void FastTown::newborns(size_t word, uint64_t born, detail::AfterEach afterEach)
{
    // m &= m - 1 clears the lowest set bit, so each newborn is visited once in agent order: born
    // 0b1010 in word 2 gives slots 129 and 131.
    for (uint64_t m = born; m != 0; m &= m - 1) {
        const auto slot = static_cast<int32_t>(word * 64) + __builtin_ctzll(m);
        columns.capital[static_cast<size_t>(slot)] = rules::initialCapital;
        columns.age[static_cast<size_t>(slot)] = 0;
        // Reset before drawNewborns, so a group index that afterEach sets during the draws is not
        // overwritten.
        columns.setGroupIndex(slot, rules::noGroup);
    }
    detail::Learning(columns, uniform, options, scratch).drawNewborns(word, born, afterEach);
    // The life spans come from the normal generator, which the strategies'
    // draws do not touch, so they may follow in a second loop.
    for (uint64_t m = born; m != 0; m &= m - 1) {
        const auto slot = word * 64 + static_cast<size_t>(__builtin_ctzll(m));
        if (avgAge == noMortality) {
            columns.lifeSpan[slot] = -1;
        } else {
            random::Ziggurat& z = normal();
            // The generator is set up with rules::lifeSpanSeed before each newborn's draw.
            z.zigset(rules::lifeSpanSeed);
            columns.lifeSpan[slot] = rules::lifeSpanFrom(z.rnor(), avgAge);
        }
    }
}

void FastTown::createAgents()
{
    columns.resize(numAgents, options.strategies, options.memory);
    decisions.assign(static_cast<size_t>(columns.words), 0);
    groups.assign(static_cast<size_t>(numGroups), Group{});
    memberGroup.assign(static_cast<size_t>(numAgents), rules::noGroup);
    // A word of 64 agents at a time, so each bit plane is written once per
    // word; each agent's grouper draws still follow its strategies' draws.
    struct Grouping {
        FastTown* town;
        int32_t quota;
        int32_t grouped = 0;
        // Runs after each agent's strategy draws. Every agent takes one below(100) draw; a group
        // draw follows only when that draw is under grouperPercent and fewer than quota agents are
        // grouped. The quota is numAgents x grouperPercent / 100 in int64, truncated: 1000 agents
        // at 35 give 350.
        static void draw(void* context, int32_t i)
        {
            auto& self = *static_cast<Grouping*>(context);
            FastTown& t = *self.town;
            const int32_t r = t.uniform.below(100);
            if (r < t.grouperPercent && self.grouped < self.quota) {
                const int32_t g = t.uniform.below(t.numGroups);
                t.columns.setGroupIndex(i, g);
                t.memberGroup[static_cast<size_t>(i)] = g;
                t.memberSlots.push_back(i);
                ++self.grouped;
            }
        }
    } grouping{this, static_cast<int32_t>(int64_t{numAgents} * grouperPercent / 100)};
    for (size_t w = 0; w < decisions.size(); ++w) {
        // The last word may be partial: 100 agents give 36 lanes in word 1. The 64 case stands
        // apart because a shift by 64 is undefined.
        const int lanes = std::min(64, numAgents - static_cast<int32_t>(w * 64));
        newborns(w, lanes == 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1, {&Grouping::draw, &grouping});
    }
    const int32_t grouped = grouping.grouped;
    groupedAlive = grouped;
}

void FastTown::popControl()
{
    int32_t deaths = 0;
    for (size_t w = 0; w < decisions.size(); ++w) {
        const size_t base = w * 64;
        const int lanes = std::min(64, numAgents - static_cast<int32_t>(base));
        int32_t* age = columns.age.data() + base;
        // Padding lanes age too but have no life span (-1), so they never die;
        // the mask only guards a wrapped age.
        const uint64_t live = lanes == 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1;
        const uint64_t born = detail::ageWord(age, columns.lifeSpan.data() + base) & live;
        if (born != 0) {
            // Counted from the grouped plane before newborns resets these agents' group index.
            groupedAlive -= __builtin_popcountll(born & columns.grouped[w]);
            deaths += __builtin_popcountll(born);
            newborns(w, born);
        }
        // Runs after the rebirths, so each replaced agent counts at age 0; only live lanes enter
        // the histogram.
        for (int j = 0; j < lanes; ++j) ++report.ageDist[static_cast<size_t>(age[j])];
    }
    report.numDeaths = deaths;
}

} // namespace dramolex::model
