#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tervalo::ui {

// The answer of one HTTP request: ok with the body (or, for a download, the file written), or
// the error text (a network error or an HTTP error status).
struct HttpResult {
    bool ok = false;
    std::string body;
    std::string error;
};

// One request in flight, polled once per frame on the main thread; never blocks.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    // Nothing while the request runs; its result once, when it has finished.
    virtual std::optional<HttpResult> poll() = 0;
    // Gives up on the request; a download removes its partial file.
    virtual void abort() = 0;
};

// Plain-HTTP GET requests. The platform side implements it; the cloud client of a later issue
// shares it.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;
    // Starts a GET of the URL. With a file path the body is written straight to that file and
    // the file is removed when the request fails or is aborted.
    virtual std::unique_ptr<HttpRequest> get(const std::string& url,
                                             const std::string& downloadPath = {}) = 0;
};

}  // namespace tervalo::ui
