// The run's NMEA record on its writer thread: lines with their prefix, and a file that a full
// disk left inside a line cut back before it grows again.
#include "link/nmea_recorder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "temp_dir.hpp"

namespace tervalo::link {
namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NmeaRecorder, AppendsAfterTheLastWholeLineOfAnEarlierFile) {
    support::TempDir dir{"tervalo-nmea"};
    const std::string path = (dir / "run").string();
    std::ofstream(path, std::ios::binary) << "1,,,$GPGGA,a\n2,,,$GPG";
    {
        NmeaRecorder recorder;
        recorder.record(path, 3, PoseStamp{7, 2}, "$GPGGA,b\r\n");
        recorder.flush();
        EXPECT_EQ(recorder.linesWritten(), 1u);
    }
    EXPECT_EQ(readAll(path), "1,,,$GPGGA,a\n3,7,2,$GPGGA,b\n");
    // A file of one broken line is emptied; a missing one is nothing to cut.
    std::ofstream(path, std::ios::binary) << std::string(10000, 'x');
    EXPECT_EQ(cutToWholeLines(path), std::nullopt);
    EXPECT_EQ(readAll(path), "");
    EXPECT_EQ(cutToWholeLines((dir / "none").string()), std::nullopt);
}

}  // namespace
}  // namespace tervalo::link
