#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace dramolex::run {

// One owned file descriptor with the rules every output file shares: opened
// close-on-exec and, unless the caller follows links on purpose, refusing a
// symbolic link at the name (whoever can write to the directory must not be
// able to redirect our writes); a text lands whole or not at all; failures
// read "<name>: <reason>" with the system's reason.
class Descriptor {
public:
    enum class Links {
        refuse,
        follow,
    };

    Descriptor() = default;
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;

    // Closes the one held, then opens path with flags plus O_CLOEXEC (and
    // O_NOFOLLOW unless links are followed). False on failure; see error().
    bool open(const std::string& path, int flags, Links links = Links::refuse, mode_t mode = 0666);
    // Takes over fd (or, with -1, lets go), closing the one held without a word.
    void reset(int fd = -1);
    // Writes all of text. A write cut short (disk full, file size limit) is
    // truncated back to where the text started when it is a regular file's
    // tail, so that a reader never meets half a text.
    bool writeWhole(std::string_view text);
    // Closes; true when nothing was open.
    bool close();

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // The name failures are reported under.
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    // Records "<name>: <reason>" from errno, or with the reason given; false.
    bool fail();
    bool fail(std::string_view reason);
    const std::string& error() const { return error_; }
    void clearError() { error_.clear(); }

private:
    int fd_ = -1;
    std::string name_;
    std::string error_;
};

} // namespace dramolex::run
