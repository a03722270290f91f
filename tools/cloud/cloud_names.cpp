/*
 * Decides whether a name sent by a client may become a file name in the store, checking from the
 * outside in: total length, prefix, device identifier, then run name. The first rule broken gives
 * the returned reason.
 */
#include "cloud_names.hpp"

#include "files/run_files.hpp"

namespace tervalo::cloud {

namespace {

// Leaves out "_", which is why the first "_" after the prefix can mark the end of the identifier.
bool deviceIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::optional<std::string> cloudNameProblem(std::string_view name) {
    if (name.size() > MaxCloudNameBytes) {
        return "the name is longer than " + std::to_string(MaxCloudNameBytes) + " bytes";
    }
    if (!name.starts_with(CloudNamePrefix)) return std::string("the name does not start with ts_");
    const std::string_view rest = name.substr(CloudNamePrefix.size());
    // The run name may itself contain "_": "ts_a1-b_run_2" splits into device "a1-b" and run
    // "run_2".
    const size_t split = rest.find('_');
    if (split == std::string_view::npos) {
        return std::string("the name has no \"_\" between the device and the run");
    }
    const std::string_view device = rest.substr(0, split);
    if (device.empty() || device.size() > MaxDeviceIdBytes) {
        return "the device identifier is empty or longer than " + std::to_string(MaxDeviceIdBytes) +
               " bytes";
    }
    for (const char c : device) {
        if (!deviceIdCharacter(c)) {
            return std::string(
                "the device identifier holds a character other than letters, "
                "digits and \"-\"");
        }
    }
    // Nothing after the separator, as in "ts_a1_", reaches validateRunName as an empty name.
    if (auto problem = files::validateRunName(rest.substr(split + 1))) {
        return "the run name: " + *problem;
    }
    return std::nullopt;
}

}  // namespace tervalo::cloud
