/*
 * Formats the readable run log: a round header, then after the round the age distribution as a
 * ten-by-ten grid followed by one labelled line per statistic and a dashed separator.
 */
#include "run/round_log.h"

#include <charconv>
#include <string_view>

#include "run/number_text.h"
#include "run/series.h"

namespace dramolex::run {
void appendShortFloat(std::string& out, double value)
{
    char buffer[32];
    // General format with precision 6 matches printf's "%g"; 32 characters hold any such double,
    // whose longest form is about 13 characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
    out.append(buffer, end);
}

void appendRoundHeader(std::string& out, int64_t round)
{
    out.append("Round: ");
    appendNumber(out, round);
    out.append("\n\n");
}

void appendRoundBody(std::string& out, int64_t round, const RoundReport& report)
{
    out.append(seriesTable[6].logText);
    out.push_back('\n');
    // Prints ageDist entries 0 to 99, row by row, each entry followed by two spaces.
    for (int line = 0; line < 10; ++line) {
        for (int k = 0; k < 10; ++k) {
            appendNumber(out, report.ageDist[static_cast<size_t>(line * 10 + k)]);
            out.append("  ");
        }
        out.push_back('\n');
    }
    // From round 1000 on, the round header is written again inside the body, just before the
    // statistics.
    if (round >= 1000) appendRoundHeader(out, round);
    for (const Series* s : statisticsTable) {
        out.append(s->logText);
        // Whole statistics are printed as integers; the rest use the short "%g" form.
        if (s->whole) {
            appendNumber(out, static_cast<int64_t>(s->value(report)));
        } else {
            appendShortFloat(out, s->value(report));
        }
        out.push_back('\n');
    }
    out.append("-----------------------------------------------------------\n\n\n");
}

} // namespace dramolex::run
