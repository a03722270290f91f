/*
 * Appends log messages to one file per launch by unbuffered writes to a descriptor. LogStart opens
 * the file; until it succeeds, messages are dropped without a report. The mutex guards the
 * descriptor, so an entry being written is finished before the file is replaced, and entries of
 * different threads do not mix.
 */
#include "logging/write_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tervalo::logging {

WriteLog::~WriteLog() {
    if (fd_ >= 0) ::close(fd_);
}

std::string WriteLog::fileNameFor(const LocalTime& launch) {
    std::string name = formatLocalTime(launch, "yyyy-MM-dd HH:mm:ss");
    for (char& c : name) {
        if (c == ' ' || c == '/' || c == ':') c = '_';
    }
    return name + "_Log.txt";
}

std::string WriteLog::formatEntry(const LocalTime& time, Level level, std::string_view message,
                                  std::string_view stackTrace) {
    std::string entry = formatLocalTime(time, "yyyy-MM-dd HH:mm:ss");
    entry += " 【";
    entry += levelName(level);
    entry += "】【";
    entry += stackTrace;
    entry += "】:";
    entry += message;
    entry += "\n\n";
    return entry;
}

bool WriteLog::LogStart(const std::string& appDataDir) {
    const std::string folder = appDataDir + "/Log";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + fileNameFor(clock_.localTime());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "Error: [WriteLogError] cannot open %s : %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    // The old file is closed only once the new one is open, so a failed second start leaves
    // logging to the old file.
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    path_ = path;
    return true;
}

void WriteLog::LogCallback(std::string_view message, std::string_view stackTrace, Level type) {
    const std::string entry = formatEntry(clock_.localTime(), type, message, stackTrace);
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    // O_APPEND writes each entry whole at the end; there is no user-space buffer to flush.
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd_, entry.data() + done, entry.size() - done);
        // A signal that came before any byte was written is no failure; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Reported on standard error and not through the logger, whose messages could come
            // back to this sink. The part already written stays in the file.
            std::fputs("log write Error\n", stderr);
            return;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace tervalo::logging
