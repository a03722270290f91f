/*
 * Hands each message to the subscribed sinks on the thread that logs it. The sink list is the only
 * shared state, and mutex_ guards it.
 */
#include "logging/logger.hpp"

#include <algorithm>
#include <cstdio>

namespace tervalo::logging {

std::string_view levelName(Level level) {
    switch (level) {
        case Level::Log:
            return "Log";
        case Level::Warning:
            return "Warning";
        case Level::Error:
            return "Error";
        case Level::Assert:
            return "Assert";
        case Level::Exception:
            return "Exception";
    }
    return "Log";
}

Logger& Logger::instance() {
    static Logger logger;
    return logger;
}

void Logger::log(Level level, std::string_view message, std::string_view stackTrace) {
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy, so a sink may itself log or change the list without locking mutex_
        // twice. The shared pointers keep a sink alive through its write, and a sink removed
        // meanwhile may still get this message.
        sinks = sinks_;
    }
    for (const auto& sink : sinks) sink->write(level, message, stackTrace);
}

void Logger::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Logger::removeSink(const LogSink* sink) {
    std::lock_guard lock(mutex_);
    // Matches by identity and drops every subscription of that sink.
    std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
}

void ConsoleSink::write(Level level, std::string_view message, std::string_view) {
    // One fputs per line keeps lines from different threads whole.
    std::string line;
    line.reserve(message.size() + 16);
    line += levelName(level);
    line += ": ";
    line += message;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace tervalo::logging
