#pragma once

#include "cli/CommandLine.h"
#include "net/InfluxWriter.h"
#include "net/SidsForm.h"
#include "output/Destination.h"
#include "output/LineExports.h"
#include "settings/Config.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

namespace tavrik {

class Archive;
class SidsForwarder;

// What a run writes to: the line exports (files or standard output), InfluxDB over HTTP, the
// mission archive and SiDS. The command line's runs and the window's exports state it the same way.
struct OutputChoices
{
    std::vector<CommandLine::Export> exports;
    WriteMode mode = WriteMode::Replace;
    QIODevice* standardOutput = nullptr; // where "-" goes; null: no stream is written (the window)
    QByteArray influxTags;               // the tags of every line protocol line
    QString influxUrl;                   // InfluxDB's write endpoint; empty: none
    QString archiveFile;                 // the mission archive; empty: none
    Archive* openArchive = nullptr;      // or an archive open already (the window's), used as it is
    std::optional<SidsSettings> sids;    // forward live beacons to SatNOGS DB
    WatchSettings watch;                 // the limits and the silence of an export with a watch (--alarms)
};

// The outputs the command line asks for; the SiDS settings come from conf.ini and are the run's
// to add.
OutputChoices commandLineOutputs(const CommandLine& commandLine, WriteMode mode, QIODevice& standardOutput);

// conf.ini beside the program or in the user's configuration folder, or the file of --config;
// what is wrong in them goes to report.
Config runConfig(const CommandLine& commandLine, const std::function<void(const QString& text)>& report);

// When an export of choices has a watch: its settings as the window takes them, the limits of
// --limits FILE or of limits.ini beside the configuration file, SILENCE_HOURS of conf.ini (or of
// --config). Problems go to report; false when --limits FILE gave no limits at all, since the
// watch would then find nothing.
bool addWatchSettings(const CommandLine& commandLine, OutputChoices& choices,
                      const std::function<void(const QString& text)>& report);

// The outputs of one run, built from its choices. Nothing is opened or emptied until asked: the
// runs open them in the order that lets a refused start change nothing (files, then InfluxDB, then
// the archive, then SiDS).
class RunOutputs
{
public:
    using Report = std::function<void(const QString& text)>;

    explicit RunOutputs(OutputChoices choices);
    ~RunOutputs();
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    const OutputChoices& choices() const { return m_choices; }
    // The line exports and their destinations.
    std::span<const ExportTarget> targets() const { return m_targets; }
    Destination* hexDump() const { return hexDumpTarget(m_targets); }
    bool hasFiles() const { return !m_targets.empty(); }

    // Opens every export's destination and the extra ones (the recording) before any file is
    // emptied, or none; nothing, or what failed.
    std::optional<QString> openFiles(const ReadFiles& readFiles, std::vector<Destination*> extra = {});
    // Makes the InfluxDB writer, when there is an endpoint, with the credentials of the environment.
    // With wait, lines are held up while two batches are queued instead of being dropped. False,
    // with problem, when the endpoint or the credentials are wrong.
    bool startInflux(bool wait, QString& problem);
    InfluxWriter* influxWriter() const { return m_influx.get(); }
    // Opens the archive, when there is one; false, with problem, when it cannot be.
    bool openArchive(QString& problem);
    Archive* archive() const { return m_archive ? m_archive.get() : m_choices.openArchive; }
    // Starts forwarding to SiDS, its queue in the archive when there is one (which must then outlast
    // these outputs); the messages of the
    // forwarder go to report. False, with problem, when the archive's queue cannot be read.
    bool startSids(const Report& report, QString& problem);
    SidsForwarder* forwarder() const { return m_forwarder.get(); }

    // Finishes every file opened, after the watches have written what is left (an open episode):
    // a Replace file takes its new contents only when keep, else
    // notKept names why ("not every FILE could be read"). Problems go to report; false when one
    // failed.
    bool finishFiles(bool keep, const QString& notKept, const Report& report);

private:
    OutputChoices m_choices;
    std::vector<std::unique_ptr<Destination>> m_destinations;
    std::vector<ExportTarget> m_targets;
    std::vector<std::unique_ptr<RecordWatch>> m_watches;
    std::vector<Destination*> m_opened;
    std::unique_ptr<InfluxWriter> m_influx;
    std::unique_ptr<Archive> m_archive;
    std::unique_ptr<SidsForwarder> m_forwarder;
};

} // namespace tavrik
