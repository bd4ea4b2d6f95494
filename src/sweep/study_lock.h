#pragma once

#include <string>

#include "run/descriptor.h"

namespace dramolex::sweep {

// One writer per set of outputs: an flock on DIR/sweep.lock (sweep-I-of-N.lock
// for a shard, so the shards of a Slurm array can share a directory), held
// from before the first output is looked at until the manifest is final. The
// holder writes "pid host" into the file so that a refused writer can name it.
// flock is advisory and, on some network file systems, local to one machine.
class StudyLock {
public:
    StudyLock() = default;

    // "" when held, else one line naming the directory and the holder. With
    // mayCreate false (a reader such as merge) a directory that cannot take a
    // lock file, being read-only, is read without one.
    std::string acquire(const std::string& dir, const std::string& suffix, bool mayCreate = true);
    bool held() const { return fd_.isOpen(); }

    static std::string fileName(const std::string& suffix) { return "sweep" + suffix + ".lock"; }

private:
    run::Descriptor fd_; // closing it releases the flock
};

} // namespace dramolex::sweep
