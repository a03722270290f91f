#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cloud_config.hpp"
#include "cloud_store.hpp"
#include "request_log.hpp"

namespace httplib {
class Server;
}

namespace tervalo::cloud {

class ApiService;
class ViewerService;

// The running service: the API server and, unless turned off, the viewer's HTTPS server, each
// listening on its own thread. Stopped and joined by stop() or the destructor.
class CloudService {
public:
    // Throws std::runtime_error with the reason when the data folder, the certificate or a
    // port cannot be used; on return both servers accept connections.
    CloudService(CloudConfig config, std::FILE* logOut);
    ~CloudService();  // stops the servers first
    CloudService(const CloudService&) = delete;
    CloudService& operator=(const CloudService&) = delete;

    int apiPort() const { return apiPort_; }
    int viewerPort() const { return viewerPort_; }  // 0 without the viewer
    const CloudConfig& config() const { return config_; }
    const CloudStore& store() const { return store_; }
    // Stops accepting, ends the uploads in progress at their next bytes (nothing of them is
    // stored) and joins the servers once every request has ended.
    void stop();

private:
    CloudConfig config_;
    CloudStore store_;
    RequestLog log_;
    // The routes' handlers hold these; they outlive the servers' threads.
    std::unique_ptr<ApiService> apiRoutes_;
    std::unique_ptr<ViewerService> viewerRoutes_;
    std::unique_ptr<httplib::Server> api_;
    std::unique_ptr<httplib::Server> viewer_;
    int apiPort_ = 0;
    int viewerPort_ = 0;
    std::atomic<bool> apiEnded_{false};
    std::atomic<bool> viewerEnded_{false};
    std::thread apiThread_;
    std::thread viewerThread_;
};

}  // namespace tervalo::cloud
