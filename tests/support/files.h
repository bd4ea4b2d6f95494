/*
 * Helpers for tests that touch files: one reads a whole file's bytes into a string, and the other
 * gives each test case an empty temporary directory.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace test_support {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh directory per test case, removed afterwards.
inline std::filesystem::path scratchDirectory(const std::string& prefix)
{
    const auto dir = std::filesystem::temp_directory_path() /
        (prefix + "-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything already at this path, such as what a repeated run of the same test would
    // leave.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace test_support
