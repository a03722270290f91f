#pragma once

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/point_datagram.hpp"
#include "net/socket.hpp"
#include "stream_clock.hpp"

namespace tervalo::sim::test {

inline std::vector<std::string> splitNonEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The app's reading of an album list, read by read: only reads with an "x" count; the first
// gives the byte count before its "&" (letters O and K left out) and the list from its second
// "&"-part; later ones are appended whole until the count is reached. Nothing while the list is
// not complete.
inline std::optional<std::vector<std::string>> readAlbumAsTheAppDoes(
    const std::vector<std::string>& reads) {
    long remaining = 0;
    std::string list;
    for (const std::string& read : reads) {
        if (read.find('x') == std::string::npos) return std::nullopt;
        if (remaining != 0) {
            list += read;
            remaining -= static_cast<long>(read.size());
        } else {
            std::string copy = read;
            std::erase_if(copy, [](char c) { return c == 'O' || c == 'K'; });
            const std::vector<std::string> parts = splitNonEmpty(copy, '&');
            if (parts.empty()) return std::nullopt;
            const auto [end, ec] =
                std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), remaining);
            if (ec != std::errc() || end != parts[0].data() + parts[0].size()) remaining = 0;
            if (remaining >= 1) {
                const std::vector<std::string> asReceived = splitNonEmpty(read, '&');
                list = asReceived.size() > 1 ? asReceived[1] : "";
                remaining -= static_cast<long>(list.size());
            }
        }
        if (remaining < 1) return splitNonEmpty(list, '/');
    }
    return std::nullopt;
}

struct Received {
    std::vector<std::byte> bytes;
    net::Endpoint sender;
    std::string text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Receives UDP datagrams on 127.0.0.1 (a free port) on its own thread until destroyed.
class DatagramCollector {
public:
    DatagramCollector() {
        socket_.bind(net::Endpoint::parse("127.0.0.1", 0)->address, 0);
        socket_.requestReceiveBuffer(8 << 20);
        thread_ = std::jthread([this] {
            std::vector<std::byte> buffer(65536);
            while (true) {
                const net::ReceiveResult r = socket_.receive(buffer);
                if (r.kind != net::ReceiveResult::Kind::Datagram) return;
                {
                    const std::lock_guard lock(mutex_);
                    received_.push_back({{buffer.begin(), buffer.begin() + r.size}, r.sender});
                }
                cv_.notify_all();
            }
        });
    }
    ~DatagramCollector() {
        socket_.shutdown();
        thread_.join();
    }

    uint16_t port() const { return socket_.localPort(); }

    std::vector<Received> snapshot() const {
        const std::lock_guard lock(mutex_);
        return received_;
    }

    // Waits until the datagrams so far satisfy pred; false on time-out.
    template <typename Pred>
    bool waitFor(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return pred(received_); });
    }

private:
    net::UdpSocket socket_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Received> received_;
    std::jthread thread_;
};

// A stream clock that stands still until the test moves it. The test sees when the stream waits
// for a time still to come: then every datagram due before that time has gone.
class ManualStreamClock final : public StreamClock {
public:
    time_point now() const override {
        return time_point{} + std::chrono::nanoseconds(elapsedNanos_.load());
    }

    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point due,
                   const std::function<bool()>& interrupted) override {
        const auto ready = [&] { return interrupted() || now() >= due; };
        if (!ready()) {
            {
                const std::lock_guard own(mutex_);
                waiterMutex_ = lock.mutex();
                waiterCv_ = &cv;
                waitingFor_ = due;
            }
            waits_.notify_all();
            cv.wait(lock, ready);
            const std::lock_guard own(mutex_);
            waitingFor_.reset();
        }
        return interrupted();
    }

    // Moves the clock on and wakes the stream. The time moves with the stream's mutex held, so
    // that a wait that has just looked at the clock cannot miss it.
    void advance(std::chrono::nanoseconds by) {
        std::mutex* waiterMutex = nullptr;
        std::condition_variable* waiterCv = nullptr;
        {
            const std::lock_guard own(mutex_);
            waiterMutex = waiterMutex_;
            waiterCv = waiterCv_;
        }
        if (!waiterMutex) {
            elapsedNanos_ += by.count();
            return;
        }
        {
            const std::lock_guard lock(*waiterMutex);
            elapsedNanos_ += by.count();
        }
        waiterCv->notify_all();
    }

    // Waits until the stream waits for exactly this time; false after five seconds.
    bool waitForStreamWaitingUntil(time_point due) {
        std::unique_lock own(mutex_);
        return waits_.wait_for(own, std::chrono::seconds(5), [&] { return waitingFor_ == due; });
    }

private:
    std::atomic<int64_t> elapsedNanos_{0};
    std::mutex mutex_;  // guards what follows
    std::condition_variable waits_;
    std::mutex* waiterMutex_ = nullptr;
    std::condition_variable* waiterCv_ = nullptr;
    std::optional<time_point> waitingFor_;
};

}  // namespace tervalo::sim::test
