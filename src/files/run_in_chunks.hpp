#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "files/review_reader.hpp"

namespace tervalo::files {

// Threads a job spreads over: no more than `cap`, nor than the machine has cores.
inline size_t workersUpTo(size_t cap) {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, cap);
}

// A long read or crop of a saved run takes a few threads, so that the rest of the app keeps its
// cores.
inline constexpr size_t SavedRunWorkers = 4;

// Runs produce(chunk, worker, slot) for every chunk of [0, chunks) on `workers` threads and
// consume(chunk, slot) on the calling thread in chunk order, each as soon as its chunk is
// produced. Chunk c goes to worker c % workers and slot c % slots (twice as many slots as
// workers), so each slot belongs to one worker, which fills it again once the caller has consumed
// it: no more than two chunks a worker are ever in flight. consume() returns false to stop; so
// does a stop request, and every thread then gives up at its next chunk. Returns whether every
// chunk was consumed.
template <class Slot, class Produce, class Consume>
bool runInChunks(size_t chunks, size_t workers, Produce&& produce, Consume&& consume,
                 std::stop_token stop = {}) {
    if (chunks == 0) return true;
    workers = std::clamp<size_t>(workers, 1, chunks);
    if (workers == 1) {
        // One worker: the calling thread is it, and no thread is started for it.
        Slot slot{};
        for (size_t c = 0; c < chunks; ++c) {
            if (stop.stop_requested()) return false;
            produce(c, size_t{0}, slot);
            if (!consume(c, slot)) return false;
        }
        return true;
    }
    const size_t slotCount = std::min(2 * workers, chunks);
    std::vector<Slot> slots(slotCount);
    std::vector<char> ready(slotCount, 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;

    const auto work = [&](size_t worker) {
        for (size_t c = worker; c < chunks; c += workers) {
            const size_t s = c % slotCount;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopped || !ready[s]; });
                if (stopped) return;
                if (stop.stop_requested()) {
                    stopped = true;
                    changed.notify_all();
                    return;
                }
            }
            produce(c, worker, slots[s]);
            std::lock_guard lock(mutex);
            ready[s] = 1;
            changed.notify_all();
        }
    };
    bool complete = true;
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (size_t w = 0; w < workers; ++w) threads.emplace_back(work, w);
        for (size_t c = 0; c < chunks && complete; ++c) {
            const size_t s = c % slotCount;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopped || ready[s] != 0; });
                complete = ready[s] != 0;
            }
            if (complete) complete = consume(c, slots[s]);
            std::lock_guard lock(mutex);
            ready[s] = 0;
            stopped = stopped || !complete;
            changed.notify_all();
        }
    }
    return complete;
}

// Runs work(begin, end) over [0, n) in pieces of `piece` (the last one shorter), each beginning
// at a multiple of `piece`, on up to `workers` threads, and reports progress (the share of the
// pieces done, in order) on the calling thread. A stop request makes every thread give up at its
// next piece. Returns false when stopped.
inline bool runInPieces(size_t n, size_t piece, size_t workers,
                        const std::function<void(size_t, size_t)>& work, const Progress& progress,
                        std::stop_token stop) {
    struct NoSlot {};
    const size_t pieces = (n + piece - 1) / piece;
    return runInChunks<NoSlot>(
        pieces, std::min(workers, std::max<size_t>(1, n / piece)),
        [&](size_t p, size_t, NoSlot&) { work(p * piece, std::min(n, (p + 1) * piece)); },
        [&](size_t p, NoSlot&) {
            if (progress) progress(double(std::min(n, (p + 1) * piece)) / double(n));
            return true;
        },
        stop);
}

}  // namespace tervalo::files
