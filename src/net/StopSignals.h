#pragma once

namespace tavrik {

// Makes SIGINT, SIGTERM and SIGHUP end a running headless run that waits on the network (the first
// one only; the handler then goes back to the system's). Tests raise the signal themselves.
void catchStopSignals();

// Whether one of those signals came since catchStopSignals().
bool stopWasRequested();

} // namespace tavrik
