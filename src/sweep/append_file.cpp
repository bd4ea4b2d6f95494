#include "sweep/append_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dramolex::sweep {
namespace {

// The creation mask, read once: umask() can only be read by setting it.
mode_t creationMask()
{
    static const mode_t mask = [] {
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

} // namespace

AppendFile::~AppendFile()
{
    if (!target_.empty()) discard();
    if (fd_ >= 0) ::close(fd_);
}

bool AppendFile::open(const std::string& path, int flags)
{
    close();
    path_ = path;
    target_.clear();
    error_.clear();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
    if (fd_ < 0) return fail();
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return fail();
    if (!S_ISREG(status.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        error_ = path_ + ": not a regular file";
        return false;
    }
    size_ = static_cast<uint64_t>(status.st_size);
    return true;
}

bool AppendFile::openNew(const std::string& path)
{
    return open(path, O_EXCL);
}
bool AppendFile::openEmpty(const std::string& path)
{
    return open(path, O_TRUNC);
}
bool AppendFile::openAppend(const std::string& path)
{
    return open(path, O_APPEND);
}

bool AppendFile::openTemporaryFor(const std::string& target, const std::string& tag)
{
    close();
    error_.clear();
    std::vector<char> name(target.begin(), target.end());
    const std::string pattern = ".XXXXXX" + tag;
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemps creates with O_CREAT | O_EXCL, which never follows a link.
    fd_ = ::mkostemps(name.data(), static_cast<int>(tag.size()), O_CLOEXEC);
    path_ = name.data();
    if (fd_ < 0) {
        path_ = target;
        return fail();
    }
    target_ = target;
    size_ = 0;
    if (::fchmod(fd_, 0666 & ~creationMask()) != 0) {
        fail();
        discard();
        return false;
    }
    return true;
}

bool AppendFile::write(std::string_view text)
{
    if (fd_ < 0) return false;
    const std::string_view whole = text;
    while (!text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            const int why = errno;
            // Take back the part that made it, so the file ends on a whole text.
            if (text.size() != whole.size()) {
                [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(size_));
            }
            errno = why;
            return fail();
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    size_ += whole.size();
    return true;
}

bool AppendFile::close()
{
    if (fd_ < 0) return error_.empty();
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || fail();
}

bool AppendFile::commit()
{
    if (target_.empty()) return false;
    const bool closed = close();
    const std::string temporary = path_;
    if (closed && std::rename(temporary.c_str(), target_.c_str()) == 0) {
        path_ = target_;
        target_.clear();
        return true;
    }
    if (closed) {
        path_ = target_;
        fail();
    }
    std::remove(temporary.c_str());
    target_.clear();
    return false;
}

void AppendFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!target_.empty()) std::remove(path_.c_str());
    target_.clear();
}

bool AppendFile::fail()
{
    error_ = path_ + ": " + std::strerror(errno);
    return false;
}

} // namespace dramolex::sweep
