/*
 * Streams run-numbered CSV files through RowReader, which hands out each row as a view into its
 * own growing buffer along with the row's file offset. A view is valid only until the next call.
 * sortRunBlocks uses those offsets to build an index of contiguous same-run blocks. Only when the
 * blocks are out of order does it pread the header and then the blocks, in ascending run order,
 * into a temporary file that is committed over the original. keepRows copies the header and the
 * complete rows that pass a filter into a temporary file and commits it the same way.
 */
#include "sweep/run_csv.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "sweep/append_file.h"

namespace dramolex::sweep {
namespace {

// The size of each read and copy chunk, 64 KiB. keepRows also flushes its pending text once it
// reaches this size.
constexpr size_t readBlock = 1 << 16;

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
std::string systemError(const std::string& path)
{
    return path + ": " + std::strerror(errno);
}

// Writes the file's bytes [offset, offset + length) to out.
bool copyRange(int fd, uint64_t offset, uint64_t length, AppendFile& out, std::string& buffer)
{
    // pread reads at an explicit offset, so the descriptor's own position is neither used nor
    // moved. A zero return, such as when the file has become shorter, or an error ends the copy
    // with false.
    buffer.resize(readBlock);
    while (length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        if (got <= 0) return false;
        if (!out.write(std::string_view(buffer.data(), static_cast<size_t>(got)))) return false;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<uint64_t>(got);
    }
    return true;
}

// Follows the convention of the public functions: an empty string on success, else the
// AppendFile's error text.
std::string replaceWith(AppendFile& temporary, const std::string&)
{
    return temporary.commit() ? std::string() : temporary.error();
}

} // namespace

// Accepts leading digits that end at a comma or at the end of the row. Both "12,a" and "12" give
// 12, while "12a,", ",3", "-1", an empty row and a value above UINT64_MAX give nothing.
std::optional<uint64_t> leadingRun(std::string_view row)
{
    uint64_t run = 0;
    const auto [end, error] = std::from_chars(row.data(), row.data() + row.size(), run);
    if (error != std::errc() || end == row.data() || (end != row.data() + row.size() && *end != ','))
        return std::nullopt;
    return run;
}

// A failed open leaves fd_ negative; isOpen reports this, and next then returns false at once.
RowReader::RowReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

RowReader::~RowReader()
{
    if (fd_ >= 0) ::close(fd_);
}

// Moves the unread bytes [start_, end_) to the front, advances bufferOffset_ by the number of
// bytes dropped, and reads up to readBlock more bytes after them. The buffer never shrinks, so a
// row longer than one block stays whole. End of file and a read error both stop further reads, but
// only an error sets failed_.
bool RowReader::fill()
{
    if (eof_ || failed_) return false;
    // Keep the unread part, then read more after it.
    buffer_.erase(0, start_);
    bufferOffset_ += start_;
    end_ -= start_;
    start_ = 0;
    buffer_.resize(std::max(buffer_.size(), end_ + readBlock));
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) failed_ = true;
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
}

bool RowReader::next(std::string_view& row, bool& complete)
{
    if (fd_ < 0) return false;
    size_t searchFrom = start_;
    for (;;) {
        // The search starts after the bytes already scanned in earlier rounds, so a long row is
        // not scanned again from its start after each fill.
        const void* found = std::memchr(buffer_.data() + searchFrom, '\n', end_ - searchFrom);
        if (found != nullptr) {
            const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
            row = std::string_view(buffer_.data() + start_, newline - start_);
            rowOffset_ = bufferOffset_ + start_;
            start_ = newline + 1;
            complete = true;
            return true;
        }
        // fill shifts the unread bytes to offset 0, so the scanned part is kept as a length and
        // turned back into a position after the fill.
        const size_t scanned = end_ - start_;
        if (!fill()) break;
        searchFrom = start_ + scanned;
    }
    // When the file does not end in a newline, the rest is returned as one row with complete =
    // false; an empty remainder means there are no more rows.
    if (start_ == end_) return false;
    row = std::string_view(buffer_.data() + start_, end_ - start_);
    rowOffset_ = bufferOffset_ + start_;
    start_ = end_;
    complete = false;
    return true;
}

std::string sortRunBlocks(const std::string& path)
{
    // 16 bytes per run: a sweep's runs number below 2^32, and one run's
    // rows stay far below 4 GB.
    struct Block {
        uint32_t run;
        uint32_t length;
        uint64_t offset;
    };
    std::vector<Block> blocks;
    // headerLength includes the header's newline, so copying bytes [0, headerLength) reproduces
    // the header exactly.
    uint64_t headerLength = 0;
    bool inOrder = true;
    {
        RowReader reader(path);
        if (!reader.isOpen()) return systemError(path);
        std::string_view row;
        bool complete = false;
        bool first = true;
        while (reader.next(row, complete)) {
            // end is the file offset just past this row and its newline, if it has one.
            const uint64_t end = reader.rowOffset() + row.size() + (complete ? 1 : 0);
            if (first) {
                headerLength = end;
                first = false;
                continue;
            }
            const auto run = leadingRun(row);
            if (!run || !complete)
                return path + ": row at byte " + std::to_string(reader.rowOffset()) + " is not a complete run row";
            if (*run > UINT32_MAX) return path + ": run " + std::to_string(*run) + " is out of range";
            // A row joins the last block only when it has the same run and starts exactly where
            // that block ends. Rows of runs 3, 3, 1, 3 make three blocks: run 3 with two rows, run
            // 1, and run 3.
            if (!blocks.empty() && blocks.back().run == *run &&
                blocks.back().offset + blocks.back().length == reader.rowOffset()) {
                if (end - blocks.back().offset > UINT32_MAX)
                    return path + ": the rows of run " + std::to_string(*run) + " exceed 4 GB";
                blocks.back().length = static_cast<uint32_t>(end - blocks.back().offset);
                continue;
            }
            // Order is judged only between neighbouring blocks, so a repeated run in a separate
            // block still counts as in order.
            if (!blocks.empty() && blocks.back().run > *run) inOrder = false;
            if (end - reader.rowOffset() > UINT32_MAX) return path + ": a row exceeds 4 GB";
            // Capacity grows by about a quarter of the current size plus 1024 entries at a time.
            if (blocks.size() == blocks.capacity()) blocks.reserve(blocks.size() + blocks.size() / 4 + 1024);
            blocks.push_back(
                {static_cast<uint32_t>(*run), static_cast<uint32_t>(end - reader.rowOffset()), reader.rowOffset()});
        }
        if (reader.failed()) return systemError(path);
    }
    // A file that is already in order is left untouched, and no temporary file is created.
    if (inOrder) return {};
    // stable_sort keeps separate blocks of one run in file order, so that run's rows keep the
    // order in which they were written. For the example above the order becomes 1, 3 (two rows),
    // 3.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.run < b.run; });

    // The reader above was destroyed at the end of its scope, so the file is opened again for
    // pread.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return systemError(path);
    AppendFile temporary;
    std::string buffer;
    bool good = temporary.openTemporaryFor(path, ".sorting") && copyRange(fd, 0, headerLength, temporary, buffer);
    for (size_t i = 0; good && i < blocks.size(); ++i)
        good = copyRange(fd, blocks[i].offset, blocks[i].length, temporary, buffer);
    ::close(fd);
    if (!good) {
        // An AppendFile error takes priority; otherwise the failure came from reading the source
        // and is described from errno.
        const std::string why = temporary.error().empty() ? systemError(path) : temporary.error();
        temporary.discard();
        return why;
    }
    return replaceWith(temporary, path);
}

std::string keepRows(const std::string& path, const std::function<bool(std::string_view row)>& keep)
{
    RowReader reader(path);
    if (!reader.isOpen()) return systemError(path);
    AppendFile temporary;
    if (!temporary.openTemporaryFor(path, ".resuming")) return temporary.error();
    std::string_view row;
    bool complete = false;
    bool first = true;
    bool good = true;
    std::string pending;
    while (good && reader.next(row, complete)) {
        // The first incomplete row ends the copy, so a half-written last row is dropped.
        if (!complete) break;
        // The header row is always kept and is never passed to keep.
        if (first || keep(row)) {
            pending.append(row).push_back('\n');
            if (pending.size() >= readBlock) {
                good = temporary.write(pending);
                pending.clear();
            }
        }
        first = false;
    }
    if (good) good = temporary.write(pending);
    // A read error still discards the temporary file and reports the source's error, even when
    // every write succeeded.
    if (!good || reader.failed()) {
        const std::string why = good ? systemError(path) : temporary.error();
        temporary.discard();
        return why;
    }
    return replaceWith(temporary, path);
}

} // namespace dramolex::sweep
