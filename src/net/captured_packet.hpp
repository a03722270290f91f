#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/socket.hpp"

namespace tervalo::net {

// A packet of the link's traffic as a capture holds it, and the synthesized Ethernet/IPv4/UDP or
// TCP frame it is written as, with the real addresses and ports, so that packet tools open the
// file as it is.

enum class Transport : uint8_t { Udp, Tcp };

namespace TcpFlag {
inline constexpr uint8_t Fin = 0x01, Syn = 0x02, Rst = 0x04, Psh = 0x08, Ack = 0x10;
}

// One packet of a capture.
struct CapturedPacket {
    int64_t timeMicros = 0;  // Unix time
    Transport transport = Transport::Udp;
    Endpoint source, destination;
    uint8_t tcpFlags = 0;
    uint32_t tcpSeq = 0, tcpAck = 0;
    std::vector<std::byte> payload;
};

// The largest frame a capture holds: a UDP datagram of 65 507 bytes with its headers.
inline constexpr size_t MaxCaptureFrame = 14 + 65535;

// The Ethernet frame of a packet, with the IPv4 and UDP/TCP checksums filled in. The MAC
// addresses are made up from the IPv4 addresses (02:00 and the four address bytes).
std::vector<std::byte> encodeFrame(const CapturedPacket& packet);

}  // namespace tervalo::net
