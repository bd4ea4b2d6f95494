#include "cli/stop_signals.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace dramolex::cli {
namespace {

// A signal handler can reach nothing but static storage; a lock-free atomic
// is safe to store into from one.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Set by ExitOnStop: the files to remove before exiting from the handler.
std::atomic<bool> exitNow{false};
std::array<std::atomic<const char*>, 3> removeOnExit{};

void writeAll(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

extern "C" void recordSignal(int signal)
{
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    if (!exitNow.load()) return;
    // Only async-signal-safe calls from here on: unlink, write, _exit.
    for (const auto& path : removeOnExit)
        if (const char* file = path.load()) ::unlink(file);
    writeAll("interrupted by ");
    writeAll(StopSignals::name(signal));
    writeAll(" while setting up the run; no output was written\n");
    ::_exit(StopSignals::exitCode(signal));
}

} // namespace

StopSignals::StopSignals()
{
    firstSignal.store(0);
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    // Writes in progress resume; the handler runs once, then the default.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < caught.size(); ++i) {
        sigaction(caught[i], nullptr, &previous_[i]);
        // A signal ignored by whoever started us (nohup, a background job)
        // stays ignored.
        if (previous_[i].sa_handler != SIG_IGN) sigaction(caught[i], &action, nullptr);
    }
}

StopSignals::~StopSignals()
{
    for (size_t i = 0; i < caught.size(); ++i) sigaction(caught[i], &previous_[i], nullptr);
}

int StopSignals::received()
{
    return firstSignal.load();
}

ExitOnStop::ExitOnStop(const std::array<const char*, 3>& createdFiles)
{
    for (size_t i = 0; i < createdFiles.size(); ++i) removeOnExit[i].store(createdFiles[i]);
    exitNow.store(true);
}

ExitOnStop::~ExitOnStop()
{
    exitNow.store(false);
    for (auto& path : removeOnExit) path.store(nullptr);
}

const char* StopSignals::name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace dramolex::cli
