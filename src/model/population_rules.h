#pragma once

#include <cstdint>
#include <limits>

// The rules both population classes follow: limits, starting values, the
// chances of the herding events and the seed of the life-span generator.
// Town (the reference) and FastTown (the kernel) read them here, so neither
// depends on the other for a constant.
namespace dramolex::model::rules {

// The desktop program's largest population. The model itself has no limit:
// the research front ends accept any size that memory allows.
constexpr int32_t maxAgents = 16348;

constexpr int32_t noMortality = -1; // average life span meaning "agents never die"
constexpr int32_t noGroup = -1; // group index of an agent in no group
constexpr int32_t initialScore = 100;
constexpr int32_t initialCapital = 100;

// Every herding event is a draw rand() % herdingDraw compared with a chance:
// the leader step happens when r1 < leaderChance (otherwise the group step);
// the leader's opposite side is the target when r2 < oppositeTargetChance; an
// agent off the target switches to it when r3 < switchChance; a grouped agent
// is offered the opposite suggestion when r4 < oppositeSuggestionChance.
constexpr int32_t herdingDraw = 10;
constexpr int32_t leaderChance = 2;
constexpr int32_t oppositeTargetChance = 5;
constexpr int32_t switchChance = 6;
constexpr int32_t oppositeSuggestionChance = 1;

// A grouped agent takes a suggestion only while its capital, as float, is below
// this limit; no limit is set, so every grouped agent may take one.
constexpr float groupCapitalLimit = std::numeric_limits<float>::infinity();

// Each mortal agent's construction seeds the normal generator with this value
// before its one draw.
constexpr uint32_t lifeSpanSeed = 1684623u;

// A life span from a standard normal variate z: avgAge + 5 z in single
// precision, clamped to 1..100 and truncated.
constexpr int32_t lifeSpanFrom(float z, int32_t avgAge)
{
    float v = static_cast<float>(static_cast<double>(z) * 5.0);
    v = static_cast<float>(static_cast<double>(v) + static_cast<double>(static_cast<float>(avgAge)));
    if (v > 100.0f) return 100;
    if (v < 1.0f) return 1;
    return static_cast<int32_t>(v);
}

} // namespace dramolex::model::rules
