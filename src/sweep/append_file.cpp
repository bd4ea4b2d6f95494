/*
 * Manages one output file through a descriptor, in one of two modes. A plain open creates,
 * truncates or appends at a path with the matching flags, and then refuses anything that is not a
 * regular file. A temporary open creates a uniquely named file beside a target, which commit()
 * renames onto the target or discard() removes. path_ is the name shown in errors, and target_ is
 * non-empty only while a temporary is live; the destructor relies on it to remove an uncommitted
 * temporary.
 */
#include "sweep/append_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dramolex::sweep {
namespace {

// The creation mask, read once: umask() can only be read by setting it.
mode_t creationMask()
{
    // umask() returns the old mask only by setting a new one, so 022 is set briefly and the old
    // value put back; the static initialiser runs this once per process.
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
}

void AppendFile::show(const std::string& path)
{
    path_ = path;
    fd_.setName(path);
}

bool AppendFile::open(const std::string& path, int flags)
{
    close();
    show(path);
    target_.clear();
    fd_.clearError();
    if (!fd_.open(path, O_WRONLY | O_CREAT | flags)) return false;
    struct stat status {};
    // The check runs on the open descriptor rather than the path, so it sees the file that was
    // actually opened; a directory or FIFO is closed and refused.
    if (::fstat(fd_.get(), &status) != 0) return fd_.fail();
    if (!S_ISREG(status.st_mode)) {
        fd_.reset();
        return fd_.fail("not a regular file");
    }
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
    fd_.clearError();
    // mkostemps rewrites the six X's in place, so the name needs a writable NUL-terminated buffer;
    // the tag's length tells it how many characters follow the X's.
    std::vector<char> name(target.begin(), target.end());
    const std::string pattern = ".XXXXXX" + tag;
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemps creates with O_CREAT | O_EXCL, which never follows a link.
    fd_.reset(::mkostemps(name.data(), static_cast<int>(tag.size()), O_CLOEXEC));
    if (!fd_.isOpen()) {
        show(target);
        return fd_.fail();
    }
    show(name.data());
    target_ = target;
    // The temporary is created with mode 0600; this gives it the mode an ordinary create would,
    // 0666 less the umask, e.g. 0644 under a 022 mask.
    if (::fchmod(fd_.get(), 0666 & ~creationMask()) != 0) {
        fd_.fail();
        discard();
        return false;
    }
    return true;
}

bool AppendFile::write(std::string_view text)
{
    return fd_.isOpen() && fd_.writeWhole(text);
}

bool AppendFile::close()
{
    // With nothing open, close succeeds only if no earlier failure has been recorded.
    if (!fd_.isOpen()) return fd_.error().empty();
    return fd_.close();
}

bool AppendFile::commit()
{
    if (target_.empty()) return false;
    const bool closed = close();
    // Copied because show() below replaces path_ with the target name.
    const std::string temporary = path_;
    if (closed && std::rename(temporary.c_str(), target_.c_str()) == 0) {
        show(target_);
        target_.clear();
        return true;
    }
    // A failed rename is reported under the target's name; if close itself failed, its error is
    // kept. Either way the temporary is removed.
    if (closed) {
        show(target_);
        fd_.fail();
    }
    std::remove(temporary.c_str());
    target_.clear();
    return false;
}

void AppendFile::discard()
{
    fd_.reset();
    if (!target_.empty()) std::remove(path_.c_str());
    target_.clear();
}

} // namespace dramolex::sweep
