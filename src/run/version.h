#pragma once

#include <string>
#include <string_view>

namespace dramolex::run {

// The project's version ("1.0.0") and the git commit the build was
// configured from ("unknown" outside a git checkout).
std::string_view programVersion();
std::string_view gitCommit();

// What every program prints for --version: "dramolex-run 1.0.0 (commit abc1234)",
// the commit shortened to seven digits, or "(commit unknown)".
std::string versionLine(std::string_view program);

} // namespace dramolex::run
