#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

#include "common/main_thread_queue.hpp"
#include "files/review_reader.hpp"

namespace tervalo::files {

// A long read or crop run off the main thread, so the interface keeps drawing: the work runs on
// a thread of its own, its progress and then its result are posted to the main-thread queue and
// handed to the callbacks there, in that order. Progress is posted only when it moved by a
// percent. Cancelling (or destroying the job) asks the work to stop and drops whatever it still
// posts; a new start cancels the job before it. Main thread only, except the work.
template <class Result>
class BackgroundJob {
public:
    using Work = std::function<Result(const Progress&, std::stop_token)>;
    using OnProgress = std::function<void(double)>;
    using OnDone = std::function<void(Result)>;

    explicit BackgroundJob(MainThreadQueue& queue) : queue_(queue) {}
    ~BackgroundJob() { cancel(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    void start(Work work, OnProgress onProgress, OnDone onDone) {
        cancel();
        auto state = std::make_shared<State>();
        state_ = state;
        thread_ = std::jthread([state, work = std::move(work), onProgress = std::move(onProgress),
                                onDone = std::move(onDone), &queue = queue_](std::stop_token stop) {
            int lastPercent = -1;
            const Progress progress = [&](double share) {
                const int percent = int(std::floor(share * 100));
                if (percent == lastPercent || !onProgress) return;
                lastPercent = percent;
                queue.post([state, onProgress, share] {
                    if (!state->cancelled) onProgress(share);
                });
            };
            // std::function needs a copyable callable; the result may be move-only.
            auto result = std::make_shared<Result>(work(progress, stop));
            queue.post([state, onDone, result] {
                if (state->cancelled) return;
                state->running = false;
                if (onDone) onDone(std::move(*result));
            });
        });
    }

    // Stops the work and drops what it posts; waits for its thread.
    void cancel() {
        if (state_) state_->cancelled = true;
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        state_.reset();
    }

    // Started and its result not handed over yet.
    bool running() const { return state_ && state_->running; }

private:
    // Read and written on the main thread only (by the posted operations and by cancel).
    struct State {
        bool cancelled = false;
        bool running = true;
    };
    MainThreadQueue& queue_;
    std::shared_ptr<State> state_;
    std::jthread thread_;
};

}  // namespace tervalo::files
