#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "link/record_file.hpp"

namespace tervalo::link {

// Bytes that a resize leaves as they are: a chunk's records are copied in right after it grows.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// What a RecordWriter did, read by any thread.
struct RecordCounters {
    std::atomic<uint64_t> recordsWritten{0};
    // Records that are not in the file: their write failed, or the queue stayed full for longer
    // than an append may wait.
    std::atomic<uint64_t> recordsLost{0};
    // Appends that found the queue full and waited for room, and the longest such wait.
    std::atomic<uint64_t> stalls{0};
    std::atomic<uint64_t> longestStallUs{0};
};

// How a RecordWriter's log lines name it and its records: "[BinaryWriterError] <writer>
// OpenOrCreate <records> Error : ...".
struct RecordSubject {
    RecordSubject(const char* records) : records(records) {}  // NOLINT: a subject reads as text
    RecordSubject(std::string records) : records(std::move(records)) {}  // NOLINT
    RecordSubject(std::string writer, std::string records)
        : writer(std::move(writer)), records(std::move(records)) {}

    std::string writer = "Binary Writer";
    std::string records;
};

// Appends fixed-size records to one file at a time on a thread of its own, so that the thread
// that produces them (one producer) never waits on the storage. The file stays open while its
// path stays the same; records are gathered into chunks and each chunk, or whatever has waited
// for `gatherFor`, goes out in one write. Everything happens in the order it was asked for:
// records, closing one file and opening the next.
//
// The queue is bounded. An append that finds it full waits for room (counted as a stall), and
// after `waitForRoom` drops its records, counted and logged: the producer may wait briefly, but
// never for a storage that has stopped.
//
// A write is whole: one that fails part-way keeps its whole records and cuts the partial one. A
// write error that means the storage is full sets `storageFull`. A file that was removed or
// replaced while open is opened again at its path, so that the records always go to the file
// that is there.
class RecordWriter {
public:
    struct Limits {
        size_t chunkBytes = 256 * 1024;
        size_t queueBytes = 8 * 1024 * 1024;
        std::chrono::milliseconds gatherFor{20};
        std::chrono::milliseconds waitForRoom{500};
    };

    // `subject` names the records in the log lines ("Point Cloud Data").
    RecordWriter(RecordSubject subject, size_t recordSize, RecordCounters& counters,
                 std::atomic<bool>& storageFull, Limits limits);
    RecordWriter(RecordSubject subject, size_t recordSize, RecordCounters& counters,
                 std::atomic<bool>& storageFull)
        : RecordWriter(std::move(subject), recordSize, counters, storageFull, Limits{}) {}
    // Writes what is queued, closes the file and ends the thread.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Closes the open file once its records are written, then opens `path` for appending,
    // creating it when missing (see RecordFile::open). Waits for the outcome: returns the error
    // text when the file cannot be opened, and no file is open then.
    std::optional<std::string> open(const std::string& path);
    // Closes the open file once its records are written. Does not wait.
    void close();
    // The file records go to now (empty: none).
    const std::string& path() const { return path_; }

    // Queues whole records for the open file. `then`, when given, runs once these records and
    // everything queued before them are written (or failed): on the writer's thread, or at once
    // on the caller's when nothing is waiting. The `then`s run in the order they were given and
    // one at a time.
    void append(std::span<const std::byte> records, std::function<void()> then = {});
    // Waits until everything queued so far has been written.
    void flush();

private:
    enum class Kind { Records, Open, Close, Flush };
    using Chunk = std::vector<std::byte, UninitializedAllocator<std::byte>>;
    struct Item {
        Kind kind = Kind::Records;
        Chunk bytes;
        std::string path;
        std::vector<std::function<void()>> then;
    };

    void run(const std::stop_token& stop);
    bool readyLocked() const;
    uint64_t pushControlLocked(Kind kind, std::string path = {});
    void perform(std::vector<Item>& batch);
    void writeRecords(std::vector<Item>& batch);
    void closeFile();
    // `fresh`: the write went to a file its open created.
    void logFailure(bool fresh, const std::string& error) const;

    const RecordSubject subject_;
    const size_t recordSize_;
    RecordCounters& counters_;
    std::atomic<bool>& storageFull_;
    const Limits limits_;

    // The producer's.
    std::string path_;
    std::chrono::steady_clock::time_point lastDropLog_{};

    std::mutex mutex_;
    std::condition_variable_any wake_;  // waits on the writer's stop token too
    std::condition_variable room_, done_;
    std::deque<Item> queue_;
    size_t queuedBytes_ = 0;
    bool busy_ = false;  // the writer works on items it took from the queue
    uint64_t controlPushed_ = 0, controlDone_ = 0;
    std::optional<std::string> openResult_;
    // Written chunks kept for reuse, as many as a full queue holds: a new chunk is fresh memory
    // whose pages fault in on the producer's thread, and a freed one may go back to the system,
    // so that a writer running behind would cost the producer a page fault every few records.
    std::vector<Chunk> spare_;
    size_t spareChunks() const {
        return limits_.queueBytes / std::max<size_t>(limits_.chunkBytes, 1) + 1;
    }

    // The writer thread's.
    RecordFile file_;
    std::string filePath_;
    bool fresh_ = false;  // the file was created by the open and nothing was written to it yet
    std::vector<Item> batch_;

    std::jthread thread_;
};

}  // namespace tervalo::link
