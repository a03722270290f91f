#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "common/live_point.hpp"

namespace tervalo::files {

// The points of a saved run on screen: a fixed-capacity array of LivePoint that is filled once.
// Tens of millions of points are hundreds of megabytes; in 4 KB pages the page faults of the
// first write alone take longer than the decode, so the buffer asks the kernel for huge pages
// (where it has them) and its elements are left unwritten until the decode or the crop fills
// them. Move-only.
class PointBuffer {
public:
    PointBuffer() = default;
    explicit PointBuffer(size_t capacity);
    ~PointBuffer();
    PointBuffer(PointBuffer&& other) noexcept;
    PointBuffer& operator=(PointBuffer&& other) noexcept;
    PointBuffer(const PointBuffer&) = delete;
    PointBuffer& operator=(const PointBuffer&) = delete;

    static PointBuffer copyOf(std::span<const LivePoint> points);

    // Within the capacity only.
    void push_back(const LivePoint& p) { data_[size_++] = p; }
    // Sets the size after the elements below it were written through data(); within the
    // capacity.
    void setSize(size_t size) { size_ = size; }

    LivePoint* data() { return data_; }
    const LivePoint* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const LivePoint& operator[](size_t i) const { return data_[i]; }
    const LivePoint* begin() const { return data_; }
    const LivePoint* end() const { return data_ + size_; }
    operator std::span<const LivePoint>() const { return {data_, size_}; }
    std::vector<LivePoint> toVector() const { return {begin(), end()}; }

private:
    void release();
    LivePoint* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t mappedBytes_ = 0;
};

}  // namespace tervalo::files
