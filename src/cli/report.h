#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dramolex::cli {

// A text as shown in a one-line message: control characters escaped (\n, \t,
// \x1b, ...), so that a value cannot split the line or reach the terminal as
// an escape sequence.
inline std::string withControlsEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f)
            out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        }
    }
    return out;
}

// One line on the error stream, in the form every runner message takes.
inline void reportLine(std::FILE* err, const std::string& what)
{
    std::fprintf(err, "dramolex-run: %s\n", withControlsEscaped(what).c_str());
}

} // namespace dramolex::cli
