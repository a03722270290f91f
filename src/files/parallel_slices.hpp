#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

#include "files/review_reader.hpp"

namespace tervalo::files {

// Threads a long read or crop spreads over: a few, so that the rest of the app keeps its cores.
inline size_t workerCount() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Runs work(begin, end) over [0, n) in pieces of `piece` (the last one shorter), each
// beginning at a multiple of `piece`, on workerCount() threads that
// each take one contiguous slice; the calling thread takes the first slice and is the one that
// reports progress (the share of all pieces done). A stop request makes every thread give up at
// its next piece. Returns false when stopped.
inline bool runInSlices(size_t n, size_t piece, const std::function<void(size_t, size_t)>& work,
                        const Progress& progress, std::stop_token stop) {
    const size_t workers = std::min(workerCount(), std::max<size_t>(1, n / piece));
    // Slices of whole pieces, so every piece begins at a multiple of `piece`.
    const size_t pieces = (n + piece - 1) / piece;
    const size_t slice = (pieces + workers - 1) / workers * piece;
    std::atomic<size_t> done{0};
    std::atomic<bool> stopped{false};
    auto runSlice = [&](size_t w, bool reports) {
        const size_t begin = std::min(n, w * slice), end = std::min(n, begin + slice);
        for (size_t at = begin; at < end; at += piece) {
            if (stop.stop_requested()) {
                stopped.store(true);
                return;
            }
            const size_t to = std::min(end, at + piece);
            work(at, to);
            const size_t total = done.fetch_add(to - at) + (to - at);
            if (reports && progress) progress(double(total) / double(n));
        }
    };
    {
        std::vector<std::jthread> others;
        for (size_t w = 1; w < workers; ++w) others.emplace_back(runSlice, w, false);
        runSlice(0, true);
    }
    return !stopped.load();
}

}  // namespace tervalo::files
