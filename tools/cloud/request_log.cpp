/*
 * Writes the service's log, one flushed line for each request. For each server it is attached to,
 * a handler that runs before routing notes the start time in a thread-local variable, and the
 * logger that runs after the answer turns it into a duration and builds the line. The line is put
 * together without the lock, which is held only for the write.
 */
#include "request_log.hpp"

#include <httplib.h>

#include <chrono>
#include <ctime>

namespace tervalo::cloud {

namespace {

using Clock = std::chrono::steady_clock;

// The request a worker thread is on began here; httplib runs a request's routing and its log
// call on the same thread.
thread_local Clock::time_point requestStart;

// gmtime_r fills a local tm, where gmtime would share one buffer among the worker threads.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace

// A newline becomes "\x0a", so text from a client cannot start a log line of its own. The
// backslash is escaped too, which keeps a literal "\x0a" in the input distinct. Bytes from 0x80 up
// pass unchanged.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\') {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void RequestLog::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

// The server keeps a pointer to this log, so the log must outlive it.
void RequestLog::attach(httplib::Server& server, std::string tag) {
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = Clock::now();
        // Unhandled lets routing go on as usual.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([this, tag](const httplib::Request& req, const httplib::Response& res) {
        const double seconds = std::chrono::duration<double>(Clock::now() - requestStart).count();
        std::string text = "[CloudLog] " + utcNow() + " " + tag + " " + req.remote_addr + " " +
                           printable(req.method) + " " + printable(req.target) + " " +
                           std::to_string(res.status);
        const std::string in = req.get_header_value("Content-Length");
        if (!in.empty()) text += " in=" + printable(in);
        // Answers sent through a content provider have no body, only a declared length.
        const size_t out = res.content_length_ ? res.content_length_ : res.body.size();
        text += " out=" + std::to_string(out);
        char duration[32];
        std::snprintf(duration, sizeof duration, " %.3fs", seconds);
        text += duration;
        if (res.status >= 400 && !res.body.empty() && res.body.size() <= 400) {
            text += " (" + printable(res.body) + ")";
        }
        line(text);
    });
}

}  // namespace tervalo::cloud
