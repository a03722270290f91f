#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/aligned_buffer.hpp"
#include "common/live_point.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::bench {

// How the simulated walk is scanned. The defaults are a handheld spinning scanner: 32 beams over
// +-45 degrees of elevation on a head spinning at 10 Hz whose axis leans 35 degrees and slowly
// circles, so floors and ceilings near the walker are covered too; 200 000 firings a second while
// walking at 1 m/s, returns up to 20 m with 1 cm range noise, and a few percent of stray returns
// (dust, glass, edges) at a random range along the beam.
struct ScanConfig {
    uint64_t seed = 1;
    double firingsPerSecond = 200000;
    double walkingSpeed = 1.0;  // m/s
    int beams = 32;
    double elevationDegrees = 45;  // beams span -this .. +this
    double spinHz = 10;
    double tiltDegrees = 35;
    double precessionHz = 0.37;
    double maxRange = 20;
    double minRange = 0.3;
    double rangeSigma = 0.01;
    double noiseFraction = 0.03;
    int modules = 1000;  // 6 m long pieces of the building; more than any run walks
};

// A scan-like stream in the scanner's map frame (z up, metres): one storey of a building made of
// a long corridor (2.4 m wide, 3 m high) with a 6 m x 5 m room through a door on each side every
// 6 m. The walk goes down the corridor and into every room, loops inside it and comes back out,
// so the scanner keeps re-observing the same floors, walls and ceilings from nearby positions,
// sees along the corridor and through doors, and consecutive points fall in nearby cells (the
// head sweeps its beams across the surfaces in firing order).
//
// Firing i is a pure function of i and the seed, so any range of firings can be generated on any
// thread and the stream is the same on every run.
class ScanStream {
public:
    explicit ScanStream(ScanConfig config = {});

    // Appends the points of firings [first, first + count) in firing order; a beam without a
    // return within range gives no point.
    void generate(uint64_t first, uint64_t count, std::vector<net::ScannerPoint>& out) const;

    // Firings [first, first + count) on `threads` threads (0: every core), in order.
    void generateParallel(uint64_t first, uint64_t count, std::vector<net::ScannerPoint>& out,
                          int threads = 0) const;

    // The first n points of the stream, from firing 0.
    std::vector<net::ScannerPoint> firstPoints(size_t n, int threads = 0) const;

    // Metres walked by the time of a firing.
    double walkedAt(uint64_t firing) const;
    const ScanConfig& config() const { return config_; }

private:
    struct Pose {
        double x, y, z, heading;
    };
    Pose poseAt(double seconds) const;
    // Distance to the first surface along unit direction d from o, and which face it is
    // (4 floor, 5 ceiling, otherwise a wall); false when nothing is within range.
    bool cast(const double o[3], const double d[3], double& range, int& face) const;

    ScanConfig config_;
    std::vector<double> pathX_, pathY_, pathS_;  // walk waypoints and distance along the walk
    std::vector<double> cosElevation_, sinElevation_;
};

// A stream cut into point datagrams as the scanner sends them, each on its own 64 KiB-aligned
// slot of one buffer so that reading them costs what reading a receive buffer costs. The label
// of datagram i (the colour bytes of its first record) is firstLabel + i.
class DatagramSet {
public:
    static constexpr size_t Stride = 65536;

    explicit DatagramSet(std::span<const net::ScannerPoint> points,
                         size_t perDatagram = net::MaxPointsPerDatagram, uint32_t firstLabel = 1);
    // The first `points` points of the stream, generated a piece at a time on `threads` threads
    // (0: every core) so that they are never all held twice: the same datagrams as
    // DatagramSet(stream.firstPoints(points)).
    DatagramSet(const ScanStream& stream, size_t points, int threads = 0);

    size_t size() const { return lengths_.size(); }
    size_t points() const { return points_; }
    std::span<const std::byte> operator[](size_t i) const {
        return {arena_.data() + i * Stride, lengths_[i]};
    }
    // Points carried by datagrams [0, n).
    size_t pointsInFirst(size_t n) const;
    // The points of datagrams [0, n) as they are in the datagrams (the first record of each holds
    // the label in its colour bytes).
    std::vector<net::ScannerPoint> pointsOfFirst(size_t n) const;

private:
    void fill(size_t i, std::span<const net::ScannerPoint> points, uint32_t label);

    AlignedBuffer arena_;
    std::vector<uint32_t> lengths_;
    size_t points_ = 0;
};

// The live point the display gets for a scanner point (scene frame, y up).
inline LivePoint toLivePoint(const net::ScannerPoint& p) {
    return {p.x, p.z, p.y, p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
}

}  // namespace tervalo::bench
