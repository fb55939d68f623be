// What the end signals do to a run that writes files: the temporary files of Replace destinations
// still open are removed before the program ends as the signal demands.
#include "EndSignals.h"

#include <atomic>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <pthread.h>
#include <unistd.h>
#endif

namespace tavrik {

namespace {

// The temporary files of the Replace destinations now open, for the signal handler to remove. A
// slot holds a file name encoded for the system, or nullptr.
constexpr int TemporarySlots = 16;
std::atomic<const char*> temporaryFiles[TemporarySlots];

extern "C" void removeTemporaryFilesAndEnd(int signalNumber)
{
    // Only calls that a signal handler may make.
    for (std::atomic<const char*>& slot : temporaryFiles)
        if (const char* name = slot.load()) {
#ifdef Q_OS_UNIX
            ::unlink(name);
#else
            std::remove(name);
#endif
        }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void holdTemporary(const char* name)
{
    for (std::atomic<const char*>& slot : temporaryFiles) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, name))
            return;
    }
}

void releaseTemporary(const char* name)
{
    for (std::atomic<const char*>& slot : temporaryFiles) {
        const char* held = name;
        slot.compare_exchange_strong(held, nullptr);
    }
}

EndSignalsDeferred::EndSignalsDeferred()
{
#ifdef Q_OS_UNIX
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, &m_before);
#endif
}

EndSignalsDeferred::~EndSignalsDeferred()
{
#ifdef Q_OS_UNIX
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
#endif
}

void handleEndSignals(void (*handler)(int))
{
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
#ifdef SIGHUP
    std::signal(SIGHUP, handler);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void removeTemporaryFilesOnSignals()
{
    handleEndSignals(removeTemporaryFilesAndEnd);
}

} // namespace tavrik
