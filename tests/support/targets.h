#pragma once

#include <gtest/gtest.h>
#include <string>

#include "random/targets.h"

namespace dramolex::test {

// Parameterised tests run once per instruction-set level built into this
// binary; each instance is named after its level ("x86_64_v4", ...).
inline auto builtTargetValues()
{
    return ::testing::ValuesIn(random::builtTargets().begin(), random::builtTargets().end());
}

inline std::string targetTestName(const ::testing::TestParamInfo<random::Target>& target)
{
    std::string name = random::targetName(target.param);
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
}

} // namespace dramolex::test
