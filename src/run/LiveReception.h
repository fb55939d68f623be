#pragma once

#include "input/LoadResult.h"
#include "input/RecordSink.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace tavrik {

class ArchiveSink;
class KissTcpSource;
class LiveExportSink;
class RunOutputs;
struct Session;

// One live reception: the KISS TCP source and every place its beacons go, the same for the
// command line and the window. Each beacon goes, in this order, to the line exports and InfluxDB of
// the outputs, the archive (committed every CommitMs and when the reception ends), SiDS, and the
// sink the window shows (when given). The outputs must have been opened.
class LiveReception : public QObject
{
    Q_OBJECT
public:
    static constexpr int CommitMs = 250;

    LiveReception(Session& session, RunOutputs& outputs, RecordSink* shown = nullptr);
    ~LiveReception() override;

    // The station and the source the archive stores the beacons as heard by. False, with problem,
    // when the archive cannot take them.
    bool setOrigin(const QString& station, const QString& source, QString& problem);
    KissTcpSource& source() const { return *m_source; }
    ArchiveSink* archiveSink() const { return m_archiveSink.get(); }

    // Connects to the server and hands on every beacon read with options.
    void start(const QString& host, quint16 port, const ReadOptions& options);
    // Closes the connection and commits what the archive holds; false, with problem, when that
    // commit fails.
    bool stop(QString& problem);
    // False once an output has failed: a write of an export, the archive, InfluxDB refusing lines,
    // SiDS.
    bool ok() const;

private:
    class FanOut;
    void commit();

    RunOutputs& m_outputs;
    std::unique_ptr<LiveExportSink> m_exports;
    std::unique_ptr<ArchiveSink> m_archiveSink;
    std::unique_ptr<FanOut> m_fanOut;
    std::unique_ptr<KissTcpSource> m_source;
    QTimer m_commit;
};

} // namespace tavrik
