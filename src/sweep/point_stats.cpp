/*
 * Reads a sweep summary CSV row by row, checks that its header has the run, replication, seed,
 * settings, observables, seconds and status layout, and groups consecutive replicates into points,
 * each of which starts at replication 0. PointRows collects one point's numeric values from its
 * done runs. Its write method emits the point's settings, its run counts, and the mean, standard
 * error and 95 % t interval of each observable. A point is written when the next point starts or
 * when the input ends. writePointStats streams the output into a ".writing" file, flushing it
 * about every megabyte, and renames that file into place only when every run is present and in
 * order; otherwise it deletes the file.
 */
#include "sweep/point_stats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "sweep/append_file.h"
#include "sweep/design.h"
#include "sweep/run_csv.h"

namespace dramolex::sweep {
namespace {

// Splits on every comma and does no quoting, so an empty row gives one empty cell and "a,,b" gives
// three cells with an empty middle one. The views point into row's text, so they are valid only
// while that text is.
std::vector<std::string_view> split(std::string_view row)
{
    std::vector<std::string_view> cells;
    for (;;) {
        const size_t comma = row.find(',');
        cells.push_back(row.substr(0, comma));
        if (comma == std::string_view::npos) return cells;
        row.remove_prefix(comma + 1);
    }
}

void appendNumber(std::string& out, double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr; // shortest text that reads back exactly
    out.append(text, end);
}

// The columns of a summary: run, replication, seed, settings, observables, seconds, status.
struct Layout {
    // These are column indices into a summary row. columns is the header's width, and every data
    // row must have exactly that many cells.
    size_t settingsBegin = 3, observablesBegin = 0, observablesEnd = 0, status = 0, columns = 0;
};

// With settingColumns = 2 and the header run,replication,seed,a,b,x,y,seconds,status, this gives
// observablesBegin = 5, observablesEnd = 7, status = 8 and columns = 9. The size check needs only
// the settings plus seconds and status, so a summary with zero observables is accepted.
std::optional<Layout> layoutOf(const std::vector<std::string_view>& header, size_t settingColumns)
{
    Layout layout;
    layout.columns = header.size();
    layout.observablesBegin = 3 + settingColumns;
    if (header.size() < layout.observablesBegin + 2 || header[0] != "run" || header[1] != "replication" ||
        header[2] != "seed" || header[header.size() - 2] != "seconds" || header.back() != "status")
        return std::nullopt;
    layout.observablesEnd = header.size() - 2;
    layout.status = header.size() - 1;
    return layout;
}

// Holds one point at a time: start resets it from the point's first row, add takes in each
// replicate, and write emits the finished row. It keeps a reference to the Layout, so that Layout
// must outlive it.
class PointRows {
public:
    PointRows(const Layout& layout) : layout_(layout), values_(layout.observablesEnd - layout.observablesBegin) {}

    void start(const std::vector<std::string_view>& cells)
    {
        // The settings are taken from the point's first replicate; the settings cells of later
        // replicates are not compared with them.
        settings_.assign(cells.begin() + 3, cells.begin() + static_cast<std::ptrdiff_t>(layout_.observablesBegin));
        for (auto& column : values_) column.clear();
        broken_.assign(values_.size(), false);
        runs_ = done_ = 0;
    }

    void add(const std::vector<std::string_view>& cells)
    {
        ++runs_;
        // A run whose status is anything other than "done" counts toward runs only, and its values
        // are never read.
        if (cells[layout_.status] != "done") return;
        ++done_;
        for (size_t i = 0; i < values_.size(); ++i) {
            const std::string_view cell = cells[layout_.observablesBegin + i];
            double value = 0;
            const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
            // A cell must parse completely. An empty cell or "1.5x" marks the observable broken
            // for the whole point, so its four cells are written empty even when other replicates
            // parsed.
            if (error != std::errc() || end != cell.data() + cell.size())
                broken_[i] = true;
            else
                values_[i].push_back(value);
        }
    }

    void write(std::string& out, uint64_t point) const
    {
        out += std::to_string(point);
        for (const std::string& setting : settings_) {
            out += ',';
            out += setting;
        }
        // failed is runs minus done, so it counts every status other than "done".
        for (uint64_t count : {runs_, done_, runs_ - done_}) {
            out += ',';
            out += std::to_string(count);
        }
        for (size_t i = 0; i < values_.size(); ++i) {
            const std::vector<double>& x = values_[i];
            const size_t n = x.size();
            if (broken_[i] || n == 0) {
                out += ",,,,";
                continue;
            }
            // Two passes: the mean first, then the squared deviations from it.
            double sum = 0;
            for (double v : x) sum += v;
            const double mean = sum / static_cast<double>(n);
            out += ',';
            appendNumber(out, mean);
            if (n < 2) {
                out += ",,,";
                continue;
            }
            double squares = 0;
            for (double v : x) squares += (v - mean) * (v - mean);
            // se = sqrt(squared deviations / (n - 1)) / sqrt(n). For the values 1, 2 and 3, the
            // mean is 2, squares is 2, se = sqrt(2 / 2 / 3) ≈ 0.577, and the cells are se, 2 -
            // t(0.975, 2) * 0.577 and 2 + t(0.975, 2) * 0.577.
            const double se = std::sqrt(squares / static_cast<double>(n - 1) / static_cast<double>(n));
            const double half = tQuantile975(n - 1) * se;
            for (double v : {se, mean - half, mean + half}) {
                out += ',';
                appendNumber(out, v);
            }
        }
        out += '\n';
    }

private:
    const Layout& layout_;
    std::vector<std::string> settings_;
    std::vector<std::vector<double>> values_;
    std::vector<bool> broken_;
    uint64_t runs_ = 0, done_ = 0;
};

} // namespace

std::string pointStatsHeader(std::string_view summaryHeader, size_t settingColumns)
{
    const auto header = split(summaryHeader);
    const auto layout = layoutOf(header, settingColumns);
    // A header that is not a sweep summary gives the empty string, not an error text.
    if (!layout) return "";
    std::string text = "point";
    for (size_t i = layout->settingsBegin; i < layout->observablesBegin; ++i) {
        text += ',';
        text += header[i];
    }
    text += ",runs,done,failed";
    for (size_t i = layout->observablesBegin; i < layout->observablesEnd; ++i) {
        for (const char* suffix : {"_mean", "_se", "_ci_low", "_ci_high"}) {
            text += ',';
            text += header[i];
            text += suffix;
        }
    }
    return text;
}

std::string writePointStats(const std::string& summaryPath, const std::string& pointsPath, size_t settingColumns)
{
    RowReader reader(summaryPath);
    if (!reader.isOpen()) return summaryPath + ": cannot read it";
    std::string_view row;
    bool complete = false;
    if (!reader.next(row, complete)) return summaryPath + ": no header";
    const auto layout = layoutOf(split(row), settingColumns);
    if (!layout) return summaryPath + ": not a sweep summary";
    // The row has already passed layoutOf, so this header cannot come back empty.
    const std::string header = pointStatsHeader(row, settingColumns);

    const std::string temporary = pointsPath + ".writing";
    AppendFile out;
    if (!out.openEmpty(temporary)) return out.error();
    std::string text = header + "\n";
    PointRows point(*layout);
    // points numbers the rows that are written. expectedRun is the run the next row must carry, so
    // any gap, repeat or reordering of runs stops the whole write.
    uint64_t points = 0, expectedRun = 0;
    bool open = false;
    std::string problem;
    while (problem.empty() && reader.next(row, complete)) {
        const auto cells = split(row);
        uint64_t run = 0, replication = 0;
        // A row is numbered only if it has exactly the header's number of cells and both of its
        // first two cells parse as unsigned integers.
        const bool numbered = cells.size() == layout->columns &&
            std::from_chars(cells[0].data(), cells[0].data() + cells[0].size(), run).ec == std::errc() &&
            std::from_chars(cells[1].data(), cells[1].data() + cells[1].size(), replication).ec == std::errc();
        // Replicates follow each other, so a point starts at replication 0.
        if (!complete || !numbered || run != expectedRun || (replication != 0 && !open)) {
            problem = summaryPath + ": run " + std::to_string(expectedRun) + " is missing or cut; no points written";
            break;
        }
        ++expectedRun;
        if (replication == 0) {
            // Replication 0 closes the previous point, so each point except the last is written
            // only when its successor begins.
            if (open) point.write(text, points++);
            point.start(cells);
            open = true;
        }
        point.add(cells);
        // Flushes once the buffered text passes 1 << 20 bytes, which keeps memory bounded on large
        // summaries. A failed write sets problem, and that ends the loop.
        if (text.size() > (1 << 20)) {
            if (!out.write(text)) problem = out.error();
            text.clear();
        }
    }
    // next returns false both at the end and on a read error, so failed() tells the two apart.
    if (problem.empty() && reader.failed()) problem = summaryPath + ": read error";
    if (problem.empty() && open) point.write(text, points++);
    if (problem.empty() && !out.write(text)) problem = out.error();
    // close runs even after a problem so the file is released, but its error is reported only when
    // nothing failed before it.
    if (!out.close() && problem.empty()) problem = out.error();
    if (problem.empty() && std::rename(temporary.c_str(), pointsPath.c_str()) != 0)
        problem = pointsPath + ": cannot rename into place";
    // On any problem the temporary file is deleted, and an existing points file is left as it was.
    if (!problem.empty()) std::remove(temporary.c_str());
    return problem;
}

} // namespace dramolex::sweep
