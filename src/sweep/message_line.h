#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dramolex::sweep {

// A message as printed on one terminal line: control characters escaped
// (\n, \t, \x1b, ...) so that a config's text cannot split the line or reach
// the terminal as a command, and every quoted '...' text longer than the
// runner's echo limit shortened as values are.
std::string messageLine(std::string_view message);

// The messages to print for a list of problems: all of them up to `most`,
// else the first `most` and one line with how many more there are.
std::vector<std::string> firstProblems(const std::vector<std::string>& problems, size_t most = 10);

} // namespace dramolex::sweep
