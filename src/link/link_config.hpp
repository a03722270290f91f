#pragma once

#include <cstdint>
#include <string>

namespace tervalo::link {

// The scanner's address and every port the link binds or connects to. A receiver's port of 0
// lets the kernel pick one; the link's boundPorts() says which.
struct LinkConfig {
    std::string scannerAddress;
    uint16_t commandPort = 8001;
    uint16_t heartbeatPort = 30021;
    uint16_t pointPort = 8000;
    uint16_t posePort = 9000;
    uint16_t gnssPort = 9002;
    // Asked of the kernel for the point receiver: the default buffer holds three datagrams.
    int pointReceiveBuffer = 16 * 1024 * 1024;
};

}  // namespace tervalo::link
