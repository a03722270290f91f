// Heartbeats: any bytes are stored or refused without fault, and a refused one leaves a status
// that the reset makes "nothing known".
#include <cstdlib>
#include <string>

#include "common/utf8.hpp"
#include "link/heartbeat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    const std::string text = decodeUtf8Lossy(reinterpret_cast<const std::byte*>(data), size);
    HeartbeatStatus status;
    link::HeartbeatEvents events;
    if (const auto error = link::applyHeartbeat(text, status, events)) {
        if (error->empty()) std::abort();
        status.resetToUnknown();
        if (status.pcdIsSave != "PCDOK" || status.diskSize != 0) std::abort();
    } else if (status.insta360Status != (status.deviceSensorStatus >= 6 ? 1 : 0)) {
        std::abort();
    }
    return 0;
}
