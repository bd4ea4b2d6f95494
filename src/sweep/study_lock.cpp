/*
 * Takes an exclusive, non-blocking flock on a lock file in the output directory. Once the lock is
 * held, the file is overwritten with "pid host" so that a refused process can name the holder. The
 * descriptor is moved into the StudyLock only on success, so held() tells whether acquire worked.
 */
#include "sweep/study_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "sweep/manifest.h"

namespace dramolex::sweep {
namespace {

std::string holderOf(int fd)
{
    char text[300] = {};
    // Reads at most 299 bytes from the start. "123 node7\n" becomes "process 123 on node7"; an
    // empty file or one without a space gives "another process".
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? static_cast<size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
    const size_t space = holder.find(' ');
    if (holder.empty() || space == std::string::npos) return "another process";
    return "process " + holder.substr(0, space) + " on " + holder.substr(space + 1);
}

} // namespace

std::string StudyLock::acquire(const std::string& dir, const std::string& suffix, bool mayCreate)
{
    const std::string path = (std::filesystem::path(dir) / fileName(suffix)).string();
    // Opened without following a link: a planted symlink must not make us
    // create or write a file elsewhere.
    run::Descriptor lock;
    // A read-only open is tried only for a reader (mayCreate false) that was refused for
    // permission or a read-only file system. That reader then locks the existing file, or returns
    // "" without a lock when no file exists.
    if (!lock.open(path, O_RDWR | O_CREAT) && !mayCreate && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        if (!lock.open(path, O_RDONLY) && errno == ENOENT)
            return {}; // read-only and never written by a sweep that locks
    }
    if (!lock.isOpen()) return path + ": cannot open the lock file: " + std::strerror(errno);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        return why == EWOULDBLOCK ? dir + " is in use by " + holderOf(lock.get()) + " (it holds " + path +
                "); wait for it to finish, or use another directory"
                                  : path + ": cannot lock: " + std::strerror(why);
    }
    const std::string holder = std::to_string(::getpid()) + " " + hostName() + "\n";
    // Truncating first means a shorter pid or host leaves no bytes of the old text behind.
    // Failures here are ignored because the lock is already held.
    if (::ftruncate(lock.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(lock.get(), holder.data(), holder.size(), 0);
    }
    fd_ = std::move(lock);
    return {};
}

} // namespace dramolex::sweep
