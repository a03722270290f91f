#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "logging/logger.hpp"

namespace tervalo::testing {

// Fails the running test on every line the element model logs for a name it does not have: in
// the product such a name is silently ignored, so a typo in an element name would otherwise
// pass every test. Installed for the lifetime of the object; declare it before the controller
// so that the controller's start-up is watched too.
class FailOnMissingElement {
public:
    FailOnMissingElement() { logging::Logger::instance().addSink(sink_); }
    ~FailOnMissingElement() { logging::Logger::instance().removeSink(sink_.get()); }
    FailOnMissingElement(const FailOnMissingElement&) = delete;
    FailOnMissingElement& operator=(const FailOnMissingElement&) = delete;

private:
    class Sink final : public logging::LogSink {
    public:
        void write(logging::Level, std::string_view message, std::string_view) override {
            if (message.rfind("[UIErr] no element named", 0) == 0) ADD_FAILURE() << message;
        }
    };
    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};

}  // namespace tervalo::testing
