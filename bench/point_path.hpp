#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "display/hand_over_list.hpp"
#include "display/node_dic_list.hpp"
#include "link/point_stream.hpp"
#include "link/record_file.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::bench {

// What the point thread does with one datagram, step for step as PointCloudRenderer's point
// thread does it: open the record file for this datagram, process it, count, append the records
// and close, widen the cloud extent, hand the admitted points over. `Processor` is
// link::PointDatagramProcessor or the literal baseline, so both run the same surroundings.
//
// Two other ways of recording show what the per-datagram open and close cost: the file kept open
// for the whole run, and records gathered into writes of at least 256 KiB.
enum class Recording { PerDatagram, KeptOpen, Gathered };

template <class Processor>
class PointThreadPath {
public:
    static constexpr size_t GatheredWrite = 256 * 1024;

    // An empty `recordPath` turns recording off, as an unset save switch does.
    PointThreadPath(Processor& processor, display::HandOverList& handOver, std::string recordPath,
                    Recording recording = Recording::PerDatagram)
        : processor_(processor),
          handOver_(handOver),
          recordPath_(std::move(recordPath)),
          recording_(recording) {
        vertices_.reserve(net::MaxPointsPerDatagram);
        records_.reserve(GatheredWrite + net::MaxPointsPerDatagram * link::PointFileRecordSize);
        if (!recordPath_.empty() && recording_ != Recording::PerDatagram) {
            if (openFile_.open(recordPath_, link::PointFileRecordSize)) ++failures;
        }
    }
    ~PointThreadPath() { flush(); }

    // Writes what a gathered recording still holds.
    void flush() {
        if (recording_ == Recording::Gathered && !records_.empty()) {
            if (openFile_.write(records_)) ++failures;
            records_.clear();
        }
    }

    void handle(std::span<const std::byte> datagram, float resolution) {
        if (recording_ != Recording::PerDatagram) return handleOpen(datagram, resolution);
        ++datagrams;
        const bool record = !recordPath_.empty();
        link::RecordFile file;
        if (record) {
            // The point thread joins the app folder and the save path for every datagram.
            const std::string path = std::string(recordPath_);
            if (file.open(path, link::PointFileRecordSize)) {
                ++failures;
                return;
            }
        }
        link::PointDatagramResult result;
        if (processor_.process(datagram, resolution, record, result, vertices_, records_)) {
            ++failures;
            return;
        }
        pointsReceived += result.points;
        pointsAdmitted += result.admitted;
        pointsRejected += result.rejected;
        if (record && !records_.empty()) {
            auto error = file.write(records_);
            if (!error) error = file.close();
            if (error) ++failures;
        }
        file.close();
        records_.clear();
        if (result.hasExtent) {
            widen(maxX, result.maxX, true), widen(minX, result.minX, false);
            widen(maxY, result.maxY, true), widen(minY, result.minY, false);
            widen(maxZ, result.maxZ, true), widen(minZ, result.minZ, false);
        }
        if (!vertices_.empty()) handOver_.append(vertices_.data(), vertices_.size());
        vertices_.clear();
    }

    // The same steps with the file already open.
    void handleOpen(std::span<const std::byte> datagram, float resolution) {
        ++datagrams;
        const bool record = !recordPath_.empty();
        link::PointDatagramResult result;
        if (processor_.process(datagram, resolution, record, result, vertices_, records_)) {
            ++failures;
            return;
        }
        pointsReceived += result.points;
        pointsAdmitted += result.admitted;
        pointsRejected += result.rejected;
        if (record && !records_.empty() &&
            (recording_ == Recording::KeptOpen || records_.size() >= GatheredWrite)) {
            if (openFile_.write(records_)) ++failures;
            records_.clear();
        }
        if (result.hasExtent) {
            widen(maxX, result.maxX, true), widen(minX, result.minX, false);
            widen(maxY, result.maxY, true), widen(minY, result.minY, false);
            widen(maxZ, result.maxZ, true), widen(minZ, result.minZ, false);
        }
        if (!vertices_.empty()) handOver_.append(vertices_.data(), vertices_.size());
        vertices_.clear();
    }

    std::atomic<uint64_t> datagrams{0}, pointsReceived{0}, pointsAdmitted{0}, pointsRejected{0};
    std::atomic<uint64_t> failures{0};
    std::atomic<float> maxX{-99999}, maxY{-99999}, maxZ{-99999};
    std::atomic<float> minX{99999}, minY{99999}, minZ{99999};

private:
    static void widen(std::atomic<float>& field, float value, bool larger) {
        const float current = field.load(std::memory_order_relaxed);
        if (larger ? value > current : value < current) {
            field.store(value, std::memory_order_relaxed);
        }
    }

    Processor& processor_;
    display::HandOverList& handOver_;
    std::string recordPath_;
    Recording recording_;
    link::RecordFile openFile_;
    std::vector<LivePoint> vertices_;
    std::vector<std::byte> records_;
};

// The cell keys of a datagram's points as PointDatagramProcessor computes them (points with a
// coordinate that has no cell are skipped); appends to `keys`.
inline void appendCellKeys(std::span<const std::byte> datagram, float r,
                           std::vector<display::CellKey>& keys) {
    const size_t n = net::pointCountOf(datagram.size());
    const std::byte* base = datagram.data();
    for (size_t k = 0; k < n; ++k) {
        float xyz[3];
        std::memcpy(xyz, base + k * net::PointRecordSize, sizeof xyz);
        const auto ix = link::cellIndex(xyz[0], r), iy = link::cellIndex(xyz[1], r),
                   iz = link::cellIndex(xyz[2], r);
        if (!ix || !iy || !iz) continue;
        keys.push_back({*ix, *iy, *iz});
    }
}

// The same for points that are not in a datagram.
inline void appendCellKeys(std::span<const net::ScannerPoint> points, float r,
                           std::vector<display::CellKey>& keys) {
    for (const net::ScannerPoint& p : points) {
        const auto ix = link::cellIndex(p.x, r), iy = link::cellIndex(p.y, r),
                   iz = link::cellIndex(p.z, r);
        if (!ix || !iy || !iz) continue;
        keys.push_back({*ix, *iy, *iz});
    }
}

}  // namespace tervalo::bench
