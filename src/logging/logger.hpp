#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::logging {

// The platform's names of the levels, as they appear in log files.
enum class Level { Log, Warning, Error, Assert, Exception };
std::string_view levelName(Level level);

// Receives every message logged by any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(Level level, std::string_view message, std::string_view stackTrace) = 0;
};

// The process's one log: every component logs through it; sinks subscribe to it. Messages are
// one line, opening with the source's bracketed tag ("[PCRLog]...").
class Logger {
public:
    static Logger& instance();

    void log(Level level, std::string_view message, std::string_view stackTrace = {});
    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const LogSink* sink);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

inline void info(std::string_view message) { Logger::instance().log(Level::Log, message); }
inline void warning(std::string_view message) { Logger::instance().log(Level::Warning, message); }
inline void error(std::string_view message) { Logger::instance().log(Level::Error, message); }

// The platform's own console log: one line per message on standard error.
class ConsoleSink final : public LogSink {
public:
    void write(Level level, std::string_view message, std::string_view stackTrace) override;
};

}  // namespace tervalo::logging
