#include "LiveCommands.h"

#include "FieldChart.h"
#include "HexDumpView.h"
#include "MainWindow.h"
#include "decode/FrameBuffer.h"
#include "input/Session.h"
#include "net/KissTcpSource.h"
#include "net/SidsForwarder.h"
#include "output/Destination.h"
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

const QString LastServerKey = QStringLiteral("live/kissServer");
const QString LastRecordingKey = QStringLiteral("live/recordFile");
const QString LastForwardKey = QStringLiteral("live/forwardToSatnogs");

std::unique_ptr<QSettings> openSettings(const QString& file)
{
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrik-decoder"),
                                       QStringLiteral("tavrik-decoder"));
}

// Beacons go into the window's store and, while the connection forwards them, to SatNOGS DB.
class FanOutSink : public RecordSink
{
public:
    FanOutSink(RecordSink& store, const std::unique_ptr<SidsForwarder>& forwarder, const bool& forwarding,
               const LiveCommands::BeaconWatcher& watcher)
        : m_store(store), m_forwarder(forwarder), m_forwarding(forwarding), m_watcher(watcher)
    {
    }
    bool takeBeacon(const FrameBuffer& buffer, int base, const LocaleFormat& format, const QString& fileName,
                    QByteArrayView hexLine) override
    {
        constexpr int beaconBytes = 216;
        if (m_watcher)
            m_watcher(buffer, base, format);
        if (m_forwarding && m_forwarder && base >= 0 && base + beaconBytes <= FrameBuffer::Size + 1)
            m_forwarder->forward(QByteArrayView(buffer.data() + base, beaconBytes),
                                 QDateTime::currentMSecsSinceEpoch());
        return m_store.takeBeacon(buffer, base, format, fileName, hexLine);
    }

private:
    RecordSink& m_store;
    const std::unique_ptr<SidsForwarder>& m_forwarder;
    const bool& m_forwarding;
    const LiveCommands::BeaconWatcher& m_watcher;
};

} // namespace

LiveCommands::LiveCommands(MainWindow& window, Session& session)
    : QObject(&window), m_window(window), m_session(session), m_sink(session.store, session.hexDumpText)
{
    m_prompt = [this](const ConnectRequest& defaults) -> std::optional<ConnectRequest> {
        ConnectDialog dialog(defaults, &m_window);
        dialog.setForwardProblem(m_sidsProblem);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.request();
    };
    m_target.target = &m_sink;
    m_fanOut = std::make_unique<FanOutSink>(m_target, m_forwarder, m_forwarding, m_watcher);
    m_source = std::make_unique<KissTcpSource>(session, *m_fanOut, ReadOptions());
    m_refresh.setInterval(RefreshMs);
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &LiveCommands::refresh);
    m_chartTimer.setSingleShot(true);
    connect(&m_chartTimer, &QTimer::timeout, this, &LiveCommands::redrawChart);
    connect(m_source.get(), &KissTcpSource::beaconsArrived, this, &LiveCommands::beaconsArrived);
    connect(m_source.get(), &KissTcpSource::stateChanged, this, &LiveCommands::stateChanged);
    connect(m_source.get(), &KissTcpSource::framesDropped, this, &LiveCommands::updateStatus);
    connect(m_source.get(), &KissTcpSource::recordingFailed, this, [this](const QString& message) {
        endRecording();
        m_window.setStatus(message);
    });
    connect(m_source.get(), &KissTcpSource::recordingMoved, this,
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
    m_source.reset();
    if (m_forwarder) {
        m_forwarder->finish(0);
        if (const QString text = m_forwarder->endText(); !text.isEmpty())
            QTextStream(stderr) << text << '\n';
    }
}

void LiveCommands::setSidsConfig(const Config& config)
{
    QString problem;
    const std::optional<SidsSettings> settings = sidsSettings(config, problem);
    m_sids = settings ? std::make_unique<SidsSettings>(*settings) : nullptr;
    m_sidsProblem = problem;
}

ConnectRequest LiveCommands::defaults() const
{
    const auto settings = openSettings(m_settingsFile);
    ConnectRequest request{QStringLiteral("127.0.0.1"), DefaultKissPort, settings->value(LastRecordingKey).toString(),
                           m_sids && settings->value(LastForwardKey).toBool()};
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
    m_source->stop();
    endRecording();
    m_sliderMoved = false;
    ReadOptions options;
    options.addTimestamp = m_window.addTimestamp();
    // Records carry the recording's name, as when it is loaded later, else the server's.
    options.fileName = request.recordFile.isEmpty() ? serverAddressText(request.host, request.port)
                                                    : QFileInfo(request.recordFile).fileName();
    if (!request.recordFile.isEmpty()) {
        auto recording =
            std::make_unique<Destination>(request.recordFile, WriteMode::Append, nullptr, Streams::Refused);
        if (!recording->open()) {
            m_window.setStatus(recording->error());
            return false;
        }
        m_recording = std::move(recording);
        m_source->startRecording(*m_recording);
        m_session.recordingPath = request.recordFile;
        if (!m_session.loadedPaths.contains(request.recordFile))
            m_session.loadedPaths.append(request.recordFile);
    }
    // Exports are named after the recording, else after the server in the folder of the last file.
    const QString folder =
        m_session.currentPath.isEmpty() ? QDir::homePath() : QFileInfo(m_session.currentPath).absolutePath();
    QString serverName = options.fileName;
    for (QChar& c : serverName)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    m_session.currentPath = request.recordFile.isEmpty() ? QDir(folder).filePath(serverName)
                                                         : QFileInfo(request.recordFile).absoluteFilePath();
    m_forwarding = request.forward && m_sids;
    if (m_forwarding && !m_forwarder) {
        m_forwarder = std::make_unique<SidsForwarder>(*m_sids, nullptr, [](const QByteArray&) {});
        connect(m_forwarder.get(), &SidsForwarder::message, this,
                [this](const QString& message) { m_window.setStatus(message); });
        m_forwarder->start();
    }
    m_source->setReadOptions(options);
    // Live beacons are drawn against their time.
    m_window.chart()->setAxis(FieldChart::Axis::Time);
    emit started(serverAddressText(request.host, request.port));
    m_source->start(request.host, request.port);
    updateActions();
    return true;
}

void LiveCommands::endRecording()
{
    m_source->stopRecording();
    if (m_recording && !m_recording->finish())
        m_window.setStatus(m_recording->error());
    m_recording.reset();
    m_session.recordingPath.clear();
}

void LiveCommands::disconnectFromServer()
{
    m_source->stop();
    endRecording();
    refresh();
    updateActions();
}

void LiveCommands::beaconsArrived()
{
    m_lastArrival = QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss"));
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
    if (!lines.isEmpty())
        m_window.hexDumpBox()->appendText(lines, BeaconStore::Capacity + 1);
    updateStatus();
    emit caughtUp();
}

void LiveCommands::redrawChart()
{
    // Charting 15000 records takes a while: at most once every ChartMs, the last records included.
    if (m_sinceChart.isValid() && m_sinceChart.elapsed() < ChartMs) {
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
    if (m_source->beacons() > 0)
        text += QStringLiteral(", %1 beacons, last at %2 UTC").arg(m_source->beacons()).arg(m_lastArrival);
    if (m_source->droppedFrames() > 0)
        text += QStringLiteral(", ") + m_source->droppedText();
    m_window.setStatus(text);
}

void LiveCommands::updateActions()
{
    m_window.disconnectKissAction()->setEnabled(m_source->isActive());
}

} // namespace tavrik
