#pragma once

#include "KissFrameCutter.h"
#include "input/KissReader.h"
#include "input/LoadResult.h"
#include "input/RecordSink.h"
#include "settings/Config.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace tavrik {

class Destination;
struct ReaderState;

// A client of a KISS TCP server (gr-satellites' --kiss_server, a packet-radio TNC server) that
// decodes the beacons it serves, as they arrive, into a record sink.
//
// The bytes go through the KISS reader rules of recordings, however TCP splits them; only whole
// frames reach the reader, so a frame cut off by a dropped connection is neither decoded nor
// recorded. While not connected (refused, dropped, host unknown) it tries again every
// retryInterval() ms until stop(); it never gives up on its own, and its state text says why it
// waits. It reads at most ReadSliceBytes per turn of the event loop, leaving the rest to the
// network until the next, so a flood cannot hold up the program's other events; a frame longer
// than KissFrameCutter::MaxFrameBytes is dropped and counted. With a recording open, every
// whole frame is appended to it as received and flushed, each beacon frame after a timestamp
// frame (see KissFrameCutter), so that loading the recording gives the records seen live.
class KissTcpSource : public QObject
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 2000;
    static constexpr qint64 ReadSliceBytes = 64 * 1024;
    // The least time between two framesDropped() signals.
    static constexpr int DropReportMs = 10000;

    // Beacons go to sink, decoded with the session's frame buffer and format; options give the
    // records' file name and the hex line form.
    KissTcpSource(ReaderState& session, RecordSink& sink, const ReadOptions& options, QObject* parent = nullptr);
    ~KissTcpSource() override;

    // Appends every frame received from now on to recording, an open Append destination that
    // outlives the recording. When its path is removed or replaced by another file, the path is
    // opened again (recordingMoved says so); when that or a write fails, recording ends
    // (recordingFailed).
    void startRecording(Destination& recording);
    void stopRecording();

    // The records' file name and hex line form from the next connection on.
    void setReadOptions(const ReadOptions& options) { m_options = options; }

    // Connects to host:port, and again whenever the connection is lost.
    void start(const QString& host, quint16 port);
    // Closes the connection and stops retrying; a frame begun is dropped.
    void stop();

    bool isConnected() const;
    bool isActive() const { return m_active; }
    // "waiting for HOST:PORT", with the reason of the last failed attempt in parentheses once there
    // is one ("waiting for 127.0.0.1:8100 (connection refused)"), "connected to HOST:PORT" or
    // "disconnected".
    QString stateText() const { return m_stateText; }
    // Beacons decoded since construction.
    int beacons() const { return m_beacons; }
    qint64 receivedBytes() const { return m_receivedBytes; }
    // Frames dropped since construction for being longer than KissFrameCutter::MaxFrameBytes,
    // and their bytes; droppedText() says so ("2 frames over 64 KiB dropped (1048576 bytes)"),
    // empty while there are none.
    qint64 droppedFrames() const { return m_cutter.droppedFrames(); }
    qint64 droppedBytes() const { return m_cutter.droppedBytes(); }
    QString droppedText() const;

    // The clock that tells when bytes arrived, in milliseconds since 1970 (UTC); the system's unless
    // set. It is read once for each read of the connection: that moment stamps the recording's
    // timestamp frames and is the reception time of every beacon the read completes.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    void setRetryInterval(int ms) { m_retry.setInterval(ms); }
    int retryInterval() const { return m_retry.interval(); }

signals:
    // The state text changed.
    void stateChanged(const QString& text);
    // One read has handed over count new beacons (count > 0).
    void beaconsArrived(int count);
    // More has been dropped (see droppedText()): at once for the first dropped frame, then at most
    // once every DropReportMs while more is dropped, and by stop() for what is not yet told.
    void framesDropped();
    // A write to the recording failed; it is closed.
    void recordingFailed(const QString& message);
    // The recording's path was removed or replaced and has been opened again.
    void recordingMoved(const QString& message);

private:
    // Counts the beacons on their way to the caller's sink.
    class CountingSink : public RecordSink
    {
    public:
        explicit CountingSink(RecordSink& target) : m_target(target) {}
        bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                        QByteArrayView hexLine) override
        {
            const bool taken = m_target.takeBeacon(buffer, base, format, reception, hexLine);
            count += taken ? 1 : 0;
            return taken;
        }
        int count = 0;

    private:
        RecordSink& m_target;
    };

    void record(QByteArrayView frames);
    void connectNow();
    void connected();
    void connectionFailed(QAbstractSocket::SocketError error);
    void connectionLost();
    void readConnection();
    void reportDropped();
    void setState(const QString& text);
    QString waitingText() const;
    QString address() const;

    ReaderState& m_session;
    CountingSink m_sink;
    ReadOptions m_options;
    QTcpSocket* m_socket;
    QTimer m_retry;
    QTimer m_dropReport; // runs for DropReportMs after a framesDropped()
    qint64 m_reportedDropBytes = 0;
    KissFrameCutter m_cutter;
    std::unique_ptr<KissStream> m_stream;
    Destination* m_recording = nullptr;
    Clock m_clock;
    QString m_host;
    quint16 m_port = DefaultKissPort;
    QString m_failure; // why the last attempt failed or the connection was lost; empty once connected
    QString m_stateText = QStringLiteral("disconnected");
    bool m_active = false;
    int m_beacons = 0;
    qint64 m_receivedBytes = 0;
};

} // namespace tavrik
