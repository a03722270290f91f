/*
 * Simulates a scanner carried through a building of linked boxes and packs its returns into
 * datagram slots. The constructor lays out the walk and the beam table; after that generate only
 * reads the object, which lets generateParallel run it on several threads at once. For each
 * firing, generate takes the pose from poseAt, turns the beam into the map frame, and lets cast
 * follow the ray from box to box until through reports a wall. DatagramSet either takes points
 * already made or draws them piece by piece from generateParallel, and both ways end in fill.
 */
#include "scan_stream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>

namespace tervalo::bench {

namespace {

// Building measures (metres).
constexpr double ModuleLength = 6.0;
constexpr double CorridorHalfWidth = 1.2;
constexpr double WallThickness = 0.15;
constexpr double RoomDepth = 5.0;
constexpr double StoreyHeight = 3.0;
// Measured in x from the module's start. The walk crosses the wall at x = 3.0, the middle of this
// opening, and the scanner at 1.4 m plus 3 cm of bob passes under the top.
constexpr double DoorFrom = 2.5, DoorTo = 3.5, DoorHeight = 2.1;
constexpr double ScannerHeight = 1.4;

// Boxes of module k: id = 5k + kind.
enum Kind { Corridor = 0, PassageNorth = 1, RoomNorth = 2, PassageSouth = 3, RoomSouth = 4 };

struct Box {
    double lo[3], hi[3];
};

// Example: id 7 is RoomNorth of module 1, x 6.075 to 11.925, y 1.35 to 6.35, z 0 to 3. Rooms give
// up half a wall at each end, leaving 0.15 m between neighbours, while corridor boxes touch so
// that a ray can go straight on.
Box boxOf(int id) {
    const int kind = id % 5;
    const double x0 = (id / 5) * ModuleLength;
    const double inner = CorridorHalfWidth + WallThickness;
    switch (kind) {
        case Corridor:
            return {{x0, -CorridorHalfWidth, 0},
                    {x0 + ModuleLength, CorridorHalfWidth, StoreyHeight}};
        case PassageNorth:
            return {{x0 + DoorFrom, CorridorHalfWidth, 0}, {x0 + DoorTo, inner, DoorHeight}};
        case RoomNorth:
            return {{x0 + WallThickness / 2, inner, 0},
                    {x0 + ModuleLength - WallThickness / 2, inner + RoomDepth, StoreyHeight}};
        case PassageSouth:
            return {{x0 + DoorFrom, -inner, 0}, {x0 + DoorTo, -CorridorHalfWidth, DoorHeight}};
        default:
            return {{x0 + WallThickness / 2, -inner - RoomDepth, 0},
                    {x0 + ModuleLength - WallThickness / 2, -inner, StoreyHeight}};
    }
}

// Leaves y untested, because through asks only about points already on the wall's y face. For
// module 2, x = 15 gives 3.0, which is in the opening if z is at most 2.1.
bool inDoor(int module, const double p[3]) {
    const double x = p[0] - module * ModuleLength;
    return x >= DoorFrom && x <= DoorTo && p[2] <= DoorHeight;
}

// The box a ray leaving box `id` through `face` (axis * 2 + 1 for the high side) at p enters,
// or -1 when that face is a wall there.
int through(int id, int face, const double p[3], int modules) {
    const int k = id / 5;
    const int base = 5 * k;
    switch (id % 5) {
        case Corridor:
            // Corridors of neighbouring modules are open to each other; only the two ends of the
            // building are closed.
            if (face == 0) return k > 0 ? base - 5 : -1;
            if (face == 1) return k + 1 < modules ? base + 5 : -1;
            if (face == 3) return inDoor(k, p) ? base + PassageNorth : -1;
            if (face == 2) return inDoor(k, p) ? base + PassageSouth : -1;
            return -1;
        case PassageNorth:
            // No door test is needed here: the passage box is itself cut to the opening, so its y
            // faces are all doorway. Its other faces are the jambs, floor and lintel.
            if (face == 2) return base + Corridor;
            if (face == 3) return base + RoomNorth;
            return -1;
        case RoomNorth:
            return face == 2 && inDoor(k, p) ? base + PassageNorth : -1;
        case PassageSouth:
            if (face == 3) return base + Corridor;
            if (face == 2) return base + RoomSouth;
            return -1;
        default:
            return face == 3 && inDoor(k, p) ? base + PassageSouth : -1;
    }
}

// Goes by x and y alone and takes any point within the wall's thickness to be in a passage,
// without checking x against the door. The clamp needs modules to be at least 1.
int locate(double x, double y, int modules) {
    const int k = std::clamp(static_cast<int>(std::floor(x / ModuleLength)), 0, modules - 1);
    const double inner = CorridorHalfWidth + WallThickness;
    if (std::abs(y) <= CorridorHalfWidth) return 5 * k + Corridor;
    if (y > 0) return 5 * k + (y < inner ? PassageNorth : RoomNorth);
    return 5 * k + (y > -inner ? PassageSouth : RoomSouth);
}

// Every step can be undone (an xor with its own right shift, a multiplication by an odd number),
// so different inputs never give the same output.
uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result lies in [0, 1) and never
// rounds up to 1.
double unit(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

}  // namespace

ScanStream::ScanStream(ScanConfig config) : config_(config) {
    // The walk of one module: from the corridor at the door into the north room, round it, back
    // to the corridor, the same in the south room, then on to the next door.
    const double inner = CorridorHalfWidth + WallThickness;
    // Each loop starts and ends in front of the doors, so modules join by 6 m of straight
    // corridor. One loop is about 30.6 m, which makes about 36.6 m of walk a module.
    const double loop[][2] = {{3.0, 0.0},          {3.0, inner + 1.2},  {1.5, inner + 2.2},
                              {1.5, inner + 4.0},  {4.5, inner + 4.0},  {4.5, inner + 2.2},
                              {3.0, inner + 1.2},  {3.0, 0.0},          {3.0, -inner - 1.2},
                              {4.5, -inner - 2.2}, {4.5, -inner - 4.0}, {1.5, -inner - 4.0},
                              {1.5, -inner - 2.2}, {3.0, -inner - 1.2}, {3.0, 0.0}};
    pathX_.push_back(1.0), pathY_.push_back(0.0);
    for (int k = 0; k < config_.modules; ++k) {
        for (const auto& w : loop) {
            pathX_.push_back(k * ModuleLength + w[0]);
            pathY_.push_back(w[1]);
        }
    }
    pathS_.resize(pathX_.size());
    pathS_[0] = 0;
    // A running sum that never decreases, as the binary search in poseAt requires.
    for (size_t i = 1; i < pathX_.size(); ++i) {
        pathS_[i] =
            pathS_[i - 1] + std::hypot(pathX_[i] - pathX_[i - 1], pathY_[i] - pathY_[i - 1]);
    }
    for (int b = 0; b < config_.beams; ++b) {
        const double span = config_.elevationDegrees * std::numbers::pi / 180;
        // Both ends are included: 32 beams over +-45 degrees are 90 / 31, about 2.9 degrees apart.
        // A single beam looks level, which also avoids 0 / 0.
        const double e =
            config_.beams == 1 ? 0 : -span + 2 * span * b / static_cast<double>(config_.beams - 1);
        cosElevation_.push_back(std::cos(e));
        sinElevation_.push_back(std::sin(e));
    }
}

double ScanStream::walkedAt(uint64_t firing) const {
    return config_.walkingSpeed * static_cast<double>(firing) / config_.firingsPerSecond;
}

ScanStream::Pose ScanStream::poseAt(double seconds) const {
    const double s = std::min(config_.walkingSpeed * seconds, pathS_.back());
    // Finds the first waypoint beyond s, so the segment is i - 1 to i. With waypoints at 0, 2 and
    // 4.55 m, s = 2.5 gives i = 2 and f = 0.5 / 2.55, the position (3.0, 0.5). At the end of the
    // walk no waypoint is beyond s, and the clamp falls back to the last segment.
    size_t i =
        static_cast<size_t>(std::upper_bound(pathS_.begin(), pathS_.end(), s) - pathS_.begin());
    i = std::clamp<size_t>(i, 1, pathS_.size() - 1);
    const double length = pathS_[i] - pathS_[i - 1];
    const double f = length > 0 ? (s - pathS_[i - 1]) / length : 0;
    const double dx = pathX_[i] - pathX_[i - 1], dy = pathY_[i] - pathY_[i - 1];
    // A walker's head bobs a few centimetres at the step rate.
    const double bob = 0.03 * std::sin(2 * std::numbers::pi * 1.8 * seconds);
    return {pathX_[i - 1] + f * dx, pathY_[i - 1] + f * dy, ScannerHeight + bob,
            std::atan2(dy, dx)};
}

bool ScanStream::cast(const double o[3], const double d[3], double& range, int& face) const {
    double p[3] = {o[0], o[1], o[2]};
    int box = locate(o[0], o[1], config_.modules);
    double total = 0;
    for (int hop = 0; hop < 32; ++hop) {
        const Box b = boxOf(box);
        double tMin = std::numeric_limits<double>::infinity();
        int exitFace = -1;
        for (int a = 0; a < 3; ++a) {
            double t;
            int f;
            // From inside a box, only the face the ray heads for on each axis can be its exit, and
            // the nearest of these is. Near-zero components are skipped to avoid dividing by zero;
            // a unit vector always has a larger one.
            if (d[a] > 1e-12) {
                t = (b.hi[a] - p[a]) / d[a], f = 2 * a + 1;
            } else if (d[a] < -1e-12) {
                t = (b.lo[a] - p[a]) / d[a], f = 2 * a;
            } else {
                continue;
            }
            if (t < tMin) tMin = t, exitFace = f;
        }
        // Rounding can leave p slightly outside the box it has just entered; a negative distance
        // would move the ray backwards.
        tMin = std::max(tMin, 0.0);
        total += tMin;
        if (total > config_.maxRange) return false;
        // p must be on the exit face before through is called, which tests it against the door
        // opening.
        for (int a = 0; a < 3; ++a) p[a] += d[a] * tMin;
        const int next = through(box, exitFace, p, config_.modules);
        if (next < 0) {
            range = total;
            face = exitFace;
            return true;
        }
        box = next;
    }
    return false;
}

void ScanStream::generate(uint64_t first, uint64_t count,
                          std::vector<net::ScannerPoint>& out) const {
    const int beams = config_.beams;
    const double stepsPerSecond = config_.firingsPerSecond / beams;
    const double tilt = config_.tiltDegrees * std::numbers::pi / 180;
    const double cosTilt = std::cos(tilt), sinTilt = std::sin(tilt);
    const uint64_t end = first + count;
    uint64_t firing = first;
    while (firing < end) {
        // One azimuth step: every beam fires at the same head angle and scanner pose.
        const uint64_t step = firing / beams;
        const double t = static_cast<double>(step) / stepsPerSecond;
        const Pose pose = poseAt(t);
        const double azimuth = 2 * std::numbers::pi * std::fmod(config_.spinHz * t, 1.0);
        const double around =
            2 * std::numbers::pi * std::fmod(config_.precessionHz * t, 1.0) + pose.heading;
        const double ca = std::cos(azimuth), sa = std::sin(azimuth);
        const double cp = std::cos(around), sp = std::sin(around);
        const double origin[3] = {pose.x, pose.y, pose.z};
        const uint64_t stepEnd = std::min(end, (step + 1) * beams);
        for (; firing < stepEnd; ++firing) {
            const int beam = static_cast<int>(firing % beams);
            // Head frame, then the leaning axis, then the circling of the lean.
            const double hx = cosElevation_[beam] * ca, hy = cosElevation_[beam] * sa;
            const double hz = sinElevation_[beam];
            const double ly = hy * cosTilt - hz * sinTilt, lz = hy * sinTilt + hz * cosTilt;
            // Both rotations preserve length, so d is a unit vector and the distances in cast are
            // metres.
            const double d[3] = {hx * cp - ly * sp, hx * sp + ly * cp, lz};

            const uint64_t r0 = mix(config_.seed * 0xD1B54A32D192ED03ull ^ firing);
            const uint64_t r1 = mix(r0);
            double range = 0;
            int face = -1;
            int shade;
            if (unit(r0) < config_.noiseFraction) {
                // A stray return skips the cast, so it can lie in front of a surface or behind it.
                range = config_.minRange + unit(r1) * (config_.maxRange - config_.minRange);
                shade = 20;
            } else {
                if (!cast(origin, d, range, face)) continue;
                // Sum of four uniforms: close enough to a normal distribution, sigma 1.
                const double g =
                    (unit(r1) + unit(mix(r1 ^ 1)) + unit(mix(r1 ^ 2)) + unit(mix(r1 ^ 3)) - 2.0) *
                    std::sqrt(3.0);
                range += g * config_.rangeSigma;
                shade = face == 4 ? 70 : face == 5 ? 210 : 150;
            }
            if (range < config_.minRange) continue;
            net::ScannerPoint p;
            p.x = static_cast<float>(origin[0] + d[0] * range);
            p.y = static_cast<float>(origin[1] + d[1] * range);
            p.z = static_cast<float>(origin[2] + d[2] * range);
            const int grain = static_cast<int>(r1 >> 59);  // 0..31
            // At most 210 + 31 = 241, so the byte cannot wrap.
            p.r = static_cast<uint8_t>(shade + grain);
            p.g = static_cast<uint8_t>(shade + grain);
            p.b = static_cast<uint8_t>((shade + grain) * 9 / 10);
            p.a = 255;
            out.push_back(p);
        }
    }
}

void ScanStream::generateParallel(uint64_t first, uint64_t count,
                                  std::vector<net::ScannerPoint>& out, int threads) const {
    // hardware_concurrency may return 0 when the count is unknown.
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::vector<net::ScannerPoint>> parts(threads);
    std::vector<std::thread> workers;
    // Rounded up, with min cutting the tail: 10 firings on 4 threads become 3, 3, 3 and 1. Later
    // threads may get an empty range.
    const uint64_t per = (count + threads - 1) / threads;
    for (int i = 0; i < threads; ++i) {
        const uint64_t from = first + std::min(count, per * i);
        const uint64_t to = first + std::min(count, per * (i + 1));
        // parts already has its full length, so each reference stays valid, and each worker writes
        // only to its own vector.
        workers.emplace_back([this, from, to, &part = parts[i]] {
            part.reserve(to - from);
            generate(from, to - from, part);
        });
    }
    for (auto& w : workers) w.join();
    size_t total = out.size();
    for (const auto& part : parts) total += part.size();
    out.reserve(total);
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
}

std::vector<net::ScannerPoint> ScanStream::firstPoints(size_t n, int threads) const {
    std::vector<net::ScannerPoint> out;
    out.reserve(n);
    uint64_t firing = 0;
    while (out.size() < n) {
        // Nearly every firing returns indoors; ask for a little more than is missing.
        const uint64_t want = (n - out.size()) + (n - out.size()) / 8 + 4096;
        generateParallel(firing, want, out, threads);
        // The next round continues right after this one, so no firing is skipped or repeated; the
        // surplus is cut off below.
        firing += want;
    }
    out.resize(n);
    return out;
}

// perDatagram must be at least 1, and that many records plus the two added by fill must fit in
// Stride.
DatagramSet::DatagramSet(std::span<const net::ScannerPoint> points, size_t perDatagram,
                         uint32_t firstLabel)
    : arena_(((points.size() + perDatagram - 1) / perDatagram) * Stride) {
    const size_t count = (points.size() + perDatagram - 1) / perDatagram;
    lengths_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t from = i * perDatagram;
        const size_t n = std::min(perDatagram, points.size() - from);
        fill(i, points.subspan(from, n), firstLabel + static_cast<uint32_t>(i));
    }
    points_ = points.size();
}

DatagramSet::DatagramSet(const ScanStream& stream, size_t points, int threads)
    : arena_(((points + net::MaxPointsPerDatagram - 1) / net::MaxPointsPerDatagram) * Stride) {
    constexpr size_t Per = net::MaxPointsPerDatagram;
    lengths_.resize((points + Per - 1) / Per);
    // Pieces of about 4 M points; firings without a return make a piece a little short, the next
    // one makes up for it.
    constexpr uint64_t PieceFirings = 1000 * Per;
    std::vector<net::ScannerPoint> piece;
    size_t next = 0;  // datagram to fill
    uint64_t firing = 0;
    while (next < lengths_.size()) {
        stream.generateParallel(firing, PieceFirings, piece, threads);
        firing += PieceFirings;
        size_t used = 0;
        while (next < lengths_.size()) {
            const size_t n = std::min(Per, points - next * Per);
            // Too few points are left for this datagram, so they stay at the front of piece and
            // the next firings are appended behind them. This keeps the stream's order without
            // gaps.
            if (piece.size() - used < n) break;
            fill(next, std::span(piece).subspan(used, n), 1 + static_cast<uint32_t>(next));
            used += n, ++next;
        }
        piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(used));
    }
    points_ = points;
}

void DatagramSet::fill(size_t i, std::span<const net::ScannerPoint> points, uint32_t label) {
    std::byte* slot = arena_.data() + i * Stride;
    // Copies the points as they lie in memory, so ScannerPoint must have the layout of a point
    // record.
    std::memcpy(slot, points.data(), points.size() * net::PointRecordSize);
    // The two records the receiver skips.
    std::memset(slot + points.size() * net::PointRecordSize, 0, 2 * net::PointRecordSize);
    // Has to follow the copy of the points, which would otherwise overwrite the label with the
    // first point's colour.
    std::memcpy(slot + 12, &label, 4);
    lengths_[i] = static_cast<uint32_t>((points.size() + 2) * net::PointRecordSize);
}

std::vector<net::ScannerPoint> DatagramSet::pointsOfFirst(size_t n) const {
    std::vector<net::ScannerPoint> out;
    out.reserve(pointsInFirst(n));
    for (size_t i = 0; i < std::min(n, size()); ++i) {
        const std::span<const std::byte> d = (*this)[i];
        for (size_t k = 0; k < net::pointCountOf(d.size()); ++k) {
            out.push_back(net::readPointRecord(d.data() + k * net::PointRecordSize));
        }
    }
    return out;
}

// Works from the stored lengths alone and does not touch the arena; n beyond the end counts the
// whole set.
size_t DatagramSet::pointsInFirst(size_t n) const {
    size_t total = 0;
    for (size_t i = 0; i < std::min(n, lengths_.size()); ++i) {
        total += net::pointCountOf(lengths_[i]);
    }
    return total;
}

}  // namespace tervalo::bench
