/*
 * Builds the reference population and replaces its dead. The public constructors all lead to one
 * private constructor that chooses the life-span generator, then groups are created before agents,
 * since making an agent registers it with a group. Agents take uniform draws in slot order, so the
 * order of creation and replacement fixes every later draw.
 */
#include "model/town.h"

#include "random/ziggurat.h"

namespace dramolex::model {

// Parameters are named apart from the members they initialise.
Town::Town(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed)
    : Town(agentCount, percentGroupers, lifeSpan, groupCount, seed, ModelOptions{})
{
}

Town::Town(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
           random::Ziggurat& normalSource)
    : Town(agentCount, percentGroupers, lifeSpan, groupCount, seed, ModelOptions{}, &normalSource)
{
}

Town::Town(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
           const ModelOptions& modelOptions)
    : Town(agentCount, percentGroupers, lifeSpan, groupCount, seed, modelOptions, &random::Ziggurat::processWide())
{
}

Town::Town(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
           const ModelOptions& modelOptions, random::Ziggurat& normalSource)
    : Town(agentCount, percentGroupers, lifeSpan, groupCount, seed, modelOptions, &normalSource)
{
}

// With seeded life spans the shared pointer is null, so normalSource picks ownNormal; otherwise
// ownNormal is default-built and not read.
Town::Town(int32_t agentCount, int32_t percentGroupers, int32_t lifeSpan, int32_t groupCount, uint32_t seed,
           const ModelOptions& modelOptions, random::Ziggurat* fixedNormal)
    : avgAge(lifeSpan), numAgents(agentCount), numGroups(groupCount), grouperPercent(percentGroupers),
      options(modelOptions), uniform(seed),
      sharedNormal(modelOptions.lifespans == LifeSpans::seeded ? nullptr : fixedNormal),
      ownNormal(modelOptions.lifespans == LifeSpans::seeded ? random::Ziggurat::seededFor(seed) : random::Ziggurat{})
{
    createGroups(numGroups);
    createAgents(numAgents);
}

std::array<int32_t, 3> Town::getHistory() const
{
    return {static_cast<int32_t>(history & 1u), static_cast<int32_t>((history >> 1) & 1u),
            static_cast<int32_t>((history >> 2) & 1u)};
}

Agent Town::newAgent()
{
    // Immortal agents take no normal draw.
    if (avgAge == noMortality) return Agent(uniform, options);
    return Agent(avgAge, uniform, normalSource(), options);
}

void Town::createGroups(int32_t numGrps)
{
    groups_.assign(static_cast<size_t>(numGrps), Group{});
}

void Town::createAgents(int32_t count)
{
    // Truncates through int64: 101 agents at 30% give 3030 / 100 = 30.
    const auto quota = static_cast<int32_t>(int64_t{count} * grouperPercent / 100);
    int32_t grouped = 0;
    agents_.reserve(static_cast<size_t>(count));
    memberGroup.assign(static_cast<size_t>(count), Agent::noGroup);
    for (int32_t i = 0; i < count; ++i) {
        Agent& agent = agents_.emplace_back(newAgent());
        // Every agent takes this draw even once the quota is full, so the sequence does not depend
        // on how many joined; fewer than quota may join.
        const int32_t r = uniform.below(100);
        if (r < grouperPercent && grouped < quota) {
            agent.allocateGroup(numGroups, uniform);
            groups_[static_cast<size_t>(agent.getGroupIndex())].addAgent(i);
            memberGroup[static_cast<size_t>(i)] = agent.getGroupIndex();
            ++grouped;
            ++groupedAlive;
        } else {
            agent.setGroupIndex(Agent::noGroup);
        }
    }
}

void Town::popControl()
{
    int32_t deaths = 0;
    for (Agent& agent : agents_) {
        // A dead agent's replacement is not added to any member list, so groupedAlive only falls
        // here.
        if (agent.aging() == 0) {
            if (agent.getGroupIndex() != Agent::noGroup) --groupedAlive;
            agent = Agent(avgAge, uniform, normalSource(), options);
            ++deaths;
        }
        // Ages are counted after replacement, so a newborn's age is counted this round.
        ++report.ageDist[static_cast<size_t>(agent.getAge())];
    }
    report.numDeaths = deaths;
}

} // namespace dramolex::model
