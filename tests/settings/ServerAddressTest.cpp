/*
 * Checks how server address text splits into host and port, with a default port when none is
 * given, and that conf.ini keys in either case, on CRLF or LF lines, fill the configuration.
 */
#include "../QtPrinters.h"
#include "settings/Config.h"

#include <gtest/gtest.h>

using namespace tavrik;

TEST(ServerAddressTest, SplitsHostAndPort)
{
    struct Case
    {
        const char* text;
        const char* host; // nullptr: not an address
        quint16 port;
    };
    // Each case gives the expected host and port, or no address at all; a port must be 1 to 65535,
    // and a bracketed host needs a colon before its port.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", 8100},
        {" groundstation:8001 ", "groundstation", 8001},
        {"[::1]:8200", "::1", 8200},
        {"[::1]", "::1", 8100},
        {"::1", "::1", 8100}, // colons without brackets: an IPv6 address alone
        {"host:65535", "host", 65535},
        {"", nullptr, 0},
        {":8100", nullptr, 0},
        {"host:", nullptr, 0},
        {"host:0", nullptr, 0},
        {"host:65536", nullptr, 0},
        {"host:81x", nullptr, 0},
        {"[::1", nullptr, 0},
        {"[::1]8100", nullptr, 0},
        {"[::1]:", nullptr, 0},
    };
    for (const Case& c : cases) {
        // 8100 is the port used when the text names none, as in "[::1]" giving 8100.
        const auto address = parseServerAddress(QString::fromUtf8(c.text), 8100);
        // ASSERT ends the test on a wrong outcome, so host and port are checked only when an
        // address was expected.
        ASSERT_EQ(address.has_value(), c.host != nullptr) << c.text;
        if (address) {
            EXPECT_EQ(address->host, QString::fromUtf8(c.host)) << c.text;
            EXPECT_EQ(address->port, c.port) << c.text;
        }
    }
}

TEST(ServerAddressTest, ConfIniGivesTheKissServerAsWritten)
{
    Config config;
    applyConfigText("kiss_server = station.local:8001\r\nTCP_ADDRESS=0.0.0.0\n", config, true);
    // The server is kept as written, host and port together.
    EXPECT_EQ(config.kissServer, "station.local:8001");
    EXPECT_EQ(config.tcpAddress, "0.0.0.0");
}
