#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/live_point.hpp"
#include "files/file_data.hpp"
#include "files/project_list.hpp"
#include "files/record_crop.hpp"

// Saving what the crop keeps of a run: over the run's point record file, or as a new run.
namespace tervalo::files {

// A colour in 0..1 as its record byte: times 255, truncated, the low 8 bits. Colours that came
// from bytes (k / 255) give the same byte back. A value that is no number gives 0.
uint8_t colourByte(float colour);
// The four colour bytes r, g, b, i in this order as the bytes of one float.
float rgbi2float(int r, int g, int b, int i);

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

// Saving over the run: every record of its point record file that the crops and the band keep,
// byte for byte, over "/record/" + run name (through a temporary file renamed once whole). The
// file work, which runs off the main thread with `progress`; a stop leaves the file as it was.
// A run whose point record file is gone is not recreated: nothing is written and the outcome is
// a failure. The path record file and the project list stay as they are.
SaveOutcome writeCropOver(const std::string& appDataFolder, const std::string& runName,
                          std::span<const RecordCrop> crops, const HeightBandFilter& band,
                          const Progress& progress = {}, std::stop_token stop = {});
// Saving as a new run name_q (nextSaveAsNewName): the kept records as above, and a copy of the
// source's path record file when it has one. The file work, off the main thread.
SaveOutcome writeCropAsNew(const std::string& appDataFolder, const std::string& runName,
                           std::span<const RecordCrop> crops, const HeightBandFilter& band,
                           const Progress& progress = {}, std::stop_token stop = {});
// The main thread's part of a new run's save that worked: its thumbnail, and a project-list entry
// with the source's duration ("00:00" without one) and `camera` (the crop camera's x, its
// orthographic size, its z, and its rotation).
void enterCropAsNew(const std::string& runName, const SaveOutcome& saved, ProjectList& projectList,
                    const CameraPose& camera, const CropThumbnail& thumbnail);

// fileAlbumViewerSaveCropFile: writeCropOver, then the run's thumbnail.
SaveOutcome fileAlbumViewerSaveCropFile(const std::string& appDataFolder,
                                        const std::string& runName,
                                        std::span<const RecordCrop> crops,
                                        const HeightBandFilter& band,
                                        const CropThumbnail& thumbnail);

// The first of name_1 ... name_31 that has no point record file; nothing when all are taken.
std::optional<std::string> nextSaveAsNewName(const std::string& appDataFolder,
                                             const std::string& runName);
inline constexpr int MaxSaveAsNewNumber = 31;

// fileAlbumViewerSaveNewFile: writeCropAsNew, then enterCropAsNew.
SaveOutcome fileAlbumViewerSaveNewFile(const std::string& appDataFolder, const std::string& runName,
                                       std::span<const RecordCrop> crops,
                                       const HeightBandFilter& band, ProjectList& projectList,
                                       const CameraPose& camera, const CropThumbnail& thumbnail);

}  // namespace tervalo::files
