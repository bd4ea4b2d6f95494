#include "sweep/study_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "sweep/manifest.h"

namespace dramolex::sweep {
namespace {

std::string holderOf(int fd)
{
    char text[300] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? static_cast<size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
    const size_t space = holder.find(' ');
    if (holder.empty() || space == std::string::npos) return "another process";
    return "process " + holder.substr(0, space) + " on " + holder.substr(space + 1);
}

} // namespace

StudyLock::~StudyLock()
{
    if (fd_ >= 0) ::close(fd_); // releases the flock
}

std::string StudyLock::acquire(const std::string& dir, const std::string& suffix, bool mayCreate)
{
    const std::string path = (std::filesystem::path(dir) / fileName(suffix)).string();
    // O_NOFOLLOW: a planted symlink must not make us create or write a file elsewhere.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && !mayCreate && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return {}; // read-only and never written by a sweep that locks
    }
    if (fd < 0) return path + ": cannot open the lock file: " + std::strerror(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        std::string message = why == EWOULDBLOCK ? dir + " is in use by " + holderOf(fd) + " (it holds " + path +
                "); wait for it to finish, or use another directory"
                                                 : path + ": cannot lock: " + std::strerror(why);
        ::close(fd);
        return message;
    }
    const std::string holder = std::to_string(::getpid()) + " " + hostName() + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, holder.data(), holder.size(), 0);
    }
    fd_ = fd;
    return {};
}

} // namespace dramolex::sweep
