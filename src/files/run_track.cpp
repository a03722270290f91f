/*
 * Takes a run's path record through the fit's rotation and translation into projected coordinates,
 * then through the inverse projection into degrees. The steps run in order of need, and the first
 * that fails ends the call with an empty vector and its reason. A record with no whole entry also
 * leads to no positions, and `error` is not cleared on success, so a caller that tells the cases
 * apart must pass it in empty.
 */
#include "files/run_track.hpp"

#include "files/atomic_file.hpp"
#include "files/run_files.hpp"
#include "georef/projection.hpp"

namespace tervalo::files {

namespace {
constexpr size_t MaxPathRecordBytes = size_t(1) << 30;
}

std::vector<exportformat::PathLatLon> runTrack(const std::string& appDataFolder,
                                               const std::string& runName,
                                               const georef::FitReport& fit, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::vector<exportformat::PathLatLon>{};
    };
    if (!fit.georeferenced) return fail("not georeferenced");
    const WholeFile path =
        readWholeFile(appDataFolder + runPaths(runName).mobilePathSavePath, MaxPathRecordBytes);
    if (!path.error.empty()) return fail("the path record: " + path.error);
    if (!path.exists) return fail("no path record");
    std::string why;
    const auto projection = georef::Projection::fromEpsg(fit.epsg, &why);
    if (!projection) return fail(why);
    exportformat::MapTransform map;
    // The matrix is copied row by row: i = 5 fills r[5] from row 1, column 2.
    for (int i = 0; i < 9; ++i) map.r[i] = fit.rotation(i / 3, i % 3);
    for (int i = 0; i < 3; ++i) map.t[i] = fit.translation(i);
    // The division drops a record cut off at the end: 100 bytes count as 3 records of 32.
    return exportformat::pathLatLon(reinterpret_cast<const std::byte*>(path.bytes.data()),
                                    path.bytes.size() / PathRecordSize, map,
                                    [&](double e, double n) -> std::optional<exportformat::LatLon> {
                                        const auto ll = projection->inverse(e, n);
                                        if (!ll) return std::nullopt;
                                        return exportformat::LatLon{ll->latitude, ll->longitude};
                                    });
}

}  // namespace tervalo::files
