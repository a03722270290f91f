#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/point_datagram.hpp"

namespace tervalo::sim {

// The points of a scan file, or why it could not be read.
struct CloudFile {
    std::vector<net::ScannerPoint> points;
    std::string error;  // empty when the file was read
    size_t skippedNonFinite = 0;

    bool ok() const { return error.empty(); }
};

// Reads a PCD (ascii, binary), PLY (ascii, binary_little_endian) or XYZ text file. The format
// comes from the extension, or from the first bytes when the extension is unknown. Colours
// become r g b; intensity (or alpha when there is no intensity) becomes the fourth byte. Points
// without colour are grey (by intensity when present). Points with a non-finite coordinate are
// skipped. Never throws: every failure is reported in error.
CloudFile loadCloudFile(const std::filesystem::path& path);

}  // namespace tervalo::sim
