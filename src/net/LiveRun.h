#pragma once

class QIODevice;
class QTextStream;

namespace tavrik {

struct CommandLine;

// The headless run of --kiss-tcp with exports: connects to the server, writes every beacon to the
// exports as it arrives (see LiveExportSink), stores it in the archive with --archive, forwards it
// with --sids (see SidsForwarder) and, with --record, appends every frame to the recording. Each change of the
// connection's state goes to err as one line ("waiting for 127.0.0.1:8100 (connection refused)"), and so, at most once
// every few seconds, do frames dropped for their length. Runs until SIGINT, SIGTERM or SIGHUP, then closes the outputs
// after the last whole record. Needs a QCoreApplication; runs its event loop. Returns the exit code: 0, 1 when an
// output or the recording cannot be opened or a write fails, 2 when conf.ini lacks what --sids
// needs (said before anything is opened).
int runLive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err);

// Makes SIGINT, SIGTERM and SIGHUP end a running runLive() (the first one only; the handler then goes
// back to the system's). Called by runLive(); tests raise the signal themselves.
void catchStopSignals();

// Whether one of those signals came since catchStopSignals(), for other runs that stop on them.
bool stopWasRequested();

} // namespace tavrik
