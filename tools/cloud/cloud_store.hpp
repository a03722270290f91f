#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The service's data folder: the runs' point record files in "record/", their path record files
// in "pathRecord/" (each under its cloud name, as uploaded), and "tmp/" for uploads in progress.
// An upload is written to a fresh file in "tmp/" and renamed to its final name only once it is
// whole and synced, so a cut upload never leaves a file under the final name, and an older
// upload of the same name stays as it was until the new one is complete.
namespace tervalo::cloud {

// The point record, the path record, and the GNSS sentences recorded with the run (NMEA).
enum class RunFile { Points, Path, Nmea };

class CloudStore {
public:
    // Creates the folders when missing and removes what a crash left in "tmp/". Throws
    // std::runtime_error with the reason when the folder cannot be made or used.
    explicit CloudStore(std::string dataDir);

    const std::string& dataDir() const { return dataDir_; }
    // Where the file of that kind is stored for a cloud name (the name must have been checked).
    std::string pathOf(RunFile kind, const std::string& cloudName) const;
    // The stored file's size in bytes; nothing when there is none.
    std::optional<uint64_t> sizeOf(RunFile kind, const std::string& cloudName) const;
    std::string tmpDir() const { return dataDir_ + "/tmp"; }
    // Uploads that have ended, stored or dropped: what a test waits on after cutting one.
    uint64_t uploadsEnded() const { return uploadsEnded_; }
    // Set when the service stops: uploads in progress give up at their next bytes.
    void beginStop() const { stopping_ = true; }
    bool stopping() const { return stopping_; }

private:
    friend class PendingUpload;
    std::string dataDir_;
    mutable std::atomic<uint64_t> uploadsEnded_{0};
    mutable std::atomic<bool> stopping_{false};
};

// One upload in progress: a new file in the store's "tmp/", removed again unless commit()
// succeeds. Not copyable; one thread at a time.
class PendingUpload {
public:
    // Throws std::runtime_error with the reason when no temporary file can be made.
    PendingUpload(const CloudStore& store, RunFile kind, std::string cloudName);
    ~PendingUpload();
    PendingUpload(const PendingUpload&) = delete;
    PendingUpload& operator=(const PendingUpload&) = delete;

    // Appends bytes; false with error() set when the disk refuses them. The bytes arrive a few
    // kilobytes at a time; they go to the file a mebibyte at a time.
    bool write(const char* data, size_t size);
    uint64_t bytes() const { return bytes_; }
    // Syncs the file and renames it to its final name; false with error() set on failure (the
    // temporary file is then removed, the final name untouched).
    bool commit();
    const std::string& error() const { return error_; }

private:
    bool flush();
    void discard();

    const CloudStore& store_;
    std::string finalPath_;
    std::string tmpPath_;
    int fd_ = -1;
    uint64_t bytes_ = 0;
    std::vector<char> pending_;  // bytes not yet written
    bool committed_ = false;
    std::string error_;
};

}  // namespace tervalo::cloud
