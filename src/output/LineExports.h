#pragma once

#include "RecordPipeline.h"
#include "RecordWatch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <functional>
#include <span>
#include <vector>

namespace tavrik {

class Archive;
class BeaconStore;
class Destination;
class LocaleFormat;
struct BeaconRecord;
struct Config;

// What one line of an export is made from: the record, numbered from 1, the run's InfluxDB tags
// and, for a beacon of the mission archive, what the archive adds (see ArchiveAnnex).
struct ExportLine
{
    int number;
    const BeaconRecord& record;
    QByteArrayView annex;
    const LocaleFormat& format;
    QByteArrayView influxTags;
};

// What an export takes from the mission archive for each beacon, beside its record.
enum ArchiveNeeds : unsigned {
    NothingFromArchive = 0,
    ReceptionsMember = 1, // the JSON member "receptions":[…]
    FirstStation = 2,     // the station of the first reception and the number of receptions
};

// What a mission summary is made from: the archive's beacons whose own time lies in [fromTime,
// toTime], and the settings of conf.ini.
struct SummarySource
{
    Archive& archive;
    qint64 fromTime;
    qint64 toTime;
    const Config& config;
};

// One export written a line per beacon, or a mission summary written whole from the archive. Every
// export the program knows is one entry of lineExports(): the command line's option and help, the
// window's menu entry and the formatter come from here, and the runs write whatever entries they
// are given.
struct LineExport
{
    QLatin1StringView option;    // --option OUT
    QLatin1StringView valueName; // the option's value in the help
    QLatin1StringView help;
    // Appends one beacon's line. Null for the hex dump, whose lines come from the readers as
    // they read (a beacon of a text log has none).
    void (*append)(QByteArray& text, const ExportLine& line) = nullptr;
    // The heading written before the first line, for the store's records or for the mission
    // archive's beacons; null: none.
    QByteArray (*heading)(bool archive) = nullptr;
    unsigned archiveNeeds = NothingFromArchive; // ArchiveNeeds
    // What the window's File menu calls the export ("CSV": "Export CSV…", in a dialog titled
    // "Export CSV"), the suggested file's suffix and the files the dialog lists beside all files;
    // no menu entry when menuName is empty.
    QStringView menuName = {};
    QStringView suffix = {};
    QStringView fileType = {};
    // An export of the whole run (--alarms) has no line per beacon: a watch made for each run
    // sees every record in order instead (append stays null).
    WatchMaker watch = nullptr;
    // A mission summary (--stations): its whole text, written after the archive's beacons were
    // exported; it needs --archive and takes no --kiss-tcp. False, with error, when the archive
    // could not be read. Null for a line per beacon.
    bool (*summary)(QByteArray& text, const SummarySource& source, QString& error) = nullptr;

    bool isHexDump() const { return append == nullptr && watch == nullptr && summary == nullptr; }
    bool isSummary() const { return summary != nullptr; }
    QString dialogTitle() const { return QStringLiteral("Export %1").arg(menuName); }
    QString menuText() const { return dialogTitle() + QChar(0x2026); }
    QString filter() const { return fileType.toString() + QStringLiteral(";;All Files (*)"); }
};

// Every line export, in the order of the help.
std::span<const LineExport> lineExports();
// The export of --option, or null.
const LineExport* findLineExport(QStringView option);

// An export a run writes, and where.
struct ExportTarget
{
    const LineExport* kind;
    Destination* out;
    RecordWatch* watch = nullptr; // the run's watch, for an export that has one
};

// The pipeline outputs of targets (the hex dump left out, which the readers write): each
// target's watch sees the records in the order they were added; each target's heading (for the mission archive's
// beacons when archive is true), when it has one, is written there first. influxLines, when not empty, takes the
// InfluxDB line protocol lines of the beacons, block by block. Every line carries influxTags.
std::vector<RecordPipeline::Output> lineExportOutputs(std::span<const ExportTarget> targets,
                                                      const QByteArray& influxTags,
                                                      const std::function<void(const QByteArray& lines)>& influxLines,
                                                      bool archive = false);
// Writes the summaries among targets, each to its destination. False, with error, when the archive
// could not be read.
bool writeSummaries(std::span<const ExportTarget> targets, const SummarySource& source, QString& error);
// The hex dump's destination among targets, or null.
Destination* hexDumpTarget(std::span<const ExportTarget> targets);

// The export kind of records 1..count of store as one text, its heading first.
QByteArray storeExportText(const LineExport& kind, const BeaconStore& store, const LocaleFormat& format);

// The annex of a mission archive's beacon in the pipeline: the number of its receptions, the
// station of the first one (UTF-8) and the JSON member of all of them, each given only when an
// export of the run needs it.
struct ArchiveAnnex
{
    int receptions = -1; // -1: the beacon is not from the archive
    QByteArrayView station;
    QByteArrayView receptionsMember;
};
void packArchiveAnnex(QByteArray& annex, int receptions, QByteArrayView station, QByteArrayView receptionsMember);
ArchiveAnnex unpackArchiveAnnex(QByteArrayView annex);

} // namespace tavrik
