#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "files/review_reader.hpp"
#include "types/crop_vertex.hpp"

// Applying the saved-run viewer's crops to a whole point record file rather than to the points
// on screen (which are thinned to the review's budget): every record is tested, and the kept
// records are written byte for byte as they were.
namespace tervalo::files {

// One applied polygon: it removes the points inside it, or with `invert` those outside.
struct RecordCrop {
    std::vector<CropVertex> polygon;
    bool invert = false;
};

// The height band the viewer shows: with `on`, only points with |scene y - centre| <= halfHeight
// are drawn, and only those are kept.
struct HeightBandFilter {
    bool on = false;
    float centre = 0, halfHeight = 0;
};

struct RecordCropOutcome {
    uint64_t records = 0;  // whole records read
    uint64_t kept = 0;
    bool stopped = false;  // given up on a stop request: nothing was written
    std::optional<std::string> error;
};

// Whether a point at scene (x, y, z) stays after the crops, in order, and the band; the same
// test as the crops on screen (IsPointInPolygon's rule).
bool keptByCrops(float x, float y, float z, std::span<const RecordCrop> crops,
                 const HeightBandFilter& band);

// Streams the whole records of `source` (a trailing part record is dropped) through the crops
// and the band into `target`, through `temporary` (same file system), which is synced and
// renamed over `target` once it is whole: `target` holds its old content or all the kept records,
// whatever happens. `source` may be `target`. Reads a few megabytes at a time; reports the share
// of `source` read.
RecordCropOutcome writeCroppedRecords(const std::string& source, const std::string& target,
                                      const std::string& temporary,
                                      std::span<const RecordCrop> crops,
                                      const HeightBandFilter& band, const Progress& progress = {},
                                      std::stop_token stop = {});

}  // namespace tervalo::files
