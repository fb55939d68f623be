/*
 * Drives live reception from a KISS TCP server for the main window. The connect action asks for a
 * server, an optional recording file and forwarding, saves those choices and starts the reception.
 * Beacons pass through WatchingSink to the watcher and into the window's sink; arrivals arm a
 * single-shot refresh that moves the slider, redraws the chart at a limited rate, appends hex
 * lines and updates the status. compose builds or keeps the RunOutputs handed to the reception;
 * replaced ones wait in m_retired until the archive changes or this object goes, when their
 * forwarders are finished.
 */
#include "LiveCommands.h"

#include "FieldChart.h"
#include "HexDumpView.h"
#include "MainWindow.h"
#include "WindowSession.h"
#include "decode/FrameBuffer.h"
#include "net/KissTcpSource.h"
#include "net/SidsForwarder.h"
#include "output/Destination.h"
#include "run/LiveReception.h"
#include "run/RunOutputs.h"
#include "settings/Config.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTextStream>

namespace tavrik {

namespace {

// QSettings keys of the last connect choices, read by defaults() and written by connectToServer().
const QString LastServerKey = QStringLiteral("live/kissServer");
const QString LastRecordingKey = QStringLiteral("live/recordFile");
const QString LastForwardKey = QStringLiteral("live/forwardToSatnogs");

std::unique_ptr<QSettings> openSettings(const QString& file)
{
    // A given file is read as INI; without one, the per-user INI settings are used.
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrik-decoder"),
                                       QStringLiteral("tavrik-decoder"));
}

// Shows the watcher every beacon before the window stores it.
class WatchingSink : public RecordSink
{
public:
    // Both are held by reference, so they must outlive the sink; since the watcher is m_watcher
    // itself, one assigned to it later is still seen.
    WatchingSink(RecordSink& store, const LiveCommands::BeaconWatcher& watcher) : m_store(store), m_watcher(watcher) {}
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const Reception& reception,
                    QByteArrayView hexLine) override
    {
        if (m_watcher)
            m_watcher(buffer, base, format);
        // The watcher is called before the store, whatever the store then returns; the store's
        // answer is passed back.
        return m_store.takeBeacon(buffer, base, format, reception, hexLine);
    }

private:
    RecordSink& m_store;
    const LiveCommands::BeaconWatcher& m_watcher;
};

// Says at exit how many frames the forwarder of outputs left unsent.
void finishForwarding(RunOutputs& outputs)
{
    if (SidsForwarder* forwarder = outputs.forwarder()) {
        forwarder->finish(0);
        // Only a forwarder with something to report prints a line to stderr.
        if (const QString text = forwarder->endText(); !text.isEmpty())
            QTextStream(stderr) << text << '\n';
    }
}

} // namespace

LiveCommands::LiveCommands(MainWindow& window, WindowSession& session)
    : QObject(&window), m_window(window), m_session(session), m_sink(session.store, session.hexDumpText)
{
    m_prompt = [this](const ConnectRequest& defaults) -> std::optional<ConnectRequest> {
        ConnectDialog dialog(defaults, &m_window);
        dialog.setForwardProblem(m_sidsProblem);
        // A cancelled dialog yields no request, which connectToServer treats as doing nothing.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.request();
    };
    // The chain runs reception, m_watching, m_target, m_sink; the target is set before the chain
    // is handed to the reception.
    m_target.target = &m_sink;
    m_watching = std::make_unique<WatchingSink>(m_target, m_watcher);
    m_reception = std::make_unique<LiveReception>(session, m_watching.get());
    m_source = &m_reception->source();
    connect(m_reception.get(), &LiveReception::commitFailed, this,
            [this](const QString& problem) { m_window.setStatus(problem); });
    connect(m_reception.get(), &LiveReception::notice, this, [this](const QString& text) { m_window.setStatus(text); });
    m_refresh.setInterval(RefreshMs);
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &LiveCommands::refresh);
    m_chartTimer.setSingleShot(true);
    connect(&m_chartTimer, &QTimer::timeout, this, &LiveCommands::redrawChart);
    connect(m_source, &KissTcpSource::beaconsArrived, this, &LiveCommands::beaconsArrived);
    connect(m_source, &KissTcpSource::stateChanged, this, &LiveCommands::stateChanged);
    connect(m_source, &KissTcpSource::framesDropped, this, &LiveCommands::updateStatus);
    connect(m_source, &KissTcpSource::recordingFailed, this, [this](const QString& message) {
        endRecording();
        m_window.setStatus(message);
    });
    connect(m_source, &KissTcpSource::recordingMoved, this,
            [this](const QString& message) { m_window.setStatus(message); });
    connect(window.connectKissAction(), &QAction::triggered, this, &LiveCommands::connectToServer);
    connect(window.disconnectKissAction(), &QAction::triggered, this, &LiveCommands::disconnectFromServer);
    // Only the user's own moves of the slider, or a record picked on the chart, stop it following
    // the newest record.
    connect(window.recordSlider(), &QScrollBar::actionTriggered, this, [this] { m_sliderMoved = true; });
    connect(window.chart(), &FieldChart::rowClicked, this, [this] { m_sliderMoved = true; });
    updateActions();
}

LiveCommands::~LiveCommands()
{
    // The window is going: what the source says while it stops goes nowhere.
    m_source->disconnect(this);
    m_reception->disconnect(this);
    QString problem;
    // Stopping and then clearing the outputs lets the reception commit what it stored before the
    // forwarders are finished.
    m_reception->stop(problem);
    m_reception->setOutputs(nullptr, {}, {}, problem);
    for (const std::unique_ptr<RunOutputs>& outputs : m_retired)
        finishForwarding(*outputs);
    if (m_outputs)
        finishForwarding(*m_outputs);
}

SidsForwarder* LiveCommands::forwarder() const
{
    return m_outputs ? m_outputs->forwarder() : nullptr;
}

void LiveCommands::setArchive(Archive* archive)
{
    if (archive == m_archive)
        return;
    // What the reception stored is committed, and nothing of it is left pointing at the archive.
    QString problem;
    if (!m_reception->setOutputs(nullptr, {}, {}, problem))
        m_window.setStatus(problem);
    m_archive = archive;
    // A forwarder whose queue is in the archive stops with it; what it has not sent stays there.
    auto inArchive = [](const std::unique_ptr<RunOutputs>& outputs) {
        if (!outputs->archive())
            return false;
        finishForwarding(*outputs);
        return true;
    };
    // The predicate finishes each forwarder it removes; retired outputs with no archive stay until
    // destruction.
    std::erase_if(m_retired, inArchive);
    if (m_outputs && inArchive(m_outputs))
        m_outputs.reset();
    // While connected, outputs are built at once for the new archive.
    if (m_source->isActive())
        compose();
}

void LiveCommands::setSidsConfig(const Config& config)
{
    QString problem;
    const std::optional<SidsSettings> settings = sidsSettings(config, problem);
    // Settings that fail to parse leave forwarding impossible, and their problem is shown in the
    // connect dialog.
    m_sids = settings ? std::make_unique<SidsSettings>(*settings) : nullptr;
    m_sidsProblem = problem;
}

ConnectRequest LiveCommands::defaults() const
{
    const auto settings = openSettings(m_settingsFile);
    // The forward box starts ticked only when forwarding settings exist and it was ticked last
    // time.
    ConnectRequest request{QStringLiteral("127.0.0.1"), DefaultKissPort, settings->value(LastRecordingKey).toString(),
                           m_sids && settings->value(LastForwardKey).toBool(), m_configuredStation};
    for (const QString& text : {settings->value(LastServerKey).toString(), m_configuredServer})
        if (const auto server = parseServerAddress(text, DefaultKissPort)) {
            request.host = server->host;
            request.port = server->port;
            break;
        }
    return request;
}

void LiveCommands::connectToServer()
{
    const std::optional<ConnectRequest> request = m_prompt(defaults());
    // Settings are saved only for an accepted request with a host.
    if (!request || request->host.isEmpty())
        return;
    const auto settings = openSettings(m_settingsFile);
    settings->setValue(LastServerKey, serverAddressText(request->host, request->port));
    settings->setValue(LastRecordingKey, request->recordFile);
    settings->setValue(LastForwardKey, request->forward);
    start(*request);
}

bool LiveCommands::start(const ConnectRequest& request)
{
    // A new connection first ends the old one and its recording, and the slider follows the newest
    // record again.
    m_source->stop();
    endRecording();
    m_sliderMoved = false;
    ReadOptions options;
    options.addTimestamp = m_window.addTimestamp();
    // Records carry the recording's name, as when it is loaded later, else the server's.
    options.fileName = request.recordFile.isEmpty() ? serverAddressText(request.host, request.port)
                                                    : QFileInfo(request.recordFile).fileName();
    if (!request.recordFile.isEmpty()) {
        // Appending, so recording to an existing file keeps what it already holds.
        auto recording =
            std::make_unique<Destination>(request.recordFile, WriteMode::Append, nullptr, Streams::Refused);
        if (!recording->open()) {
            m_window.setStatus(recording->error());
            // On failure the earlier connection is already stopped and no new one begins.
            return false;
        }
        m_recording = std::move(recording);
        m_source->startRecording(*m_recording);
        m_session.recordingPath = request.recordFile;
        // The recording is listed once among the session's files.
        if (!m_session.loadedPaths.contains(request.recordFile))
            m_session.loadedPaths.append(request.recordFile);
    }
    // Exports are named after the recording, else after the server in the folder of the last file.
    const QString folder =
        m_session.currentPath.isEmpty() ? QDir::homePath() : QFileInfo(m_session.currentPath).absolutePath();
    QString serverName = options.fileName;
    // Each character that is not a letter or digit becomes an underscore, so the server text can
    // serve as a file name.
    for (QChar& c : serverName)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    m_session.currentPath = request.recordFile.isEmpty() ? QDir(folder).filePath(serverName)
                                                         : QFileInfo(request.recordFile).absoluteFilePath();
    // Forwarding needs both the user's choice and valid settings.
    m_forwarding = request.forward && m_sids;
    m_server = serverAddressText(request.host, request.port);
    m_station = request.station.isEmpty() ? m_server : request.station;
    // Outputs are in place before the reception starts, so the first beacon already reaches them.
    compose();
    // Live beacons are drawn against their time.
    m_window.chart()->setAxis(FieldChart::Axis::Time);
    emit started(m_server, m_station);
    m_reception->start(request.host, request.port, options);
    updateActions();
    return true;
}

void LiveCommands::compose()
{
    // The outputs last: the forwarder, with its queue in the open archive or in memory, goes on
    // sending what it holds while forwarding stays chosen and the archive the same.
    const bool same =
        m_outputs && m_outputs->archive() == m_archive && m_outputs->choices().sids.has_value() == m_forwarding;
    // Outputs are reused only when both the archive and whether forwarding is on match; a change
    // of forwarding settings alone does not rebuild them.
    if (!same) {
        // Replaced outputs are kept in m_retired until setArchive or the destructor finishes them.
        if (m_outputs)
            m_retired.push_back(std::move(m_outputs));
        OutputChoices choices;
        choices.openArchive = m_archive;
        if (m_forwarding)
            choices.sids = *m_sids;
        m_outputs = std::make_unique<RunOutputs>(std::move(choices));
        QString problem;
        const auto status = [this](const QString& message) { m_window.setStatus(message); };
        if (!m_outputs->startSids(status, problem))
            m_window.setStatus(problem);
    }
    QString problem;
    // The reception always gets the current outputs, new or kept, with the station and server.
    if (!m_reception->setOutputs(m_outputs.get(), m_station, m_server, problem))
        m_window.setStatus(problem);
}

void LiveCommands::endRecording()
{
    m_source->stopRecording();
    // A finish that fails is reported, and the destination is dropped either way.
    if (m_recording && !m_recording->finish())
        m_window.setStatus(m_recording->error());
    m_recording.reset();
    m_session.recordingPath.clear();
}

void LiveCommands::disconnectFromServer()
{
    // After stopping, a last refresh shows whatever arrived before the stop.
    if (QString problem; !m_reception->stop(problem))
        m_window.setStatus(problem);
    endRecording();
    refresh();
    updateActions();
}

void LiveCommands::beaconsArrived()
{
    // Time of the latest arrival in UTC, shown by updateStatus.
    m_lastArrival = QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss"));
    // An armed timer is not restarted, so a steady stream still refreshes every RefreshMs instead
    // of waiting for a pause.
    if (!m_refresh.isActive())
        m_refresh.start(RefreshMs);
}

void LiveCommands::stateChanged()
{
    updateStatus();
    updateActions();
}

void LiveCommands::refresh()
{
    QScrollBar* slider = m_window.recordSlider();
    const int count = m_window.rows().count();
    // The view follows new records unless the user moved the slider away from its end.
    const bool follow = !m_sliderMoved || slider->value() >= slider->maximum();
    m_window.growRecordCount(count);
    if (follow) {
        m_sliderMoved = false;
        if (slider->value() != count)
            slider->setValue(count); // shows the record through the slider's change
        else
            m_window.showSliderRecord(); // the same slot now holds a newer record
    } else {
        m_window.updateRecordCounter();
    }
    redrawChart();
    // The newest records stay in view as they come, with the window's hex dump kept as long.
    const QByteArray lines = m_sink.takeNewHexText();
    // BeaconStore::Capacity + 1 lines are kept, and appendText trims only once twice that is
    // exceeded.
    if (!lines.isEmpty())
        m_window.hexDumpBox()->appendText(lines, BeaconStore::Capacity + 1);
    updateStatus();
    emit caughtUp();
}

void LiveCommands::redrawChart()
{
    // Charting 15000 records takes a while: at most once every ChartMs, the last records included.
    if (m_sinceChart.isValid() && m_sinceChart.elapsed() < ChartMs) {
        // Were ChartMs 500 with 200 ms since the last drawing, the timer would fire in 300 ms and
        // call this again, so the latest records are still drawn.
        if (!m_chartTimer.isActive())
            m_chartTimer.start(static_cast<int>(ChartMs - m_sinceChart.elapsed()));
        return;
    }
    m_sinceChart.start();
    m_window.redrawChart();
}

void LiveCommands::updateStatus()
{
    QString text = m_source->stateText();
    // The beacon count and time appear only once a beacon has come, and dropped frames only once
    // some were dropped.
    if (m_source->beacons() > 0)
        text += QStringLiteral(", %1 beacons, last at %2 UTC").arg(m_source->beacons()).arg(m_lastArrival);
    if (m_source->droppedFrames() > 0)
        text += QStringLiteral(", ") + m_source->droppedText();
    m_window.setStatus(text);
}

void LiveCommands::updateActions()
{
    // Disconnect is offered only while the source is active.
    m_window.disconnectKissAction()->setEnabled(m_source->isActive());
}

} // namespace tavrik
