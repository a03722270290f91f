#include "files/file_reader_abi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

// Every live mapping by address, so that freeMen knows its length and an address that is not
// ours (or freed already) is refused instead of unmapping someone else's memory.
struct Mappings {
    std::mutex mutex;
    std::map<const void*, size_t> lengths;
};

Mappings& mappings() {
    static Mappings m;
    return m;
}

// What an empty file maps to: a valid address with no bytes behind it.
char emptyFile;

}  // namespace

extern "C" void* ReadFileTest(const char* path) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        errno = why;
        return nullptr;
    }
    const auto length = static_cast<size_t>(st.st_size);
    if (length == 0) {
        ::close(fd);
        return &emptyFile;
    }
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    const int why = errno;
    ::close(fd);
    if (address == MAP_FAILED) {
        errno = why;
        return nullptr;
    }
    // The whole file is about to be read: start reading it in now if it is not cached.
    ::madvise(address, length, MADV_WILLNEED);
    Mappings& m = mappings();
    std::lock_guard lock(m.mutex);
    m.lengths[address] = length;
    return address;
}

extern "C" void freeMen(void* buffer) {
    if (!buffer || buffer == &emptyFile) return;
    size_t length = 0;
    {
        Mappings& m = mappings();
        std::lock_guard lock(m.mutex);
        const auto it = m.lengths.find(buffer);
        if (it == m.lengths.end()) return;
        length = it->second;
        m.lengths.erase(it);
    }
    ::munmap(buffer, length);
}

extern "C" long long ReadFileLength(const void* buffer) {
    if (buffer == &emptyFile) return 0;
    Mappings& m = mappings();
    std::lock_guard lock(m.mutex);
    const auto it = m.lengths.find(buffer);
    return it == m.lengths.end() ? -1 : static_cast<long long>(it->second);
}
