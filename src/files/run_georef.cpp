#include "files/run_georef.hpp"

#include <cmath>
#include <cstring>

#include "files/atomic_file.hpp"
#include "files/run_files.hpp"
#include "types/nmea_record.hpp"

namespace tervalo::files {

namespace {
// A record of ten sentences a second for a day is about 90 MB.
constexpr size_t MaxNmeaRecordBytes = size_t(512) << 20;
constexpr size_t MaxPathRecordBytes = size_t(1) << 30;
}  // namespace

std::vector<georef::ScannerPose> scannerPoses(const std::string& bytes) {
    std::vector<georef::ScannerPose> out;
    const size_t count = bytes.size() / PathRecordSize;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char* r = bytes.data() + i * PathRecordSize;
        uint32_t label;
        float v[7];  // the viewer's position x, y (up), z; its rotation x, z, y, w
        std::memcpy(&label, r, 4);
        std::memcpy(v, r + 4, sizeof v);
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
        georef::ScannerPose pose;
        pose.label = label;
        pose.position = {v[0], v[2], v[1]};
        // The scanner's rotation is the viewer's mirrored: x = -x, y = -z, z = -y.
        Eigen::Quaterniond q(v[6], -v[3], -v[4], -v[5]);
        pose.rotation = q.norm() > 0.5 ? q.normalized() : Eigen::Quaterniond::Identity();
        out.push_back(pose);
    }
    return out;
}

georef::FitReport georeferenceRun(const std::string& appDataFolder, const std::string& runName,
                                  const georef::FitSettings& settings) {
    georef::FitReport refused;
    const RunPaths paths = runPaths(runName);
    const WholeFile nmea =
        readWholeFile(appDataFolder + paths.mobileNmeaSavePath, MaxNmeaRecordBytes);
    if (!nmea.exists || !nmea.error.empty()) {
        refused.refusal = nmea.exists ? "the GNSS record: " + nmea.error : "no GNSS record";
        return refused;
    }
    const WholeFile path =
        readWholeFile(appDataFolder + paths.mobilePathSavePath, MaxPathRecordBytes);
    if (!path.exists || !path.error.empty()) {
        refused.refusal = path.exists ? "the path record: " + path.error : "no path record";
        return refused;
    }
    return georef::fitMapFrame(parseNmeaRecord(nmea.bytes), scannerPoses(path.bytes), settings);
}

}  // namespace tervalo::files
