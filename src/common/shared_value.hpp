#pragma once

#include <mutex>
#include <utility>

namespace tervalo {

// A value that readers on other threads must see whole (the cloud extent, the live pose): read
// and replaced under a small lock, never field by field.
template <class T>
class SharedValue {
public:
    SharedValue() = default;
    explicit SharedValue(T initial) : value_(std::move(initial)) {}

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Changes the value in place under the lock.
    template <class F>
    void update(F&& change) {
        std::lock_guard lock(mutex_);
        change(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace tervalo
