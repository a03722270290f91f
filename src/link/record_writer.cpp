/*
 * Hands fixed-size records from one producer thread to a writer thread that owns the file. Both
 * sides share a queue under mutex_: appends copy records into the chunk at its tail, while open,
 * close and flush push control items behind them, so file changes keep their place among the
 * records. The writer takes items from the front, works on them with the lock released, then
 * retakes it to free queue space, run callbacks and wake waiters. Callbacks run with mutex_ held,
 * so one must not call back into open, close, flush or append.
 */
#include "link/record_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "logging/logger.hpp"

namespace tervalo::link {

namespace {
// Chunks gathered into one write at most (each chunk is one piece of the write).
constexpr size_t MaxChunksPerWrite = 64;

// Copies records into a chunk past the producer's caches: the writer thread reads the chunk, not
// the producer, and the producer's caches hold its own working data (the point thread's cell
// tables), which a plain copy of every record would push out. The fence orders the copy before
// the lock's release that hands the chunk over.
void streamCopy(std::byte* to, const std::byte* from, size_t n) {
#if defined(__SSE2__)
    // Streaming stores need a 16-byte aligned destination: one that is 4 past a boundary takes 12
    // single bytes first. The source may have any alignment, hence the unaligned loads.
    while (n > 0 && reinterpret_cast<uintptr_t>(to) % 16 != 0) {
        *to++ = *from++;
        --n;
    }
    for (; n >= 64; n -= 64, to += 64, from += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
    }
    _mm_sfence();
#endif
    // Takes the up to 63 bytes the vector loop leaves, or the whole copy without SSE2.
    if (n > 0) std::memcpy(to, from, n);
}
}  // namespace

RecordWriter::RecordWriter(RecordSubject subject, size_t recordSize, RecordCounters& counters,
                           std::atomic<bool>& storageFull, Limits limits)
    : subject_(std::move(subject)),
      recordSize_(std::max<size_t>(recordSize, 1)),
      counters_(counters),
      storageFull_(storageFull),
      limits_(limits) {
    // Started in the body, once the members that run() uses are initialised.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

RecordWriter::~RecordWriter() {
    // The stop wakes the writer, which writes what is queued before it ends.
    thread_.request_stop();
    thread_.join();
}

// The caller holds mutex_. The ticket is the value controlDone_ reaches when this item is done, as
// items finish in queue order: after three earlier controls it is 4, and a waiter sleeps until
// controlDone_ is at least 4.
uint64_t RecordWriter::pushControlLocked(Kind kind, std::string path) {
    Item item;
    item.kind = kind;
    item.path = std::move(path);
    queue_.push_back(std::move(item));
    wake_.notify_one();
    return ++controlPushed_;
}

std::optional<std::string> RecordWriter::open(const std::string& path) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = pushControlLocked(Kind::Open, path);
    path_.clear();
    done_.wait(lock, [&] { return controlDone_ >= ticket; });
    if (!openResult_) path_ = path;
    return openResult_;
}

// Clearing path_ makes later appends count as lost at once, while records already queued ahead of
// the Close item still reach the file.
void RecordWriter::close() {
    if (path_.empty()) return;
    path_.clear();
    std::lock_guard lock(mutex_);
    pushControlLocked(Kind::Close);
}

void RecordWriter::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = pushControlLocked(Kind::Flush);
    done_.wait(lock, [&] { return controlDone_ >= ticket; });
}

void RecordWriter::append(std::span<const std::byte> records, std::function<void()> then) {
    std::unique_lock lock(mutex_);
    const size_t n = records.size();
    if (n > 0 && path_.empty()) {
        // Nothing is open to take them; the producer asked for it, but count them all the same.
        counters_.recordsLost += n / recordSize_;
        records = {};
    } else if (n > 0 && queuedBytes_ > 0 && queuedBytes_ + n > limits_.queueBytes) {
        // queuedBytes_ includes the batch being written. An append larger than the whole limit is
        // let in once nothing is queued, since it could otherwise never fit.
        ++counters_.stalls;
        const auto start = std::chrono::steady_clock::now();
        const bool room = room_.wait_until(lock, start + limits_.waitForRoom, [&] {
            return queuedBytes_ == 0 || queuedBytes_ + n <= limits_.queueBytes;
        });
        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        if (static_cast<uint64_t>(waited) > counters_.longestStallUs) {
            counters_.longestStallUs = static_cast<uint64_t>(waited);
        }
        if (!room) {
            counters_.recordsLost += n / recordSize_;
            // Only the records are dropped: a callback given with them is still queued below.
            records = {};
            const auto now = std::chrono::steady_clock::now();
            // One line a second at most; the running total covers drops that were not logged.
            if (now - lastDropLog_ >= std::chrono::seconds(1)) {
                lastDropLog_ = now;
                logFailure(false, "the storage did not keep up; " +
                                      std::to_string(n / recordSize_) + " records dropped (" +
                                      std::to_string(counters_.recordsLost.load()) + " so far)");
            }
        }
    }
    if (!records.empty()) {
        Item* tail =
            queue_.empty() || queue_.back().kind != Kind::Records ? nullptr : &queue_.back();
        // One append is never split over chunks: with 262,140 bytes in a 262,144-byte chunk, 20
        // more start a new one. An empty tail takes an append of whatever size.
        if (!tail || (!tail->bytes.empty() && tail->bytes.size() + n > limits_.chunkBytes)) {
            // A full chunk waits now, or the writer's wait for more records begins.
            const bool wakeWriter = tail != nullptr || (queue_.empty() && !busy_);
            tail = &queue_.emplace_back();
            // In the other cases the writer needs no wake: a busy one checks the queue again
            // before it sleeps, and a control item at the tail gave its own.
            if (wakeWriter) wake_.notify_one();
        }
        auto& chunk = tail->bytes;
        if (chunk.empty() && chunk.capacity() < limits_.chunkBytes && !spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
        // Reserving the full size up front keeps a filling chunk from being reallocated and
        // copied.
        chunk.reserve(std::max(limits_.chunkBytes, chunk.size() + n));
        const size_t at = chunk.size();
        chunk.resize(at + n);
        streamCopy(chunk.data() + at, records.data(), n);
        queuedBytes_ += n;
        if (chunk.size() >= limits_.chunkBytes) wake_.notify_one();
    }
    if (!then) return;
    // The callback rides on the newest item, which finishes after everything queued before it.
    if (!queue_.empty()) {
        queue_.back().then.push_back(std::move(then));
    } else if (busy_) {
        // After the items the writer holds now.
        queue_.emplace_back().then.push_back(std::move(then));
    } else {
        then();  // under the lock, so that it stays in order with the writer's
    }
}

// Says whether waiting longer would gain nothing. Appends only grow the tail, so with two items
// the front one is final; a control item or one with only callbacks has nothing to gather.
bool RecordWriter::readyLocked() const {
    if (queue_.size() >= 2) return true;
    if (queue_.empty()) return false;
    const Item& front = queue_.front();
    return front.kind != Kind::Records || front.bytes.size() >= limits_.chunkBytes ||
           front.bytes.empty();
}

void RecordWriter::run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, stop, [&] { return !queue_.empty(); });
        if (queue_.empty()) break;  // stopping, and everything is written
        // A stop skips the gathering wait, but the loop goes on until the queue is empty. Running
        // into the timeout is normal: the partly filled chunk is then written.
        if (!stop.stop_requested() && !readyLocked()) {
            wake_.wait_for(lock, stop, limits_.gatherFor, [&] { return readyLocked(); });
        }
        // A control item alone, or the records at the front.
        batch_.clear();
        do {
            batch_.push_back(std::move(queue_.front()));
            queue_.pop_front();
        } while (batch_.front().kind == Kind::Records && !queue_.empty() &&
                 queue_.front().kind == Kind::Records && batch_.size() < MaxChunksPerWrite);
        // Tells append that work is still under way although the queue may look empty, so a
        // callback is not run too early.
        busy_ = true;
        lock.unlock();
        perform(batch_);
        lock.lock();
        busy_ = false;
        for (Item& item : batch_) {
            // Space is given back only after the write, so the limit also bounds the memory of
            // chunks in flight.
            queuedBytes_ -= item.bytes.size();
            if (item.kind != Kind::Records) ++controlDone_;
            for (auto& then : item.then) then();
            // clear() keeps the capacity, which is what makes the chunk worth reusing. With the
            // default limits up to 33 are kept.
            if (item.bytes.capacity() > 0 && spare_.size() < spareChunks()) {
                item.bytes.clear();
                spare_.push_back(std::move(item.bytes));
            }
        }
        batch_.clear();
        room_.notify_all();
        done_.notify_all();
    }
    lock.unlock();
    closeFile();
}

// Runs without mutex_, so slow storage does not block the producer's appends while there is room.
void RecordWriter::perform(std::vector<Item>& batch) {
    switch (batch.front().kind) {
        case Kind::Records:
            writeRecords(batch);
            break;
        case Kind::Open: {
            closeFile();
            auto error = file_.open(batch.front().path, recordSize_);
            filePath_ = batch.front().path;
            fresh_ = file_.created();
            if (error) {
                file_.close();
                filePath_.clear();
            }
            // The lock is taken only to publish the result; run() raises controlDone_ afterwards,
            // so the waiting open() finds it set.
            std::lock_guard lock(mutex_);
            openResult_ = std::move(error);
            break;
        }
        case Kind::Close:
            closeFile();
            break;
        case Kind::Flush:
            break;
    }
}

// Counts each record of the batch as either written or lost.
void RecordWriter::writeRecords(std::vector<Item>& batch) {
    std::vector<std::span<const std::byte>> pieces;
    size_t bytes = 0;
    for (const Item& item : batch) {
        if (item.bytes.empty()) continue;
        pieces.emplace_back(item.bytes);
        bytes += item.bytes.size();
    }
    if (bytes == 0) return;
    const uint64_t records = bytes / recordSize_;
    // Reached when a reopen below has failed while the producer's path_ is still set; batches
    // count as lost until the next open.
    if (!file_.isOpen()) {
        counters_.recordsLost += records;
        logFailure(fresh_, "no file is open");
        return;
    }
    if (!file_.isAt(filePath_)) {
        logging::warning("[RecordFile] " + filePath_ +
                         " was removed or replaced while open; the records go to a new file there");
        if (auto error = file_.open(filePath_, recordSize_)) {
            counters_.recordsLost += records;
            logFailure(fresh_, *error);
            file_.close();
            return;
        }
        fresh_ = file_.created();
    }
    size_t kept = 0;
    const auto error = file_.write(pieces, &kept);
    counters_.recordsWritten += kept / recordSize_;
    if (kept > 0) fresh_ = false;
    if (error) {
        // If 1,200 of 2,000 bytes stay in the file, 20-byte records count as 60 written and 40
        // lost.
        counters_.recordsLost += records - kept / recordSize_;
        if (isStorageFull(file_.lastError())) storageFull_ = true;
        logFailure(fresh_, *error);
    }
}

void RecordWriter::closeFile() {
    if (!file_.isOpen()) return;
    if (auto error = file_.close()) {
        if (isStorageFull(file_.lastError())) storageFull_ = true;
        logFailure(fresh_, *error);
    }
    filePath_.clear();
}

void RecordWriter::logFailure(bool fresh, const std::string& error) const {
    logging::error("[BinaryWriterError] " + subject_.writer + " " +
                   (fresh ? "OpenOrCreate" : "Append") + " " + subject_.records +
                   " Error : " + error);
}

}  // namespace tervalo::link
