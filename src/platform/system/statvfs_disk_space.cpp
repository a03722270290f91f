/*
 * Reports a volume's total, used and free space in whole megabytes, rounded down.
 */
#include "platform/system/statvfs_disk_space.hpp"

#include <sys/statvfs.h>

namespace tervalo::platform {

std::optional<link::DiskSpace> StatvfsDiskSpace::queryDiskSpace(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    const double unit = static_cast<double>(s.f_frsize) / (1024.0 * 1024.0);
    link::DiskSpace d;
    d.totalMb = static_cast<int64_t>(static_cast<double>(s.f_blocks) * unit);
    d.usedMb = static_cast<int64_t>(static_cast<double>(s.f_blocks - s.f_bfree) * unit);
    // f_bavail leaves out blocks reserved for privileged users, so used plus free can be less than
    // the total.
    d.freeMb = static_cast<int64_t>(static_cast<double>(s.f_bavail) * unit);
    return d;
}

}  // namespace tervalo::platform
