#pragma once

#include "InfluxWriter.h"

#include <QString>

#include <optional>

class QIODevice;
class QTextStream;

namespace tavrik {

struct CommandLine;

// The writer's settings for the URL of --influx-url, with the credentials of INFLUX_USERNAME and
// INFLUX_PASSWORD, or INFLUX_TOKEN; or nothing, and in problem why not.
std::optional<InfluxWriter::Settings> influxSettings(const QString& url, QString& problem);

// The headless run of FILEs with --influx-url: runHeadless() reads the files and writes the other
// exports on a thread of its own while this one posts the InfluxDB lines. The reading waits while
// two batches are queued, so a server that is down holds the run up rather than losing lines; it is
// tried again until it answers or the run is interrupted. Needs a QCoreApplication; runs its event
// loop. Returns the exit code: that of runHeadless(), or 1 when the server refused lines.
int runFilesToInflux(const CommandLine& commandLine, QIODevice& standardOutput, QTextStream& err);

} // namespace tavrik
