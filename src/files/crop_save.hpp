#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/live_point.hpp"
#include "files/file_data.hpp"
#include "files/project_list.hpp"

// Saving what the crop left on screen: over the run's point record file, or as a new run.
namespace tervalo::files {

// A colour in 0..1 as its record byte: times 255, truncated, the low 8 bits. Colours that came
// from bytes (k / 255) give the same byte back. A value that is no number gives 0.
uint8_t colourByte(float colour);
// The four colour bytes r, g, b, i in this order as the bytes of one float.
float rgbi2float(int r, int g, int b, int i);

// One 20-byte point record per point in order: label 0, x, y, z, the four colour bytes.
std::string encodePointRecords(std::span<const LivePoint> points);
// Writes the records so that `target` holds either its old content or all the new records,
// whatever happens: they go to `temporary` (on the same file system, outside "/record/" so the
// album never lists it), are synced and renamed over `target`. Returns the error text.
std::optional<std::string> writePointRecordFile(const std::string& target,
                                                const std::string& temporary,
                                                std::span<const LivePoint> points);

// Removes the temporary files of a save that never finished (the app was killed during it):
// "record-save.tmp" and "pathRecord-save.tmp" in the app data folder. Each save does so first;
// the start-up too, so that a killed save's file does not hold the space until the next save.
void removeSaveLeftovers(const std::string& appDataFolder);

// Called with the run name whose thumbnail is to be taken from the crop camera.
using CropThumbnail = std::function<void(const std::string& runName)>;

struct SaveOutcome {
    bool success = false;  // "Success" / "保存成功", else "Fail" / "保存失败"
    std::string runName;   // the run written
    std::string error;
};

// fileAlbumViewerSaveCropFile: the shown points over "/record/" + run name, then its thumbnail.
// A run whose point record file is gone is not recreated: nothing is written and the outcome
// is a failure. The path record file and the project list stay as they are.
SaveOutcome fileAlbumViewerSaveCropFile(const std::string& appDataFolder,
                                        const std::string& runName,
                                        std::span<const LivePoint> points,
                                        const CropThumbnail& thumbnail);

// The first of name_1 ... name_31 that has no point record file; nothing when all are taken.
std::optional<std::string> nextSaveAsNewName(const std::string& appDataFolder,
                                             const std::string& runName);
inline constexpr int MaxSaveAsNewNumber = 31;

// fileAlbumViewerSaveNewFile: the shown points as a new run name_q (nextSaveAsNewName), with a
// copy of the source's path record file when it has one, its thumbnail, and a project-list
// entry with the source's duration ("00:00" without one) and `camera` (the crop camera's x, its
// orthographic size, its z, and its rotation).
SaveOutcome fileAlbumViewerSaveNewFile(const std::string& appDataFolder, const std::string& runName,
                                       std::span<const LivePoint> points, ProjectList& projectList,
                                       const CameraPose& camera, const CropThumbnail& thumbnail);

}  // namespace tervalo::files
