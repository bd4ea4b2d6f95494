#pragma once

#include <string>
#include <string_view>

#include "run/descriptor.h"

namespace dramolex::sweep {

// An output file written straight to the descriptor (no user-space buffer),
// so each write() that returns is in the file even if the process is killed
// right after. A text handed to write() lands whole or not at all: a write
// cut short (disk full) is truncated away again.
//
// No open follows a symbolic link at the file's own name: whoever can write
// to the output directory must not be able to redirect our writes elsewhere.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool openNew(const std::string& path); // creates; refuses an existing name
    bool openEmpty(const std::string& path); // creates or empties
    bool openAppend(const std::string& path); // creates or appends
    // A new file with a unique name beside `target` ("<target>.XXXXXX<tag>"),
    // to be renamed onto it by commit() or removed by discard().
    bool openTemporaryFor(const std::string& target, const std::string& tag = ".writing");
    bool write(std::string_view text);
    bool close();
    bool commit(); // closes the temporary and renames it onto its target
    void discard(); // closes and removes the temporary

    bool isOpen() const { return fd_.isOpen(); }
    const std::string& path() const { return path_; }
    const std::string& error() const { return fd_.error(); } // "<path>: <reason>"

private:
    bool open(const std::string& path, int flags);
    void show(const std::string& path);

    run::Descriptor fd_;
    std::string path_;
    std::string target_; // for a temporary
};

} // namespace dramolex::sweep
