/*
 * Turns a message into one printable terminal line: each quoted text is shortened by the run
 * layer's shortener, a result that is still more than four times the echo limit is shortened as a
 * whole, and then every control byte is escaped. firstProblems passes at most `most` problems
 * through messageLine and adds one line that counts the rest.
 */
#include "sweep/message_line.h"

#include <cstdio>

#include "run/message_text.h"

namespace dramolex::sweep {
namespace {

// Bytes below 0x20 and the byte 0x7f are escaped, and bytes 0x80 and above pass through unchanged,
// so UTF-8 text survives. Newline, carriage return and tab get their short forms; any other
// control byte becomes \xNN, so ESC becomes \x1b.
void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
            continue;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        }
        }
    }
}

} // namespace

std::string messageLine(std::string_view message)
{
    std::string shortened;
    // Quoted texts come from the user; a quote that does not close is left as it is.
    size_t at = 0;
    // Each pass copies text up to and including an opening quote, then the shortened inner text
    // and a closing quote. For a 'bc' d, the first pass appends a 'bc' and moves at to the text '
    // d'.
    while (at < message.size()) {
        const size_t open = message.find('\'', at);
        const size_t close = open == std::string_view::npos ? open : message.find('\'', open + 1);
        if (close == std::string_view::npos) {
            shortened.append(message.substr(at));
            break;
        }
        shortened.append(message.substr(at, open + 1 - at));
        shortened += run::shortenedForMessage(message.substr(open + 1, close - open - 1));
        shortened += '\'';
        at = close + 1;
    }
    // A message without quotes that is still huge (a path, say) is cut too.
    if (shortened.size() > 4 * run::longestEchoedValue) shortened = run::shortenedForMessage(shortened);
    std::string out;
    appendEscaped(out, shortened);
    return out;
}

std::vector<std::string> firstProblems(const std::vector<std::string>& problems, size_t most)
{
    std::vector<std::string> shown;
    for (size_t i = 0; i < problems.size() && i < most; ++i) shown.push_back(messageLine(problems[i]));
    // With most = 10 and 13 problems, ten escaped lines come back, followed by "... and 3 more
    // problems like these".
    if (problems.size() > most)
        shown.push_back("... and " + std::to_string(problems.size() - most) + " more problems like these");
    return shown;
}

} // namespace dramolex::sweep
