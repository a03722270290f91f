#pragma once

#include <mutex>
#include <string>

#include "common/clock.hpp"
#include "logging/logger.hpp"

namespace tervalo::logging {

// The per-launch log file: every message of the process, with its level, appended to
// app data folder + "/Log/" + launch time + "_Log.txt".
class WriteLog final : public LogSink {
public:
    explicit WriteLog(const Clock& clock) : clock_(clock) {}
    ~WriteLog() override;
    WriteLog(const WriteLog&) = delete;
    WriteLog& operator=(const WriteLog&) = delete;

    // "yyyy-MM-dd HH:mm:ss" of the launch with blanks, "/" and ":" replaced by "_", + "_Log.txt".
    static std::string fileNameFor(const LocalTime& launch);
    // One entry: time + " 【" + type + "】【" + stack trace + "】:" + message + two line ends.
    static std::string formatEntry(const LocalTime& time, Level level, std::string_view message,
                                   std::string_view stackTrace);

    // Creates the log folder and opens the launch's file. A second launch within the same second
    // appends to the first one's file instead of overwriting it. Returns false when the file
    // cannot be opened (the failure is reported on the console).
    bool LogStart(const std::string& appDataDir);
    void LogCallback(std::string_view message, std::string_view stackTrace, Level type);

    void write(Level level, std::string_view message, std::string_view stackTrace) override {
        LogCallback(message, stackTrace, level);
    }
    const std::string& path() const { return path_; }

private:
    const Clock& clock_;
    std::mutex mutex_;
    int fd_ = -1;
    std::string path_;
};

}  // namespace tervalo::logging
