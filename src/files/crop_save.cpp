/*
 * Writes the records of a run that a list of crops and a height band keep, either back over the
 * run's own point file or into a new run with a numbered name. Both ways clear old temporary files
 * first, write through a temporary path, and set success only at the end. A new run also takes
 * along the path and NMEA records, after which a separate step adds its thumbnail and project-list
 * entry. The temporary names are fixed per app data folder, so two saves in one folder must not
 * overlap.
 */
#include "files/crop_save.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "files/atomic_file.hpp"
#include "files/run_files.hpp"
#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

// Where a save writes before it renames its file into "/record/": beside that folder, so the
// album never shows a half-written run.
std::string temporaryRecordPath(const std::string& appDataFolder) {
    return appDataFolder + "/record-save.tmp";
}
// And where a copy of a path record file is written, beside "/pathRecord/" for the same reason:
// a temporary name inside it could be the name of a run.
std::string temporaryPathRecordPath(const std::string& appDataFolder) {
    return appDataFolder + "/pathRecord-save.tmp";
}

// True only for a regular file: a directory, a missing path or a failed stat gives false. stat
// follows symbolic links, so a link to a file counts.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies `from` over `to` through `temporary` (on the same file system), so `to` is never
// half-written.
std::optional<std::string> copyFileAtomically(const std::string& from, const std::string& to,
                                              const std::string& temporary) {
    PendingFile file(to, temporary);
    std::optional<FileError> error = file.create();
    // The first error skips every later step, so the commit is reached only with a copy that was
    // created, filled and finished without one.
    if (!error) error = file.copyFrom(from);
    if (!error) error = file.finish(false);
    if (!error) error = file.commit();
    if (error) return error->message();
    return std::nullopt;
}

}  // namespace

uint8_t colourByte(float colour) {
    const float scaled = colour * 255;
    // Converting a float outside the int32_t range is undefined, so such values leave here. The
    // test is written negated because NaN fails both comparisons and is caught as well.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
    // Truncates and wraps, without clamping: 0.5 gives 127.5 and so 127, while 1.5 gives 382 and
    // so 126.
    return uint8_t(int32_t(scaled) & 0xFF);
}

float rgbi2float(int r, int g, int b, int i) {
    // Each cast keeps the low 8 bits, so 300 becomes 44. The float only carries the bytes: some
    // combinations form a NaN, so it is to be copied, not calculated with.
    const uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(i)};
    float f;
    std::memcpy(&f, bytes, sizeof f);
    return f;
}

void removeSaveLeftovers(const std::string& appDataFolder) {
    for (const std::string& path :
         {temporaryRecordPath(appDataFolder), temporaryPathRecordPath(appDataFolder),
          appDataFolder + "/nmeaRecord-save.tmp"}) {
        // unlink gives 0 only when a file was there and is now removed, so the usual case of no
        // leftover logs nothing.
        if (::unlink(path.c_str()) == 0) {
            logging::warning("[InitializeLog] Removed " + path + " of a save that never finished");
        }
    }
}

SaveOutcome writeCropOver(const std::string& appDataFolder, const std::string& runName,
                          std::span<const RecordCrop> crops, const HeightBandFilter& band,
                          const Progress& progress, std::stop_token stop) {
    removeSaveLeftovers(appDataFolder);
    SaveOutcome out;
    out.runName = runName;
    // The name is checked before it becomes part of a path.
    if (const auto why = validateRunName(runName)) {
        out.error = *why;
        return out;
    }
    const std::string target = appDataFolder + runPaths(runName).mobileSavePath;
    if (!isFile(target)) {
        out.error = "the run's point record file is gone";
        logging::error("[CropSaveError] Save Crop File Error : " + out.error);
        return out;
    }
    // Source and target are the same path. That works because the kept records go to the temporary
    // file, which replaces the target only once whole.
    const RecordCropOutcome written = writeCroppedRecords(
        target, target, temporaryRecordPath(appDataFolder), crops, band, progress, stop);
    if (written.error || written.stopped) {
        // A stop counts as a failure too. When there is an error its text is used, otherwise the
        // fixed one.
        out.error = written.error.value_or("the save was stopped");
        logging::error("[CropSaveError] Save Crop File Error : " + out.error);
        return out;
    }
    logging::info("[CropSaveLog] " + runName + ": " + std::to_string(written.kept) + " of " +
                  std::to_string(written.records) + " records kept");
    out.success = true;
    return out;
}

SaveOutcome fileAlbumViewerSaveCropFile(const std::string& appDataFolder,
                                        const std::string& runName,
                                        std::span<const RecordCrop> crops,
                                        const HeightBandFilter& band,
                                        const CropThumbnail& thumbnail) {
    // No progress or stop token is passed, so the save cannot be stopped and runs on the calling
    // thread. The thumbnail follows only a save that worked, and an empty callback is skipped
    // because calling it would throw.
    SaveOutcome out = writeCropOver(appDataFolder, runName, crops, band);
    if (out.success && thumbnail) thumbnail(runName);
    return out;
}

std::optional<std::string> nextSaveAsNewName(const std::string& appDataFolder,
                                             const std::string& runName) {
    // Takes the first gap: with _1 and _3 present the result ends in _2. Only the point record
    // file decides, so a free name may still have a path record, NMEA record or list entry, which
    // the code using the name has to replace or remove.
    for (int q = 1; q <= MaxSaveAsNewNumber; ++q) {
        const std::string name = runName + "_" + std::to_string(q);
        if (!isFile(appDataFolder + runPaths(name).mobileSavePath)) return name;
    }
    return std::nullopt;
}

SaveOutcome writeCropAsNew(const std::string& appDataFolder, const std::string& runName,
                           std::span<const RecordCrop> crops, const HeightBandFilter& band,
                           const Progress& progress, std::stop_token stop) {
    removeSaveLeftovers(appDataFolder);
    SaveOutcome out;
    const std::optional<std::string> name = nextSaveAsNewName(appDataFolder, runName);
    if (!name) {
        out.error = runName + "_1 to " + runName + "_31 are all taken";
        logging::error("[CropSaveError] Save New File Error : " + out.error);
        return out;
    }
    // Set before anything is written, so a failed outcome can carry a name too; success alone
    // tells whether the run exists.
    out.runName = *name;
    if (const auto why = validateRunName(*name)) {
        out.error = *why;
        logging::error("[CropSaveError] Save New File Error : " + out.error);
        return out;
    }
    const RunPaths source = runPaths(runName), target = runPaths(*name);
    // The points go first: if they fail or are stopped, the path and NMEA files under the new name
    // have not been touched.
    const RecordCropOutcome written = writeCroppedRecords(
        appDataFolder + source.mobileSavePath, appDataFolder + target.mobileSavePath,
        temporaryRecordPath(appDataFolder), crops, band, progress, stop);
    if (written.error || written.stopped) {
        out.error = written.error.value_or("the save was stopped");
        logging::error("[CropSaveError] Save New File Error : " + out.error);
        return out;
    }
    // The path goes with the points when the source has one. A path record left under the new
    // name by a run deleted earlier belongs to other points: it goes.
    const std::string sourcePath = appDataFolder + source.mobilePathSavePath;
    const std::string targetPath = appDataFolder + target.mobilePathSavePath;
    if (isFile(sourcePath)) {
        // A failed copy is only logged. The points are already in place, so the save still counts
        // as a success.
        if (const auto why = copyFileAtomically(sourcePath, targetPath,
                                                temporaryPathRecordPath(appDataFolder))) {
            logging::error("[CropSaveError] Copy Path File Error : " + *why);
        }
    } else {
        ::unlink(targetPath.c_str());
    }
    // Georeference: the NMEA record goes with the path record, in the same way.
    const std::string sourceNmea = appDataFolder + source.mobileNmeaSavePath;
    const std::string targetNmea = appDataFolder + target.mobileNmeaSavePath;
    if (isFile(sourceNmea)) {
        std::error_code ec;
        // With an error code this does not throw on a file-system failure; a folder that could not
        // be made is left for the copy below to report.
        std::filesystem::create_directories(appDataFolder + "/nmeaRecord", ec);
        if (const auto why = copyFileAtomically(sourceNmea, targetNmea,
                                                appDataFolder + "/nmeaRecord-save.tmp")) {
            logging::error("[CropSaveError] Copy NMEA File Error : " + *why);
        }
    } else {
        ::unlink(targetNmea.c_str());
    }
    out.success = true;
    return out;
}

void enterCropAsNew(const std::string& runName, const SaveOutcome& saved, ProjectList& projectList,
                    const CameraPose& camera, const CropThumbnail& thumbnail) {
    if (!saved.success) return;
    if (thumbnail) thumbnail(saved.runName);
    // The duration is looked up under the source's name, since the new run has no entry of its own
    // yet.
    const std::string duration = projectList.GetDuration(runName).value_or("00:00");
    // An entry left under the new name by a run deleted from the album describes other points.
    projectList.DeleteFile(saved.runName);
    const ChangeResult added = projectList.AddFile(saved.runName, duration, camera);
    // The run's files stay when the list cannot be saved; the failure is only logged.
    if (added.status == ChangeStatus::SaveFailed) {
        logging::error("[CropSaveError] Save Project List Error : " + added.error);
    }
}

SaveOutcome fileAlbumViewerSaveNewFile(const std::string& appDataFolder, const std::string& runName,
                                       std::span<const RecordCrop> crops,
                                       const HeightBandFilter& band, ProjectList& projectList,
                                       const CameraPose& camera, const CropThumbnail& thumbnail) {
    SaveOutcome out = writeCropAsNew(appDataFolder, runName, crops, band);
    // Does nothing after a failed save, and cannot change the outcome, so success speaks of the
    // files and not of the list entry.
    enterCropAsNew(runName, out, projectList, camera, thumbnail);
    return out;
}

}  // namespace tervalo::files
