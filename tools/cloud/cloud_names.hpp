#pragma once

#include <optional>
#include <string>
#include <string_view>

// The names under which the service stores runs. A phone names its upload "ts_" + its device
// identifier + "_" + the run name, so that two phones' runs of the same name never meet; the
// name becomes a file name in the data folder, so nothing else may pass.
namespace tervalo::cloud {

inline constexpr std::string_view CloudNamePrefix = "ts_";
// A device identifier is letters, digits and "-" (a machine id, an Android id, a UUID).
inline constexpr size_t MaxDeviceIdBytes = 64;
// A file name on the data folder's file system.
inline constexpr size_t MaxCloudNameBytes = 255;

// Why `name` is not a cloud name, nothing for a good one: the prefix, a device identifier, "_",
// and a run name as the app allows it (one plain file name: no "/", "\", "..", NUL or other
// control character, valid UTF-8).
std::optional<std::string> cloudNameProblem(std::string_view name);

}  // namespace tervalo::cloud
