#include "StopSignals.h"

#include "output/EndSignals.h"

#include <atomic>
#include <csignal>

namespace tavrik {

namespace {

// Set by the signal handler, read by a timer of the event loop: the handler does nothing else,
// which is all a handler may portably do.
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int signalNumber)
{
    stopRequested.store(true);
    std::signal(signalNumber, SIG_DFL);
}

} // namespace

void catchStopSignals()
{
    stopRequested.store(false);
    handleEndSignals(requestStop);
}

bool stopWasRequested()
{
    return stopRequested.load();
}

} // namespace tavrik
