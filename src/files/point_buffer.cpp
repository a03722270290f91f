/*
 * Keeps points in one anonymous memory mapping that has a single owner at a time. The constructor
 * maps the room, moves hand the mapping over and leave the source empty, and release() unmaps it.
 * The size stays zero until the filler sets it.
 */
#include "files/point_buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace tervalo::files {

namespace {
constexpr size_t HugePage = size_t(2) << 20;
}

PointBuffer::PointBuffer(size_t capacity) : capacity_(capacity) {
    if (capacity == 0) return;
    // Rounded up to whole 2 MB units, so 3 MB of points maps 4 MB; munmap later needs this length,
    // not the capacity.
    mappedBytes_ = (capacity * sizeof(LivePoint) + HugePage - 1) / HugePage * HugePage;
    void* p =
        ::mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: a kernel without transparent huge pages refuses it and 4 KB pages serve.
    ::madvise(p, mappedBytes_, MADV_HUGEPAGE);
#endif
    data_ = static_cast<LivePoint*>(p);
}

PointBuffer::~PointBuffer() { release(); }

// Resetting the fields makes a repeated call harmless.
void PointBuffer::release() {
    if (data_) ::munmap(data_, mappedBytes_);
    data_ = nullptr;
    size_ = capacity_ = mappedBytes_ = 0;
}

PointBuffer::PointBuffer(PointBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

PointBuffer& PointBuffer::operator=(PointBuffer&& other) noexcept {
    if (this != &other) {
        // The old mapping must go before its address is overwritten, or it would leak.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    }
    return *this;
}

PointBuffer PointBuffer::copyOf(std::span<const LivePoint> points) {
    PointBuffer b(points.size());
    // An empty span leaves data_ null, so the copy is skipped.
    if (!points.empty()) std::memcpy(b.data_, points.data(), points.size_bytes());
    b.size_ = points.size();
    return b;
}

}  // namespace tervalo::files
