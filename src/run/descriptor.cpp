/*
 * Owns one descriptor: open adds O_CLOEXEC and, for Links::refuse, O_NOFOLLOW; writeWhole loops on
 * write until the text is in; every failure goes through fail, which records "<name>: <reason>" in
 * error_, keeps errno and returns false. Moving hands the descriptor over and leaves -1 behind, so
 * only one object ever closes it.
 */
#include "run/descriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dramolex::run {

Descriptor::~Descriptor()
{
    if (fd_ >= 0) ::close(fd_);
}

Descriptor::Descriptor(Descriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), error_(std::move(other.error_))
{
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        // The self-move check above keeps reset from closing the descriptor this object is about
        // to keep.
        reset(std::exchange(other.fd_, -1));
        name_ = std::move(other.name_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Descriptor::open(const std::string& path, int flags, Links links, mode_t mode)
{
    reset();
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0), mode);
    // True when the open worked; otherwise fail records errno's reason and yields false.
    return fd_ >= 0 || fail();
}

void Descriptor::reset(int fd)
{
    // When fd is the one already held it is kept open, not closed and then adopted.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

bool Descriptor::writeWhole(std::string_view text)
{
    if (fd_ < 0) {
        errno = EBADF;
        return fail();
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
        // An interrupted write is retried with nothing counted.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            if (written == 0) errno = ENOSPC;
            const int why = errno;
            // Part of the text is in: take it back when it is the file's
            // tail, so that a reader never meets half a log block.
            struct stat info {};
            // Only when some bytes landed. Example: a 100-byte file takes 30 bytes, then a write
            // fails; the offset and size are both 130, so the file is cut back to 100 and the
            // offset set to 100.
            const off_t at = done > 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
            if (at >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == at &&
                ::ftruncate(fd_, at - static_cast<off_t>(done)) == 0)
                ::lseek(fd_, at - static_cast<off_t>(done), SEEK_SET);
            errno = why;
            return fail();
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool Descriptor::close()
{
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Cleared whatever close returns, so neither a second close nor the destructor closes it
    // again.
    fd_ = -1;
    return result == 0 || fail();
}

bool Descriptor::fail()
{
    return fail(std::strerror(errno));
}

bool Descriptor::fail(std::string_view reason)
{
    const int why = errno; // callers may still look at it
    error_ = name_ + ": ";
    error_ += reason;
    errno = why;
    return false;
}

} // namespace dramolex::run
