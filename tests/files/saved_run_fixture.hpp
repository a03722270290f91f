#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/live_point.hpp"
#include "temp_dir.hpp"

namespace tervalo::files {

// An app data folder of its own for each test, with the record folders a started link creates.
class SavedRunTest : public ::testing::Test {
protected:
    support::TempDir temp{"tervalo-saved"};
    std::filesystem::path folder = temp.path();
    std::string app = folder.string();

    void SetUp() override {
        for (const char* sub : {"record", "pathRecord", "nmeaRecord", "sceenshot"}) {
            std::filesystem::create_directories(folder / sub);
        }
    }

    // The path is joined as plain text, so relative must start with a slash, as in "/record/tmp";
    // without it the file lands beside the folder.
    void write(const std::string& relative, const std::string& bytes) {
        std::ofstream(app + relative, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(app + relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(app + relative);
    }
};

// One 20-byte point record.
inline std::string pointRecord(float x, float y, float z, const unsigned char rgba[4],
                               uint32_t label = 7) {
    std::string r(20, '\0');
    const float xyz[3] = {x, y, z};
    std::memcpy(r.data(), &label, 4);
    std::memcpy(r.data() + 4, xyz, 12);
    std::memcpy(r.data() + 16, rgba, 4);
    return r;
}

// One 32-byte path record at (x, y, z).
inline std::string pathRecord(float x, float y, float z) {
    std::string r(32, '\0');
    const float values[7] = {x, y, z, 0, 0, 0, 1};
    // Bytes 0 to 3 stay zero, and the seven floats fill bytes 4 to 31.
    std::memcpy(r.data() + 4, values, sizeof values);
    return r;
}

}  // namespace tervalo::files
