#include "ui/ConnectDialog.h"

#include "../QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace tavrik;

TEST(ConnectDialogTest, TheHostBoxTakesAPortOrSaysWhyNot)
{
    // The Port box holds 8100 throughout; what the Host box holds decides.
    const struct
    {
        const char* typed;
        const char* host; // nullptr: not understood, Connect disabled, the message shown
        quint16 port;
        bool portBoxEnabled;
    } cases[] = {
        {"groundstation", "groundstation", 8100, true},
        {"127.0.0.1:18141", "127.0.0.1", 18141, false},
        {" [::1]:8200 ", "::1", 8200, false},
        {"[::1]", "::1", 8100, true},
        {"fe80::1", "fe80::1", 8100, true}, // an IPv6 address alone
        {"127.0.0.1:0", nullptr, 8100, true},
        {"127.0.0.1:65536", nullptr, 8100, true},
        {"127.0.0.1:", nullptr, 8100, true},
        {"[127.0.0.1:18141]:8100", nullptr, 8100, true},
        {"[::1", nullptr, 8100, true},
        {"[::1]8200", nullptr, 8100, true},
        {"127.0.0.1:18141:1", nullptr, 8100, true},
    };
    for (const auto& c : cases) {
        ConnectDialog dialog(ConnectRequest{"127.0.0.1", 8100, QString()});
        dialog.hostBox()->setText(QString::fromUtf8(c.typed));
        const ConnectRequest request = dialog.request();
        EXPECT_EQ(request.host, c.host ? QString::fromUtf8(c.host) : QString()) << c.typed;
        EXPECT_EQ(request.port, c.port) << c.typed;
        EXPECT_EQ(dialog.connectButton()->isEnabled(), c.host != nullptr) << c.typed;
        EXPECT_EQ(dialog.hostMessage()->isHidden(), c.host != nullptr) << c.typed;
        EXPECT_EQ(dialog.portBox()->value(), c.port) << c.typed;
        EXPECT_EQ(dialog.portBox()->isEnabled(), c.portBoxEnabled) << c.typed;
    }
}

TEST(ConnectDialogTest, ThePortBoxGetsItsOwnValueBackAndAnEmptyHostAsksNothing)
{
    ConnectDialog dialog(ConnectRequest{"127.0.0.1", 8100, QString()});
    dialog.portBox()->setValue(8300);
    dialog.hostBox()->setText("127.0.0.1:18141");
    EXPECT_EQ(dialog.portBox()->value(), 18141);
    dialog.hostBox()->setText("127.0.0.1");
    EXPECT_TRUE(dialog.portBox()->isEnabled());
    EXPECT_EQ(dialog.request().port, 8300);
    dialog.hostBox()->setText("  ");
    EXPECT_FALSE(dialog.connectButton()->isEnabled());
    EXPECT_TRUE(dialog.hostMessage()->isHidden());
    EXPECT_TRUE(dialog.request().host.isEmpty());
}

// "Forward to SatNOGS DB" is asked for only while conf.ini allows it; otherwise it says why.
TEST(ConnectDialogTest, ForwardingIsOfferedOnlyWhenConfIniAllowsIt)
{
    ConnectDialog dialog(ConnectRequest{"127.0.0.1", 8100, QString(), true});
    EXPECT_TRUE(dialog.forwardBox()->isChecked());
    EXPECT_TRUE(dialog.request().forward);
    dialog.setForwardProblem("set SIDS_CALLSIGN in conf.ini");
    EXPECT_FALSE(dialog.forwardBox()->isEnabled());
    EXPECT_FALSE(dialog.request().forward);
    EXPECT_FALSE(dialog.forwardBox()->isChecked());
    dialog.forwardBox()->setChecked(true);
    EXPECT_FALSE(dialog.request().forward);
}

// The Station box starts at the default (conf.ini's STATION) and gives its text without blanks
// around it; empty, the connection's beacons are heard by HOST:PORT.
TEST(ConnectDialogTest, TheStationBoxGivesTheStationTrimmed)
{
    ConnectDialog dialog(ConnectRequest{"127.0.0.1", 8100, QString(), false, "QX0ZZ"});
    EXPECT_EQ(dialog.stationBox()->text(), "QX0ZZ");
    dialog.stationBox()->setText("  QX9 Hill ");
    EXPECT_EQ(dialog.request().station, "QX9 Hill");
}
