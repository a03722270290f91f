#pragma once

#include "cloud_config.hpp"
#include "cloud_store.hpp"

namespace httplib {
class Server;
}

namespace tervalo::cloud {

// The plain-HTTP API the app talks to: the existence check, the two uploads, the version checks
// and the package download. Handlers run on the server's worker threads; they share only the
// store (its files are replaced by rename, never rewritten in place) and the read-only config.
class ApiService {
public:
    ApiService(const CloudConfig& config, const CloudStore& store);
    void install(httplib::Server& server) const;

private:
    const CloudConfig& config_;
    const CloudStore& store_;
};

}  // namespace tervalo::cloud
