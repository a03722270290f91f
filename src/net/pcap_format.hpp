#pragma once

// The numbers and byte orders of the frames and records a capture holds, shared by the frame
// encoder, the writer and the reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tervalo::net::pcap {

inline constexpr uint16_t EtherTypeIpv4 = 0x0800, EtherTypeVlan = 0x8100;
inline constexpr uint8_t ProtocolTcp = 6, ProtocolUdp = 17;
inline constexpr size_t EthernetHeader = 14, Ipv4Header = 20, UdpHeader = 8, TcpHeader = 20;
// Link types of the pcap format (the file's header names one).
inline constexpr uint32_t LinkNull = 0, LinkEthernet = 1, LinkRaw = 101, LinkLinuxCooked = 113,
                          LinkIpv4 = 228, LinkLinuxCooked2 = 276;
// No record of a sound capture is larger; a larger length means the file is damaged there.
inline constexpr uint32_t MaxRecord = 262144;

inline void put16(std::byte* p, uint16_t v) {
    p[0] = std::byte(v >> 8);
    p[1] = std::byte(v & 0xff);
}
inline void put32(std::byte* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v >> 16));
    put16(p + 2, static_cast<uint16_t>(v & 0xffff));
}
inline uint16_t get16(const std::byte* p) {
    return static_cast<uint16_t>((std::to_integer<unsigned>(p[0]) << 8) |
                                 std::to_integer<unsigned>(p[1]));
}
inline uint32_t get32(const std::byte* p) { return (uint32_t{get16(p)} << 16) | get16(p + 2); }
inline uint32_t getLittle32(const std::byte* p) {
    return std::to_integer<uint32_t>(p[0]) | std::to_integer<uint32_t>(p[1]) << 8 |
           std::to_integer<uint32_t>(p[2]) << 16 | std::to_integer<uint32_t>(p[3]) << 24;
}
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// The ones' complement sum of the Internet checksum, folded at the end by finish().
inline uint32_t sum(const std::byte* p, size_t n, uint32_t acc = 0) {
    for (; n > 1; p += 2, n -= 2) acc += get16(p);
    if (n) acc += std::to_integer<uint32_t>(p[0]) << 8;
    return acc;
}
inline uint16_t finish(uint32_t acc) {
    while (acc >> 16) acc = (acc & 0xffff) + (acc >> 16);
    return static_cast<uint16_t>(~acc & 0xffff);
}

// Address bytes in the order they travel (Endpoint holds network order already).
inline void putAddress(std::byte* p, uint32_t networkOrder) { std::memcpy(p, &networkOrder, 4); }
inline uint32_t getAddress(const std::byte* p) {
    uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}

inline void putMac(std::byte* p, uint32_t address) {
    p[0] = std::byte{0x02};
    p[1] = std::byte{0x00};
    putAddress(p + 2, address);
}

}  // namespace tervalo::net::pcap
