#pragma once

class QIODevice;
class QTextStream;

namespace tavrik {

struct CommandLine;

// The headless run of --kiss-tcp: connects to the server and hands every beacon to a
// LiveReception: the exports as it arrives, the archive with --archive, SiDS with --sids (see
// SidsForwarder), and, with --record, every frame to the recording. Each change of the
// connection's state goes to err as one line ("waiting for 127.0.0.1:8100 (connection refused)"),
// and so, at most once every few seconds, do frames dropped for their length. Runs until SIGINT,
// SIGTERM or SIGHUP, then closes the outputs after the last whole record. Needs a
// QCoreApplication; runs its event loop. Returns the exit code: 0, 1 when an output or the
// recording cannot be opened or a write fails, 2 when conf.ini lacks what --sids needs (said
// before anything is opened).
int runLive(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err);

} // namespace tavrik
