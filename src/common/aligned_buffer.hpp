#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace tervalo {

// A byte buffer on a 64-byte boundary: receive and record buffers that sit off a cache line make
// read() and memcpy several times slower.
class AlignedBuffer {
public:
    explicit AlignedBuffer(size_t size)
        : size_(size),
          data_(static_cast<std::byte*>(std::aligned_alloc(64, roundUp(size))), &std::free) {
        if (!data_) throw std::bad_alloc();
    }
    std::byte* data() { return data_.get(); }
    const std::byte* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    static size_t roundUp(size_t n) { return (n + 63) / 64 * 64 + 64 * (n == 0); }
    size_t size_;
    std::unique_ptr<std::byte, decltype(&std::free)> data_;
};

}  // namespace tervalo
