#include "MainWindow.h"

#include "AboutDialog.h"
#include "CaptionFrame.h"
#include "FieldChart.h"
#include "FieldPanels.h"
#include "FieldSeries.h"
#include "TabContainer.h"
#include "WindowLook.h"
#include "decode/FieldText.h"
#include "input/Session.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

namespace tavrik {

namespace {

constexpr QColor BeaconBlue(0, 0, 255);
constexpr int TabWidth = 245; // three equal tab headers across the 737-pixel container

template <typename Widget> Widget* makeControl(QWidget& parent, const char* name, const QRect& rect)
{
    auto* widget = new Widget(&parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(rect);
    return widget;
}

void setTextColor(QWidget& widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

// The status line and record counter: borderless, read-only, on the window's grey.
QLineEdit* makeInfoLine(QWidget& parent, const char* name, const QRect& rect)
{
    auto* line = makeControl<QLineEdit>(parent, name, rect);
    line->setFrame(false);
    line->setReadOnly(true);
    setTextColor(*line, QPalette::Base, WindowGrey);
    return line;
}

} // namespace

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), m_session(session)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TAVRIK-1 Telemetry Decoder (QX0ZZ)"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(sansFont(11));
    setTextColor(*this, QPalette::Window, WindowGrey);

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    buildMenu();
    buildTabs(*client);
    buildBeaconRow(*client);
    buildChart(*client);
    buildBottomRow(*client);
    connectControls();

    applyFieldTable();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    m_openKiss = file->addAction(QStringLiteral("Open KISS File"));
    m_openKiss->setObjectName(QStringLiteral("MnuOpenKissFile"));
    m_openText = file->addAction(QStringLiteral("Open Text File (gr-satellites)"));
    m_openText->setObjectName(QStringLiteral("MenuFileOpen"));
    file->addSeparator();
    m_connectKiss = file->addAction(QStringLiteral("Connect to KISS Server…"));
    m_connectKiss->setObjectName(QStringLiteral("MnuConnectKiss"));
    m_disconnectKiss = file->addAction(QStringLiteral("Disconnect"));
    m_disconnectKiss->setObjectName(QStringLiteral("MnuDisconnectKiss"));
    file->addSeparator();
    m_exit = file->addAction(QStringLiteral("Exit"));
    m_exit->setObjectName(QStringLiteral("MenuFileExit"));

    m_tlmMenu = menuBar()->addMenu(QStringLiteral("TLM File"));
    m_tlmMenu->setObjectName(QStringLiteral("MnuSettings"));
    m_writeCsv = m_tlmMenu->addAction(QStringLiteral("Write CSV File"));
    m_writeCsv->setObjectName(QStringLiteral("WriteCSVFile"));
    m_writeTlm = m_tlmMenu->addAction(QStringLiteral("Write TLM File"));
    m_writeTlm->setObjectName(QStringLiteral("WriteTLMFile"));
    m_tlmMenu->menuAction()->setVisible(false);
    m_tlmMenu->menuAction()->setEnabled(false);

    // The menu bar item is itself the command.
    m_info = menuBar()->addAction(QStringLiteral("Info"));
    m_info->setObjectName(QStringLiteral("MnuInfo"));
}

void MainWindow::buildTabs(QWidget& client)
{
    m_tabs = new TabContainer(TabWidth, &client);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(8, 8, 737, 417);
    m_tabs->addPage(QStringLiteral("OBC / COM / EPS"));
    m_tabs->addPage(QStringLiteral("PLOVIR / HUB /ADCS"));
    m_tabs->addPage(QStringLiteral("Hexdump"));
    m_panels = std::make_unique<FieldPanels>(*m_tabs, client);

    m_hexDump = new QPlainTextEdit;
    m_hexDump->setObjectName(QStringLiteral("Text8"));
    m_hexDump->setFont(monoFont(11));
    m_hexDump->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_hexDump->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_hexDump->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_hexDump->setUndoRedoEnabled(false);
    m_tabs->place(2, m_hexDump, QRect(8, 32, 721, 353));
    m_addTimestamp = new QCheckBox(QStringLiteral("add timestamp"));
    m_addTimestamp->setObjectName(QStringLiteral("Check2"));
    m_tabs->place(2, m_addTimestamp, QRect(8, 392, 129, 13));
    m_tabs->setCurrentIndex(0);
}

void MainWindow::buildBeaconRow(QWidget& client)
{
    auto* beacon = makeControl<QLabel>(client, "Label2", QRect(16, 432, 73, 17));
    beacon->setText(QStringLiteral("Beacon A"));
    setTextColor(*beacon, QPalette::WindowText, BeaconBlue);
    m_timeLabel = makeControl<QLabel>(client, "Label4", QRect(560, 432, 185, 17));
    m_timeLabel->setFont(sansFont(13, true));
}

void MainWindow::buildChart(QWidget& client)
{
    m_chartFrame = new CaptionFrame(QString(), &client);
    m_chartFrame->setObjectName(QStringLiteral("Frame1"));
    m_chartFrame->setGeometry(8, 448, 737, 281);
    m_chartFrame->setCaptionFont(sansFont(13, true));
    m_chart = new FieldChart(m_chartFrame);
    m_chart->setGeometry(8, 16, 713, 257);
    // The value axis writes numbers with the same decimal separator as the value boxes.
    m_chart->setLocale(m_session.format.locale());
    // "B" lies over the chart's lower right corner.
    m_barCheck = makeControl<QCheckBox>(*m_chartFrame, "Check1", QRect(688, 256, 25, 17));
    m_barCheck->setText(QStringLiteral("B"));
    // The check box is narrow; a small gap keeps its letter beside the box.
    m_barCheck->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    m_barCheck->setChecked(true);
    m_barCheck->raise();
}

void MainWindow::buildBottomRow(QWidget& client)
{
    m_screenshot = makeControl<QPushButton>(client, "Command1", QRect(8, 736, 33, 21));
    m_screenshot->setText(QStringLiteral("S"));
    m_statusLine = makeInfoLine(client, "Text4", QRect(48, 736, 513, 19));
    setTextColor(*m_statusLine, QPalette::Text, CaptionGrey);
    m_recordCounter = makeInfoLine(client, "Text2", QRect(568, 736, 81, 19));
    m_recordCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_slider = makeControl<QScrollBar>(client, "HScroll1", QRect(656, 736, 89, 25));
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setRange(1, InitialSliderMaximum);
    m_slider->setValue(1);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // A dragged thumb changes the record only when it is let go.
    m_slider->setTracking(false);
}

void MainWindow::connectControls()
{
    connect(m_exit, &QAction::triggered, this, &MainWindow::close);
    connect(m_info, &QAction::triggered, this, &MainWindow::showInfo);
    connect(m_slider, &QScrollBar::valueChanged, this, &MainWindow::showSliderRecord);
    connect(m_panels->group(), &QButtonGroup::idToggled, this, [this](int fieldIndex, bool checked) {
        if (checked)
            selectField(fieldIndex);
    });
    connect(m_barCheck, &QCheckBox::toggled, this, [this] { drawFieldChart(m_session.selectedField); });
    connect(m_addTimestamp, &QCheckBox::toggled, this, [this] { drawFieldChart(m_session.selectedField); });
}

AboutDialog* MainWindow::aboutWindow() const
{
    return m_about;
}

bool MainWindow::addTimestamp() const
{
    return m_addTimestamp->isChecked();
}

QRadioButton* MainWindow::optionButton(int fieldIndex) const
{
    return m_panels->optionButton(fieldIndex);
}

QLineEdit* MainWindow::valueBox(int fieldIndex) const
{
    return m_panels->valueBox(fieldIndex);
}

QLabel* MainWindow::unitLabel(int fieldIndex) const
{
    return m_panels->unitLabel(fieldIndex);
}

void MainWindow::applyFieldTable()
{
    m_panels->applyFieldTable();
}

void MainWindow::clearValueBoxes()
{
    m_panels->clearValues();
}

void MainWindow::setRecordCount(int count)
{
    m_recordMaximum = count;
    m_slider->setMaximum(std::max(count, m_slider->minimum()));
}

void MainWindow::updateRecordCounter()
{
    m_recordCounter->setText(QStringLiteral("#%1 / %2").arg(m_slider->value()).arg(m_recordMaximum));
}

void MainWindow::showSliderRecord()
{
    updateRecordCounter();
    showRecord(m_slider->value());
}

void MainWindow::showRecord(int recordNumber)
{
    if (recordNumber < 0 || recordNumber > BeaconStore::Capacity)
        return;
    const BeaconRecord& record = m_session.store.record(recordNumber);
    m_panels->showValues(record, m_session.format);
    m_timeLabel->setText(record.timeText);
}

int MainWindow::selectedField() const
{
    return m_session.selectedField;
}

void MainWindow::selectField(int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount)
        return;
    m_session.selectedField = fieldIndex;
    m_panels->highlight(fieldIndex);
    drawFieldChart(fieldIndex);
}

void MainWindow::drawFieldChart(int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= FieldCount)
        return;
    const FieldChart::Style style = m_barCheck->isChecked() ? FieldChart::Style::Bar : FieldChart::Style::Line;
    m_chartFrame->setCaption(fieldChartCaption(fieldIndex));
    m_chart->draw(buildFieldSeries(m_session.store, fieldIndex), style);
}

void MainWindow::setHexDumpText(const QString& text)
{
    m_hexDump->setPlainText(text);
}

void MainWindow::showInfo()
{
    if (!m_about)
        m_about = new AboutDialog(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program, the About window with it.
    if (m_about)
        m_about->close();
    QMainWindow::closeEvent(event);
}

} // namespace tavrik
