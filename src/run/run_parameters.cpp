/*
 * Checks a population's parameters against the window's ranges and builds either population from
 * the same six values, so a Town and a Population made from one RunParameters share their agents,
 * groups, seed and model options.
 */
#include "run/run_parameters.h"

namespace dramolex::run {

std::string rangeError(const RunParameters& p)
{
    if (p.numAgents < 1 || p.numAgents > model::Town::maxAgents) {
        return "number of agents outside 1 to " + std::to_string(model::Town::maxAgents);
    }
    if (p.grouperPercent < 0 || p.grouperPercent > mostGrouperPercent) return "grouper percentage outside 0 to 100";
    if (p.avgAge != model::Town::noMortality && (p.avgAge < shortestAvgAge || p.avgAge > longestAvgAge)) {
        return "average life span outside 1 to 100";
    }
    // One group is always accepted, even with a single agent, where maxGroups is 0; otherwise 7
    // agents allow at most 3 groups.
    if (p.numGroups != 1 && (p.numGroups < 1 || p.numGroups > maxGroups(p.numAgents))) {
        return "number of groups outside 1 to " + std::to_string(maxGroups(p.numAgents));
    }
    return {};
}

model::Town makeTown(const RunParameters& p)
{
    return model::Town(p.numAgents, p.grouperPercent, p.avgAge, p.numGroups, p.seed, p.model);
}

std::unique_ptr<model::Population> makePopulation(const RunParameters& p)
{
    return std::make_unique<model::Population>(p.numAgents, p.grouperPercent, p.avgAge, p.numGroups, p.seed, p.model);
}

} // namespace dramolex::run
