#pragma once

class QTextStream;

namespace tavrik {

class RunOutputs;
struct CommandLine;

// The headless run of FILEs: loads them as one load command and writes every beacon to the
// outputs (and, block by block, to their InfluxDB writer) as it is read. A file OUT is replaced
// only when its whole export succeeded and every FILE was read; otherwise it stays as it was.
// Messages go to err. Returns the exit code: 0, 1 when a file could not be read or written.
int runFiles(const CommandLine& commandLine, RunOutputs& outputs, QTextStream& err);

// The headless run of --archive without --kiss-tcp: imports the FILEs into the archive, one line
// per file on err ("pass.kss: 60 beacons, 12 new"), then writes the requested exports of the
// archive's beacons in beacon-time order, within --from and --to. Returns the exit code: 0, or 1
// when the archive cannot be opened or written, a FILE could not be read or an OUT not written.
int runArchive(const CommandLine& commandLine, RunOutputs& outputs, QTextStream& err);

} // namespace tavrik
