/*
 * Opens, probes, writes and undoes output files on top of a Descriptor, and reuses a copy of the
 * process's own descriptor when a path names one instead of opening the path again.
 * openKeepingContents() records whether it created the file and, for an existing regular file, its
 * access and modification times; open() then adds truncate(). probe() writes past the end and cuts
 * the file back, and removeIfCreated() uses the recorded facts to undo a failed start by deleting
 * a created file or restoring an existing file's times. sameFileAs() and isFileAt() compare device
 * and inode numbers.
 */
#include "run/output_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "run/message_text.h"

namespace dramolex::run {
namespace {

// The descriptor a path names when it is one of the process's own
// descriptors, as the shell's redirections set them up.
std::optional<int> ownDescriptor(std::string_view path)
{
    // These two map straight to descriptors 1 and 2 without looking at the filesystem.
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (!path.starts_with(prefix)) continue;
        const std::string_view digits = path.substr(prefix.size());
        int descriptor = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
        // The whole rest of the path must be digits that fit an int: "/dev/fd/3" gives 3, while
        // "/dev/fd/", "/dev/fd/3x" or an overflowing number give nullopt, and the path is then
        // opened like any other file.
        if (!digits.empty() && error == std::errc{} && end == digits.data() + digits.size()) return descriptor;
    }
    return std::nullopt;
}

} // namespace

void OutputFile::show(std::string path)
{
    // The shortened name only labels error messages; path_ keeps the full path, which
    // removeIfCreated() unlinks.
    fd_.setName(shortenedForMessage(path));
    path_ = std::move(path);
}

bool OutputFile::openKeepingContents(const std::string& path)
{
    // Closing and resetting every flag first lets one object be reopened; created_ or timesKept_
    // left over from an earlier file would make removeIfCreated() delete or retouch the wrong
    // file.
    close();
    show(path);
    fd_.clearError();
    inherited_ = false;
    created_ = false;
    timesKept_ = false;
    if (path.empty()) {
        // ENOENT is set by hand so that error() reads as a missing file.
        errno = ENOENT;
        return fail();
    }
    // adopt() leaves created_ false, so removeIfCreated() never unlinks a path such as
    // /dev/stdout.
    if (const auto descriptor = ownDescriptor(path)) return adopt(*descriptor, path);
    // The user names these outputs, links included (the overlap checks
    // compare the files the names reach).
    created_ = fd_.open(path, O_WRONLY | O_CREAT | O_EXCL, Descriptor::Links::follow);
    // O_EXCL tells exactly whether this call created the file; on EEXIST the file is opened again
    // without O_CREAT, and clearing the error drops what the refused first attempt left.
    if (!created_ && errno == EEXIST) {
        if (!fd_.open(path, O_WRONLY, Descriptor::Links::follow)) return false;
        fd_.clearError();
    }
    // Reached with no descriptor when creation failed for a reason other than EEXIST.
    if (!fd_.isOpen()) return false;
    struct stat info {};
    // Times are kept only for an existing regular file, so removeIfCreated() can put back what a
    // probe's write and cut moved.
    if (!created_ && ::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        times_[0] = info.st_atim;
        times_[1] = info.st_mtim;
        timesKept_ = true;
    }
    return true;
}

bool OutputFile::openStandardOutput()
{
    close();
    fd_.clearError();
    created_ = false;
    // adopt() marks the output inherited, so truncate() never empties what the shell redirected.
    return adopt(STDOUT_FILENO, "standard output");
}

bool OutputFile::adopt(int descriptor, std::string shownName)
{
    show(std::move(shownName));
    inherited_ = true;
    // A copy, so that closing this output leaves the process's own alone.
    fd_.reset(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3));
    if (!fd_.isOpen()) return fail();
    return true;
}

bool OutputFile::open(const std::string& path)
{
    // Truncation runs only after a successful open.
    return openKeepingContents(path) && truncate();
}

bool OutputFile::truncate()
{
    // Devices and pipes cannot be truncated and need not be; an inherited
    // descriptor was emptied or not by the shell's redirection.
    if (inherited_ || !isRegularFile()) return true;
    if (::ftruncate(fd_.get(), 0) != 0) return fail();
    return true;
}

bool OutputFile::isRegularFile() const
{
    struct stat info {};
    return fd_.isOpen() && ::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode);
}

bool OutputFile::probe(std::string_view text)
{
    struct stat info {};
    if (!fd_.isOpen() || ::fstat(fd_.get(), &info) != 0) return fail();
    const off_t end = info.st_size;
    size_t done = 0;
    bool taken = true;
    while (done < text.size()) {
        const ssize_t written =
            ::pwrite(fd_.get(), text.data() + done, text.size() - done, end + static_cast<off_t>(done));
        // An interrupted write is retried; a write of zero bytes counts as a full disk.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            taken = false;
            break;
        }
        done += static_cast<size_t>(written);
    }
    // ftruncate may overwrite errno, so the write's error is saved and put back for fail(); the
    // cut runs even after a partial write, so a 10-byte probe that took 4 bytes still leaves the
    // old length.
    const int probeError = errno;
    if (::ftruncate(fd_.get(), end) != 0) return fail();
    errno = probeError;
    return taken || fail();
}

void OutputFile::removeIfCreated()
{
    // An existing file's times are restored before the early return, since that file is kept.
    if (fd_.isOpen() && !created_ && timesKept_) ::futimens(fd_.get(), times_);
    if (!fd_.isOpen() || !created_) return;
    // The descriptor is closed before the path is unlinked.
    fd_.reset();
    ::unlink(path_.c_str());
}

bool OutputFile::write(std::string_view text)
{
    return fd_.writeWhole(text);
}

bool OutputFile::close()
{
    return fd_.close();
}

bool OutputFile::sameFileAs(const OutputFile& other) const
{
    struct stat a {
    }, b{};
    if (!fd_.isOpen() || !other.fd_.isOpen() || ::fstat(fd_.get(), &a) != 0 || ::fstat(other.fd_.get(), &b) != 0)
        return false;
    // Excluding character and block devices keeps two outputs on /dev/null or one terminal from
    // counting as one file.
    if (S_ISCHR(a.st_mode) || S_ISBLK(a.st_mode)) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OutputFile::isFileAt(const std::string& path) const
{
    struct stat mine {
    }, there{};
    // stat() follows links, so a link to this file matches; a path that does not exist fails
    // stat() and gives false.
    if (!fd_.isOpen() || ::fstat(fd_.get(), &mine) != 0 || ::stat(path.c_str(), &there) != 0) return false;
    if (S_ISCHR(mine.st_mode) || S_ISBLK(mine.st_mode)) return false;
    return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

} // namespace dramolex::run
