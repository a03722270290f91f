// The texts the scanner sends in datagrams: the heartbeat and the GGA sentence.

#include <gtest/gtest.h>

#include "gnss_sentence.hpp"
#include "scanner_status.hpp"

namespace tervalo::sim {
namespace {

TEST(SimTelemetryTexts, Heartbeat) {
    const struct {
        ScannerStatus status;
        std::string text;
    } cases[] = {
        {{}, "5/1/45.5/59.6/12.3/1/PCDOK"},
        {{7, 0, 50, 60, 10, 3, true}, "7/0/50.0/60.0/10.0/3/PCDNOOK"},
        {{3, 2, 61.26, 128, 127.96, 0, false}, "3/2/61.3/128.0/128.0/0/PCDOK"},
    };
    for (const auto& c : cases) EXPECT_EQ(heartbeatText(c.status), c.text);
}

// The checksums were worked out apart from this code.
TEST(SimTelemetryTexts, GgaSentence) {
    const struct {
        GnssFix fix;
        std::string sentence;
    } cases[] = {
        {{45319.5, 46.5, 7.5, 4, 16, 0.7, 541.5, 47.0},
         "$GPGGA,123519.50,4630.0000,N,00730.0000,E,4,16,0.7,541.5,M,47.0,M,,*62"},
        // South and west, and minutes that round up to the next degree.
        {{86399.996, -33.8688, -151.2093, 1, 9, 1.2, 12.0, 22.5},
         "$GPGGA,000000.00,3352.1280,S,15112.5580,W,1,09,1.2,12.0,M,22.5,M,,*5D"},
        {{3600, 12.9999999, 0.00001, 5, 14, 0.9, 0, 0},
         "$GPGGA,010000.00,1300.0000,N,00000.0006,E,5,14,0.9,0.0,M,0.0,M,,*51"},
    };
    for (const auto& c : cases) EXPECT_EQ(ggaSentence(c.fix), c.sentence);
}

TEST(SimTelemetryTexts, FixQualityCycles) {
    using std::chrono::seconds;
    std::vector<int> qualities;
    for (int s = 0; s < 80; s += 10) qualities.push_back(fixQualityAt(seconds(s), seconds(20)));
    EXPECT_EQ(qualities, (std::vector<int>{1, 1, 5, 5, 4, 4, 1, 1}));
}

}  // namespace
}  // namespace tervalo::sim
