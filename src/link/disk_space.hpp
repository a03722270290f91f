#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tervalo::link {

// The volume that holds a path, in megabytes.
struct DiskSpace {
    int64_t totalMb = 0;
    int64_t usedMb = 0;
    int64_t freeMb = 0;  // available to the app
};

// Nothing when the volume cannot be queried.
std::optional<DiskSpace> queryDiskSpace(const std::string& path);

}  // namespace tervalo::link
