#pragma once

#include <optional>
#include <string>

#include "link/disk_space.hpp"

namespace tervalo::platform {

// The volume's space as statvfs reports it.
class StatvfsDiskSpace final : public link::DiskSpaceQuery {
public:
    std::optional<link::DiskSpace> queryDiskSpace(const std::string& path) override;
};

}  // namespace tervalo::platform
