#pragma once

// Shared by the fuzz tests: how many inputs to try (DRAMOLEX_FUZZ_ITERATIONS,
// a short round by default) and from which seed (DRAMOLEX_FUZZ_SEED), so a
// failure can be replayed with the seed it prints.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace test_support {

inline uint64_t fuzzSetting(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 10);
}

inline uint64_t fuzzIterations(uint64_t fallback)
{
    return fuzzSetting("DRAMOLEX_FUZZ_ITERATIONS", fallback);
}
inline uint64_t fuzzSeed()
{
    return fuzzSetting("DRAMOLEX_FUZZ_SEED", 20261213);
}

// Whether a message line holds a raw control character.
inline bool hasControlCharacter(const std::string& line)
{
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

} // namespace test_support
