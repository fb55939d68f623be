#pragma once

#include "ConnectDialog.h"
#include "input/LiveStoreSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrik {

class FrameBuffer;
class LocaleFormat;
class Destination;
class Archive;
class KissTcpSource;
class LiveReception;
class MainWindow;
class RecordSink;
class RunOutputs;
class SidsForwarder;
struct Config;
struct WindowSession;
struct SidsSettings;

// File › "Connect to KISS Server…" and "Disconnect": beacons from a KISS TCP server join the
// store after those already there (the oldest leave once it is full). RefreshMs after beacons
// arrive the window catches up: the slider's range grows and, while the slider sits on the newest
// record or was never moved (by the user, or by a click on the chart), it follows the newest; the
// hex dump gets the new lines; the status line shows the state, the number of beacons, when the
// last came and frames dropped for their length. The selected field's chart is redrawn too, but at
// most once every ChartMs.
//
// The connection is one LiveReception, composed as the command line's: with a mission archive
// open, beacons are stored there as heard by the dialog's station. With "Forward to SatNOGS DB"
// chosen, every beacon is forwarded as --sids does, the queue in the open archive's sids_queue, else
// in memory; what the forwarder says goes to the status line. It goes on sending what is queued
// after a disconnection, and standard error says at exit how many frames were left unsent.
class LiveCommands : public QObject
{
    Q_OBJECT
public:
    static constexpr int RefreshMs = 20;
    static constexpr int ChartMs = 200;

    // Asks the user where to connect, starting from the defaults; nothing when cancelled.
    using ConnectPrompt = std::function<std::optional<ConnectRequest>(const ConnectRequest& defaults)>;

    LiveCommands(MainWindow& window, WindowSession& session);
    ~LiveCommands() override;

    void setConnectPrompt(ConnectPrompt prompt) { m_prompt = std::move(prompt); }
    // The server of conf.ini's KISS_SERVER (HOST[:PORT]); the last server used comes first.
    void setConfiguredServer(const QString& server) { m_configuredServer = server; }
    // The SIDS_ keys and SATNOGS_NORAD of conf.ini: whether, and as whom, beacons may be forwarded.
    void setSidsConfig(const Config& config);
    // The forwarder of the last connection that forwarded beacons, else nullptr.
    SidsForwarder* forwarder() const;
    // The station of conf.ini's STATION: the Station box's default.
    void setConfiguredStation(const QString& station) { m_configuredStation = station; }
    // The mission archive open in the window (nullptr: none): live beacons are stored there as heard
    // by the Station box's station, and forwarded frames wait in its queue until SatNOGS DB takes
    // them. Called before the archive closes.
    void setArchive(Archive* archive);
    // The settings file remembering the last server; by default the user's configuration folder.
    void setSettingsFile(const QString& path) { m_settingsFile = path; }

    // The dialog's defaults: the last server used, else conf.ini's, else 127.0.0.1:8100; the
    // station of conf.ini.
    ConnectRequest defaults() const;
    // Connect to KISS Server…: asks, remembers the server and connects.
    void connectToServer();
    // Connects to the server, recording to request.recordFile when given. False, with a message
    // in the status line, when the recording cannot be opened. Exports are named after the
    // recording, or the server, from now on; the recording is never written as an export.
    bool start(const ConnectRequest& request);
    // Disconnect.
    void disconnectFromServer();

    // Where live beacons go in place of the store (a mission archive open in the window); nullptr:
    // the store. The window's rows then show that sink's beacons.
    void setBeaconSink(RecordSink* sink) { m_target.target = sink ? sink : &m_sink; }

    KissTcpSource& source() const { return *m_source; }
    // The station the connection's beacons are heard by: the Station box's, else HOST:PORT.
    const QString& station() const { return m_station; }
    LiveReception& reception() const { return *m_reception; }
    const LiveStoreSink& sink() const { return m_sink; }
    // Brings the window up to date with what has arrived (the timer calls it).
    void refresh();

    // Sees every beacon as it arrives, before the window stores it.
    using BeaconWatcher = std::function<void(const FrameBuffer& buffer, int base, const LocaleFormat& format)>;
    void setBeaconWatcher(BeaconWatcher watcher) { m_watcher = std::move(watcher); }

signals:
    // refresh() has shown the newest records.
    void caughtUp();
    // A connection to server (HOST:PORT) starts, its beacons heard by station.
    void started(const QString& server, const QString& station);

private:
    void beaconsArrived();
    void stateChanged();
    void redrawChart();
    void updateStatus();
    void updateActions();
    void endRecording();
    // Hands the reception its outputs for the chosen forwarding and the open archive.
    void compose();

    // Hands beacons on to the store's sink or another.
    struct ForwardingSink : RecordSink
    {
        RecordSink* target = nullptr;
        bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                        QByteArrayView hexLine) override
        {
            return target->takeBeacon(buffer, base, format, reception, hexLine);
        }
    };

    MainWindow& m_window;
    WindowSession& m_session;
    LiveStoreSink m_sink;
    ForwardingSink m_target;
    std::unique_ptr<SidsSettings> m_sids; // nullptr: conf.ini does not allow forwarding
    QString m_sidsProblem;                // why not
    bool m_forwarding = false;            // this connection forwards its beacons
    BeaconWatcher m_watcher;
    std::unique_ptr<RecordSink> m_watching; // the watcher, then the store or the archive's rows
    Archive* m_archive = nullptr;
    // The outputs of the connections: the SiDS forwarder, the archive. Those of earlier connections
    // go on forwarding what they hold until the window closes (or, for an archive's, it closes).
    std::unique_ptr<RunOutputs> m_outputs;
    std::vector<std::unique_ptr<RunOutputs>> m_retired;
    std::unique_ptr<LiveReception> m_reception;
    KissTcpSource* m_source; // the reception's
    QString m_server;        // HOST:PORT of the connection
    QString m_station;       // who hears its beacons
    QString m_configuredStation;
    std::unique_ptr<Destination> m_recording; // the KISS recording while one is written
    QTimer m_refresh;
    QTimer m_chartTimer; // the chart's next redraw when the last was too recent
    QElapsedTimer m_sinceChart;
    ConnectPrompt m_prompt;
    QString m_configuredServer;
    QString m_settingsFile;
    QString m_lastArrival; // when the last beacon came, as a UTC time text
    bool m_sliderMoved = false;
};

} // namespace tavrik
