#pragma once

#include <cstdint>
#include <span>

// The instruction sets the vector kernels are compiled for. Each kernel file is
// compiled once per target and the best one this processor runs is used; tests
// select each in turn, so every compiled target is checked on the machine that
// runs them (as far as the processor supports it).
namespace dramolex::random {

enum class Target : uint8_t {
    x86_64_v4, // AVX-512
    x86_64_v3, // AVX2, BMI2
    baseline, // whatever the build's default instruction set is
};

// Targets compiled into this program, best first; baseline is always there.
std::span<const Target> builtTargets();

// Whether this processor can run code compiled for the target.
bool processorRuns(Target target);

// The best built target this processor runs.
Target bestTarget();

const char* targetName(Target target);

} // namespace dramolex::random
