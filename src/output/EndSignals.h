#pragma once

#include <QtGlobal>

#include <csignal>

namespace tavrik {

// While a Replace destination writes its temporary file, the file's name (encoded for the system)
// is held here so that an end signal removes it; releaseTemporary() lets it go.
void holdTemporary(const char* name);
void releaseTemporary(const char* name);

// Holds off SIGINT, SIGTERM and SIGHUP on this thread while it lives: a temporary file made and
// handed to holdTemporary() in that time is removed by a signal that comes meanwhile, never left
// behind.
class EndSignalsDeferred
{
public:
    EndSignalsDeferred();
    ~EndSignalsDeferred();
    Q_DISABLE_COPY(EndSignalsDeferred)

private:
#ifdef Q_OS_UNIX
    sigset_t m_before;
#endif
};

// Makes SIGINT, SIGTERM and SIGHUP (where there is one) call handler, and a write past the size
// limit (ulimit -f) fail as an error rather than end the program.
void handleEndSignals(void (*handler)(int));

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of Replace destinations still open
// before the program ends as the signal demands, and makes a write past the size limit (ulimit -f)
// fail as an error rather than end the program. For runs that write files and are not otherwise
// told to stop.
void removeTemporaryFilesOnSignals();

} // namespace tavrik
