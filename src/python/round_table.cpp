/*
 * Fills a RoundTable one report at a time and hands its vectors to NumPy. add appends a value per
 * column. The release forms move each vector into an array that owns it, while the copy forms
 * first copy the table so it stays usable.
 */
#include "round_table.h"

#include <algorithm>
#include <memory>

#include "run/round_csv.h"

namespace py = pybind11;

namespace dramolex::python {
namespace {

// 1 << 20 rows, 1,048,576; a request of 5,000,000 rounds reserves only that many.
constexpr int64_t reserveCap = int64_t{1} << 20;

// A NumPy array that owns the vector's buffer: the vector moves into a heap
// object whose lifetime the array's base capsule ends.
template <typename T>
py::array_t<T> adopt(std::vector<T>&& values, std::vector<py::ssize_t> shape)
{
    auto owned = std::make_unique<std::vector<T>>(std::move(values));
    T* data = owned->data();
    py::capsule base(owned.get(), [](void* p) { delete static_cast<std::vector<T>*>(p); });
    // Released only once the capsule exists, so a throw while building it still frees the vector
    // through owned.
    owned.release(); // the capsule owns it now
    return py::array_t<T>(std::move(shape), data, base);
}

template <typename T>
py::array_t<T> adopt(std::vector<T>&& values)
{
    const auto n = static_cast<py::ssize_t>(values.size());
    return adopt(std::move(values), {n});
}

} // namespace

RoundTable::RoundTable(bool keepAges) : keepAges_(keepAges)
{
    // Columns follow run::roundColumns() order, which columnNames() also follows after "round", so
    // column i here is name i + 1.
    for (const run::RoundColumn& column : run::roundColumns()) columns_.push_back({column.whole, column.value, {}, {}});
}

void RoundTable::reserve(int64_t rounds)
{
    // Negative counts reserve nothing.
    const auto n = static_cast<size_t>(std::clamp<int64_t>(rounds, 0, reserveCap));
    rounds_.reserve(n);
    for (Column& column : columns_) {
        if (column.whole)
            column.wholes.reserve(n);
        else
            column.reals.reserve(n);
    }
    if (keepAges_) ages_.reserve(n * ageCount);
}

void RoundTable::add(int64_t round, const run::RoundReport& report)
{
    rounds_.push_back(round);
    for (Column& column : columns_) {
        if (column.whole)
            column.wholes.push_back(static_cast<int32_t>(column.value(report)));
        else
            column.reals.push_back(column.value(report));
    }
    // Appended row after row; the ages arrays split ages_ into rows of ageCount.
    if (keepAges_) ages_.insert(ages_.end(), report.ageDist.begin(), report.ageDist.end());
}

const std::vector<std::string>& RoundTable::columnNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out{"round"};
        for (const run::RoundColumn& column : run::roundColumns()) out.emplace_back(column.name);
        return out;
    }();
    return names;
}

int64_t RoundTable::bytesPerRound(bool keepAges)
{
    int64_t bytes = sizeof(int64_t);
    // Per row: 8 bytes for the round, 4 per whole column, 8 per real one, plus 101 * 4 = 404 bytes
    // when ages are kept.
    for (const run::RoundColumn& column : run::roundColumns()) bytes += column.whole ? sizeof(int32_t) : sizeof(double);
    return bytes + (keepAges ? ageCount * int64_t{sizeof(int32_t)} : 0);
}

py::dict RoundTable::reportRow(int64_t round, const run::RoundReport& report)
{
    const auto& names = columnNames();
    py::dict row;
    // names[0] is "round"; the loop then walks the columns in the same order as names[1] onward.
    row[names[0].c_str()] = round;
    size_t i = 1;
    for (const run::RoundColumn& column : run::roundColumns()) {
        const double value = column.value(report);
        if (column.whole)
            row[names[i++].c_str()] = static_cast<int32_t>(value);
        else
            row[names[i++].c_str()] = value;
    }
    return row;
}

py::dict RoundTable::releaseColumns()
{
    const auto& names = columnNames();
    py::dict out;
    out[names[0].c_str()] = adopt(std::move(rounds_));
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        if (column.whole)
            out[names[i + 1].c_str()] = adopt(std::move(column.wholes));
        else
            out[names[i + 1].c_str()] = adopt(std::move(column.reals));
    }
    return out;
}

py::dict RoundTable::copyColumns() const
{
    // A scratch table receives copies of the vectors and is then released, leaving this table
    // untouched.
    RoundTable copy(false);
    copy.rounds_ = rounds_;
    copy.columns_ = columns_;
    return copy.releaseColumns();
}

py::object RoundTable::releaseAges()
{
    if (!keepAges_) return py::none();
    // Integer division: rows counts whole groups of ageCount values.
    const auto rows = static_cast<py::ssize_t>(ages_.size() / ageCount);
    return adopt(std::move(ages_), {rows, py::ssize_t{ageCount}});
}

py::object RoundTable::copyAges() const
{
    if (!keepAges_) return py::none();
    const auto rows = static_cast<py::ssize_t>(ages_.size() / ageCount);
    return adopt(std::vector<int32_t>(ages_), {rows, py::ssize_t{ageCount}});
}

} // namespace dramolex::python
