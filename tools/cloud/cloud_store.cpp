/*
 * Keeps uploaded runs as plain files, one folder per kind of run file, under the data folder. An
 * upload collects its bytes in memory, writes them in blocks to a temporary file and moves that to
 * its final name on commit, so a reader of the final path does not meet a half-written run. On
 * failure the error text is kept and the temporary file removed; an upload destroyed without a
 * commit is removed too.
 */
#include "cloud_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tervalo::cloud {

namespace {

namespace fs = std::filesystem;

constexpr size_t WriteBlockBytes = size_t{1} << 20;

std::string errnoText(int error) { return std::strerror(error); }

const char* folderOf(RunFile kind) {
    switch (kind) {
        case RunFile::Points:
            return "record";
        case RunFile::Path:
            return "pathRecord";
        case RunFile::Nmea:
            return "nmeaRecord";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "record";
}

void makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        throw std::runtime_error("cannot create the folder " + path + ": " +
                                 (ec ? ec.message() : std::string("not a folder")));
    }
}

// Syncs a folder so that a rename inside it survives a power cut.
void syncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The sync is an extra: failing to open the folder is not reported, as the rename has already
    // taken place.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

CloudStore::CloudStore(std::string dataDir) : dataDir_(std::move(dataDir)) {
    while (dataDir_.size() > 1 && dataDir_.back() == '/') dataDir_.pop_back();
    if (dataDir_.empty()) throw std::runtime_error("no data folder given");
    makeFolder(dataDir_ + "/" + folderOf(RunFile::Points));
    makeFolder(dataDir_ + "/" + folderOf(RunFile::Path));
    makeFolder(dataDir_ + "/" + folderOf(RunFile::Nmea));
    makeFolder(tmpDir());
    // Uploads that were cut by a crash or a stop of the service: no one will finish them.
    std::error_code ec;
    // Has to run before the first upload starts, since it removes whatever it finds there. A file
    // that cannot be removed does not keep the service from starting.
    for (const auto& entry : fs::directory_iterator(tmpDir(), ec)) {
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

std::string CloudStore::pathOf(RunFile kind, const std::string& cloudName) const {
    return dataDir_ + "/" + folderOf(kind) + "/" + cloudName;
}

// Gives nothing for a missing file, a failed stat() and anything that is not a regular file, such
// as a folder of that name.
std::optional<uint64_t> CloudStore::sizeOf(RunFile kind, const std::string& cloudName) const {
    struct stat st {};
    if (::stat(pathOf(kind, cloudName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(st.st_size);
}

PendingUpload::PendingUpload(const CloudStore& store, RunFile kind, std::string cloudName)
    : store_(store), finalPath_(store.pathOf(kind, cloudName)) {
    std::string pattern = store.tmpDir() + "/upload-XXXXXX";
    // mkostemp() replaces the X characters in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error("cannot create a temporary file in " + store.tmpDir() + ": " +
                                 errnoText(errno));
    }
    tmpPath_ = buffer.data();
    // A flush comes once 1 MiB is reached, so blocks of up to 64 KiB fit without the buffer
    // growing again.
    pending_.reserve(WriteBlockBytes + 64 * 1024);
    // Stored runs are readable by the viewer process and its user, nobody else needs them.
    ::fchmod(fd_, 0640);
}

PendingUpload::~PendingUpload() {
    if (!committed_) discard();
    ++store_.uploadsEnded_;
}

// Counts the bytes as soon as they are buffered, so bytes() can be ahead of the file on disk.
// After a failed flush the descriptor is gone and further calls return false.
bool PendingUpload::write(const char* data, size_t size) {
    if (fd_ < 0) return false;
    pending_.insert(pending_.end(), data, data + size);
    bytes_ += size;
    return pending_.size() < WriteBlockBytes || flush();
}

bool PendingUpload::flush() {
    const char* data = pending_.data();
    size_t size = pending_.size();
    while (size > 0) {
        // write() may take only part of the block; the loop goes on from where it stopped, and
        // repeats a call interrupted by a signal.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is built before discard(), whose close() and unlink() can change errno.
            error_ = "cannot write the upload: " + errnoText(errno);
            discard();
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    pending_.clear();
    return true;
}

// The order matters: the rest of the buffer is written and synced before the rename, so that the
// final name does not appear ahead of its data after a power cut.
bool PendingUpload::commit() {
    if (fd_ < 0 || !flush()) return false;
    if (::fsync(fd_) != 0) {
        error_ = "cannot sync the upload: " + errnoText(errno);
        discard();
        return false;
    }
    ::close(fd_);
    // Keeps discard() from closing the number again, which another thread may have been given by
    // then.
    fd_ = -1;
    // Replaces an earlier upload of the same name in one step. rename() works only within one file
    // system, so tmpDir() has to share it with the run folders.
    if (::rename(tmpPath_.c_str(), finalPath_.c_str()) != 0) {
        error_ = "cannot store the upload as " + finalPath_ + ": " + errnoText(errno);
        discard();
        return false;
    }
    committed_ = true;
    syncFolder(fs::path(finalPath_).parent_path().string());
    return true;
}

// Can be called repeatedly: the descriptor and path are reset once released. error_ stays for the
// caller to read.
void PendingUpload::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tmpPath_.empty()) {
        ::unlink(tmpPath_.c_str());
        tmpPath_.clear();
    }
}

}  // namespace tervalo::cloud
