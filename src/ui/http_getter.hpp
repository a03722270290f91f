#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tervalo::ui {

// The answer of one HTTP request: ok with the body (or, for a download, the file written), or
// the error text (a network error or an HTTP error status). `status` is the HTTP status when
// the service answered at all, 0 when it did not (no route, refused, timed out).
struct HttpResult {
    bool ok = false;
    std::string body;
    std::string error;
    int status = 0;
};

// One request in flight, polled once per frame on the main thread; never blocks.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    // Nothing while the request runs; its result once, when it has finished.
    virtual std::optional<HttpResult> poll() = 0;
    // Gives up on the request; a download removes its partial file.
    virtual void abort() = 0;
    // The share of the request's body sent so far, 0 to 1 (0 for a request without one).
    virtual double uploadProgress() const { return 0; }
};

// The cloud service's HTTP requests. The platform side implements it.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;
    // Starts a GET of the URL. With a file path the body is written to a temporary file beside
    // it that takes the path's name only when the whole announced body has arrived; a failed
    // or aborted request leaves nothing under either name.
    virtual std::unique_ptr<HttpRequest> get(const std::string& url,
                                             const std::string& downloadPath = {}) = 0;
    // Starts a multipart form POST of one file part named `partName` with the file name
    // `fileName`, its content read from `filePath` as it is sent (never whole in memory).
    // A client without uploads answers with a failure.
    virtual std::unique_ptr<HttpRequest> postFile(const std::string& url,
                                                  const std::string& partName,
                                                  const std::string& fileName,
                                                  const std::string& filePath);
};

}  // namespace tervalo::ui
