#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace tervalo::cloud {

// One line per request: time, peer, method, target, status, bytes in and out, duration, and the
// reason of a refusal (the body of an error answer, which is its reason as text). Shared by both
// servers; lines from their threads never interleave.
class RequestLog {
public:
    explicit RequestLog(std::FILE* out) : out_(out) {}

    // Logs every request `server` answers, under `tag` ("api", "viewer").
    void attach(httplib::Server& server, std::string tag);
    void line(std::string_view text);

private:
    std::FILE* out_;
    std::mutex mutex_;
};

// Outside text made safe for one log line: control bytes and backslashes as \xNN escapes.
std::string printable(std::string_view text);

}  // namespace tervalo::cloud
