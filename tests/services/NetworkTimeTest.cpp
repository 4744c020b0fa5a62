/*
 * Tests the NTP time stamp conversion and the client, using a FakeTimeServer on this machine.
 * FetchNetworkTime reports success or an error text, while GetNetworkTime returns a time in either
 * case: on failure it logs that error and uses the device clock. The app scope is needed for the
 * log.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/EngineTestSupport.hpp"
#include "FakeTimeServer.hpp"
#include "platform/engine/App.hpp"
#include "platform/services/NetworkTime.hpp"

using namespace bw;
using namespace std::chrono;

namespace {

// Seconds from 1900 to 1970: 25567 days of 86400 seconds.
constexpr uint32_t kNtpUnixOffset = 2208988800u;

UtcTime utc(year_month_day day, milliseconds sinceMidnight = {}) { return sys_days{day} + sinceMidnight; }

NetworkTimeOptions local(uint16_t port) {
    NetworkTimeOptions o;
    o.host = "127.0.0.1";
    o.port = port;
    return o;
}

std::unique_ptr<App> quietApp() { return test::makeApp("time"); }

// Wide enough for a slow run and the 1000 ms wait for a reply.
bool nearNow(UtcTime t) { return t > system_clock::now() - seconds(30) && t < system_clock::now() + seconds(30); }

}  // namespace

TEST(NetworkTime, ConvertsTimeStampsIncludingTheNextEra) {
    // The fraction counts in 1/2^32 seconds, so 1 << 30 is a quarter, or 250 ms. Seconds with the
    // top bit set count from 1900, those without it from 2036, which is why 0x80000000 gives 1968
    // and 0x7FFFFFFF gives 2104.
    struct Case {
        uint32_t seconds, fraction;
        UtcTime expected;
    } cases[] = {
        {uint32_t(1709294400u + kNtpUnixOffset), 1u << 30, utc(2024y / March / 1, hours(12) + milliseconds(250))},
        {kNtpUnixOffset, 0xFFFFFFFFu, utc(1970y / January / 1, milliseconds(999))},  // fraction rounds down
        {0x80000000u, 0, utc(1968y / January / 20, hours(3) + minutes(14) + seconds(8))},
        // After the 2036 wrap the counter restarts from 0.
        {0u, 0u, utc(2036y / February / 7, hours(6) + minutes(28) + seconds(16))},
        {0x7FFFFFFFu, 0u, utc(2104y / February / 26, hours(9) + minutes(42) + seconds(23))},
    };
    for (auto& c : cases) EXPECT_EQ(NtpToUtc(c.seconds, c.fraction), c.expected) << c.seconds;
}

TEST(NetworkTime, SwapEndiannessReversesTheLow32Bits) {
    EXPECT_EQ(SwapEndianness(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapEndianness(0xAABBCCDD11223344ull), 0x44332211u);
    EXPECT_EQ(SwapEndianness(0x000000FFu), 0xFF000000u);
}

TEST(NetworkTime, GoodReplyGivesTheServersTime) {
    uint32_t secs = 1709294400u + kNtpUnixOffset;
    test::FakeTimeServer server(test::FakeTimeServer::Mode::Reply, secs, 1u << 31);
    auto app = quietApp();
    AppScope scope(*app);

    UtcTime t = GetNetworkTime(local(server.port()));

    EXPECT_EQ(t, utc(2024y / March / 1, hours(12) + milliseconds(500)));
    EXPECT_FALSE(app->log().contains("[NetworkTime] fail: "));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::vector<uint8_t> expected(48, 0);
    // Binary 00 011 011: version 3, client mode. The rest of the request is zero.
    expected[0] = 0x1B;
    EXPECT_EQ(requests[0], expected);
}

TEST(NetworkTime, FailuresFallBackToTheDeviceClockAndSayWhy) {
    // A reply of 44 bytes holds the seconds but not the fraction. Its seconds lie in 2023, so a
    // client that used them would miss the nearNow check.
    struct Case {
        const char* what;
        test::FakeTimeServer::Mode mode;
        uint32_t seconds;
        size_t shortLength;
        const char* reason;
    } cases[] = {
        {"silence", test::FakeTimeServer::Mode::Silent, 0, 0, "no reply within 1000 ms"},
        {"short reply", test::FakeTimeServer::Mode::ShortReply, 3900000000u, 44, "short reply of 44 bytes"},
        {"empty time stamp", test::FakeTimeServer::Mode::Reply, 0, 0, "no transmit time"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeTimeServer server(c.mode, c.seconds, 0, c.shortLength);
        auto app = quietApp();
        AppScope scope(*app);

        auto detailed = FetchNetworkTime(local(server.port()));
        EXPECT_FALSE(detailed.ok);
        EXPECT_NE(detailed.error.find(c.reason), std::string::npos) << detailed.error;

        UtcTime t = GetNetworkTime(local(server.port()));
        EXPECT_TRUE(nearNow(t));
        // Both functions have asked the server, but only GetNetworkTime logs, so there is one
        // line.
        ASSERT_EQ(app->log().lines().size(), 1u);
        EXPECT_EQ(app->log().lines()[0].text, "[NetworkTime] fail: " + detailed.error);
    }
}

TEST(NetworkTime, NoServerListeningFallsBack) {
    uint16_t port;
    {
        // Borrows a free port and gives it back, so nothing listens there. How a closed port is
        // reported depends on the system, so only the start of the log line is checked.
        test::FakeTimeServer gone(test::FakeTimeServer::Mode::Silent);
        port = gone.port();
    }
    auto app = quietApp();
    AppScope scope(*app);
    EXPECT_TRUE(nearNow(GetNetworkTime(local(port))));
    EXPECT_TRUE(app->log().contains("[NetworkTime] fail: "));
}
