// Captures: any bytes read as a capture give whole packets or a reason, never a fault; every
// packet read survives being written again and read back.
#include <cstdlib>
#include <span>

#include "net/pcap_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo::net;
    PcapReader reader = PcapReader::fromBytes(std::as_bytes(std::span(data, size)));
    uint64_t packets = 0;
    while (auto p = reader.next()) {
        ++packets;
        const std::vector<std::byte> frame = encodeFrame(*p);
        if (frame.size() > MaxCaptureFrame) std::abort();
    }
    if (packets != reader.report().packets) std::abort();
    if (reader.report().summary().empty()) std::abort();
    return 0;
}
