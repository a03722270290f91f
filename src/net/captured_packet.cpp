/*
 * Builds the bytes of one Ethernet frame from a packet's endpoints, TCP numbers and payload,
 * header by header in a single buffer. The order matters: each checksum is written after all the
 * bytes it covers are in place and while its own field is still zero.
 */
#include "net/captured_packet.hpp"

#include <algorithm>
#include <cstring>

#include "net/pcap_format.hpp"

namespace tervalo::net {

using namespace pcap;

std::vector<std::byte> encodeFrame(const CapturedPacket& packet) {
    const bool tcp = packet.transport == Transport::Tcp;
    const size_t transportHeader = tcp ? TcpHeader : UdpHeader;
    // A payload too large for one IPv4 packet is cut to what fits: the frame stays well-formed.
    const size_t payload =
        std::min(packet.payload.size(), size_t{65535} - Ipv4Header - transportHeader);
    const size_t ipLength = Ipv4Header + transportHeader + payload;
    // The vector starts as zeros, so fields not written below, such as the IP identification, are
    // 0. A UDP payload of 100 bytes gives 14 + 20 + 8 + 100 = 142 bytes.
    std::vector<std::byte> f(EthernetHeader + ipLength);
    std::byte* eth = f.data();
    putMac(eth, packet.destination.address);
    putMac(eth + 6, packet.source.address);
    put16(eth + 12, EtherTypeIpv4);

    std::byte* ip = eth + EthernetHeader;
    // Version 4 and a header of 5 words of 4 bytes: 20 bytes, no options.
    ip[0] = std::byte{0x45};
    put16(ip + 2, static_cast<uint16_t>(ipLength));
    put16(ip + 6, 0x4000);  // do not fragment
    ip[8] = std::byte{64};
    ip[9] = std::byte{tcp ? ProtocolTcp : ProtocolUdp};
    putAddress(ip + 12, packet.source.address);
    putAddress(ip + 16, packet.destination.address);
    put16(ip + 10, finish(sum(ip, Ipv4Header)));

    std::byte* t = ip + Ipv4Header;
    put16(t, packet.source.port);
    put16(t + 2, packet.destination.port);
    const size_t segment = transportHeader + payload;
    if (tcp) {
        put32(t + 4, packet.tcpSeq);
        put32(t + 8, packet.tcpAck);
        // The header length in 4-byte words sits in the upper half of the byte: 5 gives 0x50.
        t[12] = std::byte{(TcpHeader / 4) << 4};
        t[13] = std::byte{packet.tcpFlags};
        put16(t + 14, 65535);  // window
    } else {
        put16(t + 4, static_cast<uint16_t>(segment));
    }
    if (payload) std::memcpy(t + transportHeader, packet.payload.data(), payload);
    // Pseudo-header: addresses, protocol, segment length.
    uint32_t acc = sum(ip + 12, 8);
    acc += tcp ? ProtocolTcp : ProtocolUdp;
    acc += static_cast<uint32_t>(segment);
    uint16_t check = finish(sum(t, segment, acc));
    if (!tcp && check == 0) check = 0xffff;  // 0 would mean "no checksum" for UDP
    put16(t + (tcp ? 16 : 6), check);
    return f;
}

}  // namespace tervalo::net
