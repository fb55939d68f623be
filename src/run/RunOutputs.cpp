/*
 * Turns a run's choices into output destinations, then opens, starts and finishes them in the
 * order the run asks for. commandLineOutputs copies what the command line chose. runConfig loads
 * conf.ini, and addWatchSettings loads the silence and limits only when some export carries a
 * watch. The RunOutputs constructor builds a Destination for each export, plus a watch for kinds
 * that make one, but opens nothing. openFiles, startInflux, openArchive and startSids then start
 * each output in turn. finishFiles first lets every watch write its remainder, then finishes
 * exactly the destinations that openFiles recorded in m_opened.
 */
#include "RunOutputs.h"

#include "archive/Archive.h"
#include "net/InfluxSettings.h"
#include "net/SidsForwarder.h"
#include "settings/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tavrik {

// sids, openArchive and watch stay at their defaults here; the run fills them in later, the watch
// through addWatchSettings.
OutputChoices commandLineOutputs(const CommandLine& commandLine, WriteMode mode, QIODevice& standardOutput)
{
    OutputChoices choices;
    choices.exports = commandLine.exports;
    choices.mode = mode;
    choices.standardOutput = &standardOutput;
    choices.influxTags = commandLine.influxTags;
    choices.influxUrl = commandLine.influxUrl;
    choices.archiveFile = commandLine.archiveFile;
    return choices;
}

Config runConfig(const CommandLine& commandLine, const std::function<void(const QString& text)>& report)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const LoadedConfig loaded = loadConfigFiles(
        configFiles(programFolder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                    commandLine.configFile),
        programFolder, !commandLine.configFile.isEmpty());
    for (const QString& problem : loaded.problems)
        report(problem);
    return loaded.config;
}

bool addWatchSettings(const CommandLine& commandLine, OutputChoices& choices,
                      const std::function<void(const QString& text)>& report)
{
    // When no chosen kind has a watch, conf.ini and the limits are not read at all, so their
    // problems are not reported here.
    if (std::none_of(choices.exports.begin(), choices.exports.end(),
                     [](const CommandLine::Export& chosen) { return chosen.kind->watch != nullptr; }))
        return true;
    choices.watch.silenceHours = runConfig(commandLine, report).silenceHours;
    const QString programFolder = QCoreApplication::applicationDirPath();
    const bool named = !commandLine.limitsFile.isEmpty();
    // Without --config, limits.ini is looked for in the program folder, not the user's
    // configuration folder. With --config /etc/t/x.ini it is /etc/t/limits.ini.
    const QString configFile = commandLine.configFile.isEmpty()
                                   ? QDir(programFolder).filePath(QStringLiteral("conf.ini"))
                                   : commandLine.configFile;
    const LimitsFile limits = readLimitsFile(
        named ? commandLine.limitsFile : QFileInfo(configFile).dir().filePath(QStringLiteral("limits.ini")), named);
    for (const QString& problem : limits.problems)
        report(problem);
    choices.watch.limits = limits.limits;
    // Only a named --limits file that yielded no limits and counted at least one problem refuses
    // the run. A missing default limits.ini, or an empty named file, lets it go on with no limits.
    return !named || !limits.limits.isEmpty() || limits.problemCount == 0;
}

RunOutputs::RunOutputs(OutputChoices choices) : m_choices(std::move(choices))
{
    // When there is no standard output, as in the window, every destination is told that streams
    // are refused.
    const Streams streams = m_choices.standardOutput ? Streams::Allowed : Streams::Refused;
    for (const CommandLine::Export& chosen : m_choices.exports) {
        m_destinations.push_back(
            std::make_unique<Destination>(chosen.out, m_choices.mode, m_choices.standardOutput, streams));
        // ExportTarget keeps a raw pointer into m_destinations; the unique_ptr keeps that address
        // stable while the vector grows, and m_watches does the same for watches.
        m_targets.push_back({chosen.kind, m_destinations.back().get()});
        if (chosen.kind->watch) {
            m_watches.push_back(chosen.kind->watch(m_choices.watch));
            m_targets.back().watch = m_watches.back().get();
        }
    }
}

RunOutputs::~RunOutputs() = default;

std::optional<QString> RunOutputs::openFiles(const ReadFiles& readFiles, std::vector<Destination*> extra)
{
    // The formatted exports first, then the hex dump: the order in which they are opened, and
    // their problems told.
    for (const ExportTarget& target : m_targets)
        if (!target.kind->isHexDump())
            m_opened.push_back(target.out);
    if (Destination* hexDump = this->hexDump())
        m_opened.push_back(hexDump);
    // The extra destinations stay the caller's, but finishFiles finishes them too, so they must
    // outlive this object until then.
    m_opened.insert(m_opened.end(), extra.begin(), extra.end());
    return openAll(m_opened, readFiles);
}

bool RunOutputs::startInflux(bool wait, QString& problem)
{
    if (m_choices.influxUrl.isEmpty())
        return true;
    std::optional<InfluxWriter::Settings> settings = influxSettings(m_choices.influxUrl, problem);
    if (!settings)
        return false;
    // With wait, the queue holds two batches before writers are held up; for example, 500 batch
    // lines give a maxLines of 1000.
    if (wait) {
        settings->whenFull = InfluxWriter::WhenFull::Wait;
        settings->maxLines = 2 * settings->batchLines;
    }
    m_influx = std::make_unique<InfluxWriter>(*settings);
    return true;
}

bool RunOutputs::openArchive(QString& problem)
{
    if (m_choices.archiveFile.isEmpty())
        return true;
    m_archive = Archive::open(m_choices.archiveFile, problem);
    return m_archive != nullptr;
}

bool RunOutputs::startSids(const Report& report, QString& problem)
{
    if (!m_choices.sids)
        return true;
    QIODevice* out = m_choices.standardOutput;
    // out is captured by value. Without standard output the text is dropped, and a file device is
    // flushed after each text so that it appears at once.
    m_forwarder = std::make_unique<SidsForwarder>(*m_choices.sids, archive(), [out](const QByteArray& text) {
        if (!out)
            return;
        out->write(text);
        if (auto* file = qobject_cast<QFileDevice*>(out))
            file->flush();
    });
    QObject::connect(m_forwarder.get(), &SidsForwarder::message, report);
    if (!m_forwarder->start()) {
        problem = m_forwarder->error();
        return false;
    }
    return true;
}

bool RunOutputs::finishFiles(bool keep, const QString& notKept, const Report& report)
{
    bool ok = true;
    for (const ExportTarget& target : m_targets) {
        // A watch writes its rest only into a destination that is open, so outputs never opened,
        // or after a failed openFiles, get nothing.
        if (target.watch && target.out->isOpen()) {
            QByteArray rest;
            target.watch->finish(rest);
            target.out->write(rest);
        }
    }
    // Every opened destination is finished even after one fails. When keep is false, each file
    // that is not a stream is reported as unwritten.
    for (Destination* out : m_opened) {
        if (!out->finish(keep)) {
            report(out->error());
            ok = false;
        } else if (!keep && !out->isStream()) {
            report(out->name() + QStringLiteral(" was not written, since ") + notKept);
        }
    }
    return ok;
}

} // namespace tavrik
