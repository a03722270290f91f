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

// The phone's storage as the link's supervision asks for it.
class DiskSpaceQuery {
public:
    virtual ~DiskSpaceQuery() = default;
    // Nothing when the volume cannot be queried.
    virtual std::optional<DiskSpace> queryDiskSpace(const std::string& path) = 0;
};

}  // namespace tervalo::link
