#pragma once

#include "input/LoadResult.h"
#include "input/RecordSink.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace tavrik {

class ArchiveSink;
class KissTcpSource;
class LiveExportSink;
class RunOutputs;
struct ReaderState;

// One live reception: the KISS TCP source and every place its beacons go, the same for the
// command line and the window. Each beacon goes, in this order, to the line exports and InfluxDB of
// the outputs, the archive (committed every CommitMs and when the reception stops), SiDS, and the
// sink the window shows, when given (with an archive, only the beacons the archive took).
class LiveReception : public QObject
{
    Q_OBJECT
public:
    static constexpr int CommitMs = 250;

    explicit LiveReception(ReaderState& session, RecordSink* shown = nullptr);
    ~LiveReception() override;

    // Where the beacons go from now on: outputs (opened; nullptr: only the shown sink), the
    // archive's storing them as heard by station from source. What the earlier outputs' archive
    // took is committed first. The outputs' SiDS forwarder may start later. False, with problem,
    // when that commit fails or the archive cannot take the origin.
    bool setOutputs(RunOutputs* outputs, const QString& station, const QString& source, QString& problem);
    KissTcpSource& source() const { return *m_source; }
    ArchiveSink* archiveSink() const { return m_archiveSink.get(); }

    // Connects to the server and hands on every beacon read with options.
    void start(const QString& host, quint16 port, const ReadOptions& options);
    // Closes the connection and stores what the archive holds, waiting for a busy archive as a
    // writer does; false, with problem, when that fails.
    bool stop(QString& problem);
    // Commits what the archive holds; false, with problem, when that fails.
    bool commit(QString& problem);
    // False once an output has failed: a write of an export, the archive, InfluxDB refusing lines,
    // SiDS.
    bool ok() const;

signals:
    // The archive's commit every CommitMs failed.
    void commitFailed(const QString& problem);
    // A line to tell: the archive is busy and beacons are held for it, or it has caught up.
    void notice(const QString& text);

private:
    class FanOut;

    RunOutputs* m_outputs = nullptr;
    std::unique_ptr<LiveExportSink> m_exports;
    std::unique_ptr<ArchiveSink> m_archiveSink;
    std::unique_ptr<FanOut> m_fanOut;
    std::unique_ptr<KissTcpSource> m_source;
    ReaderState& m_session;
    QTimer m_commit;
};

} // namespace tavrik
