/*
 * Exercises an NmeaOutput over loopback TCP, the way programs reading a phone's position would.
 * One test starts it, connects two clients, collects sentences from each in turn, and checks
 * framing, checksums and movement. The other asks for a port beyond the valid range and expects
 * start to return a message. As start returns a failure or nothing, a false result is the good
 * one.
 */
#include "nmea_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "net/socket.hpp"

namespace tervalo::sim {
namespace {

// XORs the bytes between '$' and '*' and compares the result, as two upper-case hex digits, with
// everything after the star. The caller must strip the CR first, since one trailing character
// makes the comparison fail.
bool checksumHolds(const std::string& sentence) {
    const size_t star = sentence.find('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos) return false;
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char want[4];
    std::snprintf(want, sizeof want, "%02X", sum);
    return sentence.substr(star + 1) == want;
}

// Two clients read the phone's GGA and RMC sentences, each ended by CR LF with a valid
// checksum; the phone moves along the path from one fix to a later one.
TEST(NmeaOutputTest, ServesGgaAndRmcAlongThePath) {
    NmeaOutputOptions options;
    options.interval = std::chrono::milliseconds(20);
    options.quiet = true;
    NmeaOutput output(options);
    ASSERT_FALSE(output.start());
    ASSERT_NE(output.port(), 0);

    std::vector<net::TcpStream> clients(2);
    for (net::TcpStream& c : clients) {
        ASSERT_TRUE(c.connect(*net::Endpoint::parse("127.0.0.2", output.port())));
    }
    // Both clients are connected before either is read, so the second one's sentences wait in its
    // socket while the first is served.
    for (net::TcpStream& client : clients) {
        std::string text;
        std::vector<std::byte> buffer(4096);
        // Enough for a few fixes: each is two sentences.
        while (std::count(text.begin(), text.end(), '\n') < 40) {
            const long n = client.receive(buffer);
            ASSERT_GT(n, 0);
            text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
        }
        std::istringstream lines(text);
        std::string line, firstGga, lastGga;
        int gga = 0, rmc = 0;
        while (std::getline(lines, line)) {
            if (line.empty()) continue;
            ASSERT_EQ(line.back(), '\r') << line;
            line.pop_back();
            EXPECT_TRUE(checksumHolds(line)) << line;
            if (line.rfind("$GPGGA,", 0) == 0) {
                ++gga;
                if (firstGga.empty()) firstGga = line;
                lastGga = line;
            } else if (line.rfind("$GPRMC,", 0) == 0) {
                ++rmc;
                // In RMC, A marks a valid position, and the latitude that follows begins with 46
                // degrees.
                EXPECT_NE(line.find(",A,46"), std::string::npos) << line;
            }
        }
        EXPECT_GE(gga, 10);
        EXPECT_GE(rmc, 10);
        // Positions after the time field: the phone walked.
        EXPECT_NE(firstGga.substr(17, 25), lastGga.substr(17, 25));
    }
    output.stop();
    EXPECT_GE(output.sentencesSent(), 40u);
}

TEST(NmeaOutputTest, RefusesAPortPastTheLastWithItsOffset) {
    NmeaOutputOptions options;
    // 65000 + 1000 = 66000, past 65535, although each number is a valid port by itself.
    options.port = 65000;
    options.portOffset = 1000;
    options.quiet = true;
    NmeaOutput output(options);
    const auto failure = output.start();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("65535"), std::string::npos);
}

}  // namespace
}  // namespace tervalo::sim
