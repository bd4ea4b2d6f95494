/*
 * Installs one C signal handler for SIGINT, SIGTERM and SIGHUP that forwards each signal to a
 * StopRequest through a global atomic pointer. The StopOnSignals destructor puts the previous
 * handlers back. Because there is only one pointer, each new StopOnSignals replaces the request
 * that an earlier one set.
 */
#include "sweep/stop_request.h"

#include <unistd.h>

namespace dramolex::sweep {
namespace {

// A signal handler can only reach the request through a pointer set beforehand.
std::atomic<StopRequest*> target{nullptr};

extern "C" void onStopSignal(int signalNumber)
{
    StopRequest* stop = target.load();
    if (stop == nullptr) return;
    if (stop->exitAtOnce.load()) {
        // Only async-signal-safe calls here.
        static constexpr char message[] = "dramolex-sweep: interrupted before any output was written\n";
        // The write's result is ignored. The process then ends with 128 plus the signal number,
        // for example 143 for SIGTERM (15).
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(128 + signalNumber);
    }
    stop->request(signalNumber);
}

} // namespace

StopOnSignals::StopOnSignals(StopRequest& stop)
{
    // The pointer is published before any handler is installed, so the first signal already finds
    // it.
    target.store(&stop);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGHUP, &action, &previousHup_);
}

StopOnSignals::~StopOnSignals()
{
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGHUP, &previousHup_, nullptr);
    // The old handlers are restored before the pointer is cleared, so no signal reaches
    // onStopSignal only to find a null pointer.
    target.store(nullptr);
}

} // namespace dramolex::sweep
