#pragma once

#include <mutex>
#include <string>

namespace tervalo {

// A text shared between threads: replaced and read as a whole under a small lock.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string initial) : text_(std::move(initial)) {}

    std::string get() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void set(std::string text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace tervalo
