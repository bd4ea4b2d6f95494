#pragma once

#include <string>

namespace dramolex::sweep {

// One writer per set of outputs: an flock on DIR/sweep.lock (sweep-I-of-N.lock
// for a shard, so the shards of a Slurm array can share a directory), held
// from before the first output is looked at until the manifest is final. The
// holder writes "pid host" into the file so that a refused writer can name it.
// flock is advisory and, on some network file systems, local to one machine.
class StudyLock {
public:
    StudyLock() = default;
    ~StudyLock();
    StudyLock(const StudyLock&) = delete;
    StudyLock& operator=(const StudyLock&) = delete;

    // "" when held, else one line naming the directory and the holder. With
    // mayCreate false (a reader such as merge) a directory that cannot take a
    // lock file, being read-only, is read without one.
    std::string acquire(const std::string& dir, const std::string& suffix, bool mayCreate = true);
    bool held() const { return fd_ >= 0; }

    static std::string fileName(const std::string& suffix) { return "sweep" + suffix + ".lock"; }

private:
    int fd_ = -1;
};

} // namespace dramolex::sweep
