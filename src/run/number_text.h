#pragma once

#include <charconv>
#include <string>

namespace dramolex::run {

// The one way numbers become text in the run's outputs (CSV, summaries,
// settings): integers in decimal, doubles in the shortest form that reads
// back to the same value, so that writing and reading loses nothing.
template <typename Number>
void appendNumber(std::string& out, Number value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

template <typename Number>
std::string numberText(Number value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

} // namespace dramolex::run
