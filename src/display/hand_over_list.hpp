#pragma once

#include <mutex>
#include <vector>

#include "common/live_point.hpp"

namespace tervalo::display {

// The admitted points on their way from the point thread to the mesh builder, guarded by the
// process's one hand-over lock.
class HandOverList {
public:
    void append(const LivePoint* points, size_t n) {
        std::lock_guard lock(mutex);
        vertices_copy.insert(vertices_copy.end(), points, points + n);
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return vertices_copy.size();
    }
    // Moves every waiting point out when more than `threshold` wait; returns false otherwise.
    bool takeIfMoreThan(size_t threshold, std::vector<LivePoint>& out) {
        std::lock_guard lock(mutex);
        if (vertices_copy.size() <= threshold) return false;
        out.swap(vertices_copy);
        vertices_copy.clear();
        return true;
    }
    void clear() {
        std::lock_guard lock(mutex);
        vertices_copy.clear();
    }

    std::mutex mutex;
    std::vector<LivePoint> vertices_copy;
};

}  // namespace tervalo::display
