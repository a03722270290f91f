/*
 * Gives the cloud tests a service to talk to and ways to see what it did: through its API, its
 * data folder, its count of ended uploads and its log. A test may adjust config(), then calls
 * start(), and only after that api() or upload(), which read the port from the running service.
 * The free functions make repeatable file contents and encode names for queries.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "cloud_service.hpp"
#include "temp_dir.hpp"

namespace tervalo::cloud {

// A tervalo-cloud of its own on loopback, on ports the system picks, with a fresh data folder.
class CloudTest : public ::testing::Test {
protected:
    // data is built from temp, so temp has to stay declared before it.
    support::TempDir temp{"tervalo-cloud"};
    std::string data = (temp / "data").string();
    std::unique_ptr<CloudService> service;
    std::FILE* log = std::tmpfile();

    ~CloudTest() override {
        // The service was given log, so it must be gone before the file closes; members are
        // destroyed only after this body.
        service.reset();
        std::fclose(log);
    }

    CloudConfig config() const {
        CloudConfig c;
        c.dataDir = data;
        c.apiPort = 0;
        c.viewerPort = 0;
        c.viewer = false;
        return c;
    }
    void start(CloudConfig c) { service = std::make_unique<CloudService>(std::move(c), log); }
    void start() { start(config()); }

    // Needs start() first: service is null until then.
    httplib::Client api() const {
        httplib::Client client("127.0.0.1", service->apiPort());
        client.set_read_timeout(10);
        return client;
    }

    httplib::Result upload(const std::string& path, const std::string& part,
                           const std::string& fileName, const std::string& bytes) {
        // httplib's order is part name, content, file name, type. The Result is false when no
        // answer came, so test it before using ->.
        const httplib::MultipartFormDataItems items = {
            {part, bytes, fileName, "application/octet-stream"}};
        return api().Post(path.c_str(), items);
    }

    std::string stored(const std::string& folder, const std::string& name) const {
        // A missing file reads as an empty string; storedExists() tells the two apart.
        std::ifstream in(data + "/" + folder + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool storedExists(const std::string& folder, const std::string& name) const {
        return std::filesystem::exists(data + "/" + folder + "/" + name);
    }
    // Every file under the data folder, relative to it.
    std::vector<std::string> allFiles() const {
        std::vector<std::string> out;
        // Throws if the data folder does not exist. The order of the walk is unspecified, hence
        // the sort below.
        for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
            if (e.is_regular_file()) {
                out.push_back(std::filesystem::relative(e.path(), data).string());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Waits (bounded) until the service has ended `count` uploads in all.
    bool waitUploadsEnded(const CloudStore& store, uint64_t count) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Passes at count or above, so a count already reached returns at once.
        while (store.uploadsEnded() < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }
    std::string logText() const {
        std::fflush(log);
        // Moves the position the service also writes at, so stop the service before reading the
        // log.
        std::rewind(log);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, log)) > 0;) text.append(buffer, n);
        return text;
    }
};

// Every byte but letters, digits and "-._~" as %XX, as a client puts a name in a query.
inline std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // A negative char would be undefined in isalnum() and a bad index into hex. The UTF-8
        // bytes of 测 become %E6%B5%8B.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// Bytes of a run file: `count` records of `recordBytes`, each different.
inline std::string recordBytes(size_t count, size_t recordBytes) {
    // Bytes depend only on their position: 0, 131, 6 and so on. The same arguments repeat the same
    // file, and a shorter file is the beginning of a longer one. The i / 7 term keeps the pattern
    // from repeating every 256 bytes.
    std::string bytes(count * recordBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

}  // namespace tervalo::cloud
