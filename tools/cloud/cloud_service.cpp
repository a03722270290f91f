#include "cloud_service.hpp"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "api_service.hpp"
#include "viewer_service.hpp"

namespace tervalo::cloud {

namespace {

int bindServer(httplib::Server& server, const std::string& address, int port, const char* what) {
    if (port == 0) {
        const int bound = server.bind_to_any_port(address);
        if (bound > 0) return bound;
    } else if (server.bind_to_port(address, port)) {
        return port;
    }
    throw std::runtime_error(std::string("cannot listen on ") + address + ":" +
                             std::to_string(port) + " for the " + what + ": " +
                             std::strerror(errno) +
                             (port < 1024 ? " (a port below 1024 needs root; pick another)" : ""));
}

constexpr time_t UploadPauseSeconds = 60;
constexpr time_t ViewerWriteSeconds = 30;

// httplib's stop() does nothing before the accept loop has begun, so it waits for the loop (or
// its end) first, then stops it once and joins.
void stopServer(httplib::Server& server, std::thread& thread, const std::atomic<bool>& ended) {
    if (!thread.joinable()) return;
    while (!server.is_running() && !ended) std::this_thread::yield();
    server.stop();
    thread.join();
}

}  // namespace

CloudService::CloudService(CloudConfig config, std::FILE* logOut)
    : config_(std::move(config)), store_(config_.dataDir), log_(logOut) {
    api_ = std::make_unique<httplib::Server>();
    // A phone's upload over a weak Wi-Fi link may pause for a while without being lost.
    api_->set_read_timeout(UploadPauseSeconds);
    apiRoutes_ = std::make_unique<ApiService>(config_, store_);
    apiRoutes_->install(*api_);
    log_.attach(*api_, "api");
    if (config_.viewer) {
        auto ssl =
            std::make_unique<httplib::SSLServer>(config_.certFile.c_str(), config_.keyFile.c_str());
        if (!ssl->is_valid()) {
            throw std::runtime_error("cannot use the certificate " + config_.certFile +
                                     " with the key " + config_.keyFile +
                                     " (PEM files that belong together are needed)");
        }
        viewer_ = std::move(ssl);
        viewer_->set_write_timeout(ViewerWriteSeconds);
        viewerRoutes_ = std::make_unique<ViewerService>(config_, store_);
        viewerRoutes_->install(*viewer_);
        log_.attach(*viewer_, "viewer");
    }
    apiPort_ = bindServer(*api_, config_.bindAddress, config_.apiPort, "API");
    if (viewer_) {
        viewerPort_ = bindServer(*viewer_, config_.bindAddress, config_.viewerPort, "viewer");
    }
    // Both sockets listen already: connections made from here on wait in the backlog until the
    // threads accept them.
    apiThread_ = std::thread([this] {
        api_->listen_after_bind();
        apiEnded_ = true;
    });
    if (viewer_) {
        viewerThread_ = std::thread([this] {
            viewer_->listen_after_bind();
            viewerEnded_ = true;
        });
    }
}

CloudService::~CloudService() { stop(); }

void CloudService::stop() {
    store_.beginStop();
    if (api_) stopServer(*api_, apiThread_, apiEnded_);
    if (viewer_) stopServer(*viewer_, viewerThread_, viewerEnded_);
}

}  // namespace tervalo::cloud
