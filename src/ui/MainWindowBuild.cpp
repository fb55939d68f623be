// How the main window builds itself: its menu, tabs, beacon row, chart and bottom row at the
// design's places, the order the Tab key takes through them, and the connections between its controls.
#include "AboutDialog.h"
#include "CaptionFrame.h"
#include "ClientArea.h"
#include "FieldChart.h"
#include "FieldPanels.h"
#include "HexDumpView.h"
#include "MainWindow.h"
#include "RecordSlider.h"
#include "TabContainer.h"
#include "ValueBox.h"
#include "WindowLook.h"
#include "WindowSession.h"
#include "chart/FieldSeries.h"
#include "decode/FieldText.h"
#include "output/LineExports.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>

namespace tavrik {

namespace {

constexpr QColor BeaconBlue(0, 0, 255);
constexpr int TabWidth = 245; // three equal tab headers across the 737-pixel container
// Tabs after the two panel tabs and the Hexdump tab are added by the commands that fill them.
constexpr int FirstAddedTab = 3;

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
    // Its text can be selected and copied after a click, but it is no stop of the Tab key.
    line->setFocusPolicy(Qt::ClickFocus);
    setTextColor(*line, QPalette::Base, WindowGrey);
    return line;
}

} // namespace

void MainWindow::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    m_openKiss = file->addAction(QStringLiteral("&Open KISS File"));
    m_openKiss->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openKiss->setObjectName(QStringLiteral("MnuOpenKissFile"));
    m_openText = file->addAction(QStringLiteral("Open &Text File (gr-satellites)"));
    m_openText->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_openText->setObjectName(QStringLiteral("MenuFileOpen"));
    m_openSatnogs = file->addAction(QStringLiteral("Open SatNOGS DB Export…"));
    m_openSatnogs->setObjectName(QStringLiteral("MnuOpenSatnogsExport"));
    m_openArchive = file->addAction(QStringLiteral("Open Archive\u2026"));
    m_openArchive->setObjectName(QStringLiteral("MnuOpenArchive"));
    file->addSeparator();
    m_connectKiss = file->addAction(QStringLiteral("Connect to KISS Server…"));
    m_connectKiss->setObjectName(QStringLiteral("MnuConnectKiss"));
    m_disconnectKiss = file->addAction(QStringLiteral("Disconnect"));
    m_disconnectKiss->setObjectName(QStringLiteral("MnuDisconnectKiss"));
    file->addSeparator();
    for (const LineExport& kind : lineExports()) {
        if (kind.menuName.isEmpty())
            continue;
        QAction* action = file->addAction(kind.menuText());
        const QString option(kind.option);
        action->setObjectName(QStringLiteral("MnuExport") + option.left(1).toUpper() + option.mid(1));
        m_exportActions.insert(option, action);
    }
    file->addSeparator();
    m_exit = file->addAction(QStringLiteral("E&xit"));
    m_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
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
    m_info = menuBar()->addAction(QStringLiteral("&Info"));
    m_info->setShortcut(QKeySequence(Qt::Key_F1));
    m_info->setObjectName(QStringLiteral("MnuInfo"));
}

void MainWindow::buildTabs(QWidget& client)
{
    // The panels scroll when the window is lower or narrower than the design.
    m_panelArea = new QScrollArea(&client);
    m_panelArea->setObjectName(QStringLiteral("PanelArea"));
    m_panelArea->setFrameShape(QFrame::NoFrame);
    m_panelArea->setFocusPolicy(Qt::NoFocus);
    m_panelArea->viewport()->setAutoFillBackground(false);
    auto* canvas = new QWidget;
    canvas->setFixedSize(ClientWidth, DesignPanelsHeight);
    m_panelArea->setWidget(canvas);
    // The window's grey shows through, as around the tab container of the design.
    canvas->setAutoFillBackground(false);
    m_tabs = new TabContainer(TabWidth, canvas);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(8, 8, 737, 417);
    m_tabs->addPage(QStringLiteral("OBC / COM / EPS"));
    m_tabs->addPage(QStringLiteral("PLOVIR / HUB /ADCS"));
    m_tabs->addPage(QStringLiteral("Hexdump"));
    m_panels = std::make_unique<FieldPanels>(*m_tabs, client);

    m_hexDump = new HexDumpView;
    m_hexDump->setObjectName(QStringLiteral("Text8"));
    m_hexDump->setFont(monoFont(11));
    m_hexDump->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_hexDump->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_hexDump->setAccessibleName(QStringLiteral("Hexdump"));
    m_tabs->place(2, m_hexDump, QRect(8, 32, 721, 353));
    m_addTimestamp = new QCheckBox(QStringLiteral("add timestamp"));
    m_addTimestamp->setObjectName(QStringLiteral("Check2"));
    m_tabs->place(2, m_addTimestamp, QRect(8, 392, 129, 13));
    m_tabs->setCurrentIndex(0);
}

void MainWindow::buildBeaconRow(QWidget& client)
{
    m_beaconLabel = makeControl<QLabel>(client, "Label2", QRect(16, 432, 73, 17));
    m_beaconLabel->setText(QStringLiteral("Beacon A"));
    setTextColor(*m_beaconLabel, QPalette::WindowText, BeaconBlue);
    m_beaconLabel->setToolTip(
        QStringLiteral("The panels show TAVRIK-1's beacon A, the 216-byte housekeeping beacon; its time on the right"));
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
    m_chart->setSource(m_rows, m_session.format);
    // "B" lies over the chart's lower right corner.
    m_barCheck = makeControl<QCheckBox>(*m_chartFrame, "Check1", QRect(688, 256, 25, 17));
    m_barCheck->setText(QStringLiteral("B"));
    // The check box is narrow; a small gap keeps its letter beside the box.
    m_barCheck->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    m_barCheck->setChecked(true);
    m_barCheck->setToolTip(QStringLiteral("Bars: chart the field as bars; clear it for a line"));
    m_barCheck->setAccessibleName(QStringLiteral("Bars"));
    m_barCheck->raise();

    // The keyboard's Ctrl+click: compares the field whose option button has the focus.
    m_compareFocus = new QAction(QStringLiteral("Compare Field in Focus"), this);
    m_compareFocus->setObjectName(QStringLiteral("MnuCompareField"));
    m_compareFocus->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    m_compareFocus->setShortcutVisibleInContextMenu(true);
    addAction(m_compareFocus);
    QMenu* menu = m_chart->contextMenu();
    menu->insertSeparator(menu->actions().value(0));
    menu->insertAction(menu->actions().value(0), m_compareFocus);
}

void MainWindow::buildBottomRow(QWidget& client)
{
    m_screenshot = makeControl<QPushButton>(client, "Command1", QRect(8, 736, 33, 21));
    m_screenshot->setText(QStringLiteral("S"));
    m_screenshot->setToolTip(QStringLiteral("Screenshot: save the window as a picture"));
    m_screenshot->setAccessibleName(QStringLiteral("Screenshot"));
    m_statusLine = makeInfoLine(client, "Text4", QRect(48, 736, 513, 19));
    setTextColor(*m_statusLine, QPalette::Text, CaptionGrey);
    m_statusLine->setAccessibleName(QStringLiteral("Status"));
    m_recordCounter = makeInfoLine(client, "Text2", QRect(568, 736, 81, 19));
    m_recordCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_recordCounter->setAccessibleName(QStringLiteral("Beacon counter"));
    m_slider = makeControl<RecordSlider>(client, "HScroll1", QRect(656, 736, 89, 25));
    m_slider->setRange(1, InitialSliderMaximum);
    m_slider->setAccessibleName(QStringLiteral("Beacon"));
    m_slider->setValue(1);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // A dragged thumb changes the record only when it is let go.
    m_slider->setTracking(false);
}

void MainWindow::orderTabStops()
{
    // In reading order: the tab bar, the controls of the tab in view (the panels' buttons, one stop
    // each panel; the Hexdump tab's; those of tabs added later, in the order they were made), the
    // chart, "B", "S", the slider. Controls of a hidden tab are passed over.
    std::vector<QWidget*> chain{m_tabs->headers()};
    for (QRadioButton* button : m_panels->panelButtons())
        chain.push_back(button);
    chain.insert(chain.end(), {m_hexDump, m_addTimestamp});
    for (int tab = FirstAddedTab; tab < m_tabs->count(); ++tab)
        for (QWidget* control : m_tabs->widget(tab)->findChildren<QWidget*>())
            if (control->focusPolicy() & Qt::TabFocus)
                chain.push_back(control);
    chain.insert(chain.end(), {m_chart, m_barCheck, m_screenshot, m_slider});
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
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
    // A button a load marked without selecting it is selected by a click all the same.
    connect(m_panels->group(), &QButtonGroup::idClicked, this, [this](int fieldIndex) {
        if (fieldIndex != m_view.selectedField)
            selectField(fieldIndex);
    });
    connect(m_barCheck, &QCheckBox::toggled, this, [this] { drawFieldChart(m_view.selectedField); });
    connect(m_addTimestamp, &QCheckBox::toggled, this, [this] { drawFieldChart(m_view.selectedField); });
    // Bars from 0 suit the record axis; over time a line over the values' range shows a swing. Each
    // axis keeps its own tick of "B", starting as bars on the record axis and a line on the time axis.
    connect(m_chart, &FieldChart::axisChanged, this, [this](FieldChart::Axis axis) {
        const size_t now = axis == FieldChart::Axis::Time ? 1 : 0;
        m_barsOnAxis[1 - now] = m_barCheck->isChecked();
        if (m_barCheck->isChecked() == m_barsOnAxis[now])
            return;
        const QSignalBlocker quiet(m_barCheck);
        m_barCheck->setChecked(m_barsOnAxis[now]);
        drawFieldChart(m_view.chartedField);
    });
    m_panels->setCompareHandler([this](int fieldIndex) { compareField(fieldIndex); });
    connect(m_compareFocus, &QAction::triggered, this, &MainWindow::compareFocusField);
    connect(m_chart->contextMenu(), &QMenu::aboutToShow, this, &MainWindow::updateCompareAction);
    // A click on the chart shows that record, as the slider would.
    connect(m_chart, &FieldChart::rowClicked, this, [this](int row) {
        if (m_slider->value() == row)
            showSliderRecord();
        m_slider->setValue(row);
    });
}

} // namespace tavrik
