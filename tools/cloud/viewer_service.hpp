#pragma once

#include "cloud_config.hpp"
#include "cloud_store.hpp"

namespace httplib {
class Server;
}

namespace tervalo::cloud {

// The web viewer over HTTPS: the page ("/viewer/?load=data/NAME"), its scripts and the three.js
// installed beside it, and the run's data as the page loads it: "/viewer/run/info?name=NAME"
// (JSON), "/viewer/run/points?name=NAME&budget=M" (the thinned points) and
// "/viewer/run/path?name=NAME" (the path's positions). Every file the page needs comes from this
// server, so it works without any other host.
class ViewerService {
public:
    ViewerService(const CloudConfig& config, const CloudStore& store);
    void install(httplib::Server& server) const;

private:
    const CloudConfig& config_;
    const CloudStore& store_;
};

}  // namespace tervalo::cloud
