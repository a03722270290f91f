// Pose datagrams: any bytes decode or are refused without fault; a decoded pose gives a path
// record that reads back to the same label.
#include <cstdlib>
#include <cstring>
#include <span>

#include "link/scanner_pose.hpp"
#include "net/pose_datagram.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    const auto bytes = std::as_bytes(std::span(data, size));
    const auto pose = net::decodePoseDatagram(bytes);
    if (pose.has_value() != (size >= net::PoseDatagramSize)) std::abort();
    if (!pose) return 0;
    const LivePose live = link::livePoseFromScanner(*pose);
    const auto record = live.pathRecord();
    uint32_t label;
    std::memcpy(&label, record.data(), 4);
    if (label != pose->label) std::abort();
    return 0;
}
