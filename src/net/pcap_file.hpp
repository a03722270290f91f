#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/socket.hpp"

namespace tervalo::net {

// Captures of the link's traffic in the classic pcap format: each packet a synthesized
// Ethernet/IPv4/UDP or TCP frame with the real addresses and ports, so that packet tools open
// the file as it is.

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

// Writes a capture through libpcap. Not thread-safe: one writer thread owns it.
class PcapWriter {
public:
    // Creates (or replaces) the file; nothing and the reason when it cannot be opened.
    static std::unique_ptr<PcapWriter> open(const std::string& path, std::string* error);
    ~PcapWriter();
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // Appends one packet; false once a write of the file has failed.
    bool write(const CapturedPacket& packet);
    // Hands what is buffered to the system, so that a crash loses at most the packets since.
    bool flush();
    // Flushes and closes; false when a write or the close failed.
    bool close();
    // Why the first failed write failed; empty while none has.
    const std::string& error() const { return error_; }

private:
    struct Handles;
    explicit PcapWriter(std::unique_ptr<Handles> handles);
    void fail();

    std::unique_ptr<Handles> handles_;
    bool failed_ = false;
    std::string error_;
};

// What a reader met besides the packets it returned.
struct PcapReadReport {
    uint64_t packets = 0;                     // returned
    std::map<std::string, uint64_t> skipped;  // reason, count
    std::string error;                        // the file is no capture this reader can read
    bool cut = false;                         // the file ends inside a packet record
    uint64_t cutBytes = 0;                    // the bytes of that last, partial record
    // One line: what was read, what was skipped and why, where the file ends.
    std::string summary() const;
};

// Reads a classic pcap capture packet by packet (microsecond or nanosecond, either byte order;
// Ethernet, Linux cooked, raw IPv4 or BSD loopback link types). A file cut at any byte reads back
// up to its last whole packet; frames that are no whole IPv4 UDP or TCP packet are skipped and
// counted. IP fragments are not reassembled.
class PcapReader {
public:
    // Fills the buffer from the source; returns the bytes read, fewer only at its end.
    using Source = std::function<size_t(std::byte* data, size_t size)>;

    explicit PcapReader(Source source);
    // From a file; the reader reports an error when it cannot be opened.
    static PcapReader fromFile(const std::string& path);
    // From bytes in memory, which must outlive the reader.
    static PcapReader fromBytes(std::span<const std::byte> bytes);

    // The next UDP or TCP packet; nothing at the end of the file or at an error.
    std::optional<CapturedPacket> next();
    const PcapReadReport& report() const { return report_; }
    uint32_t linkType() const { return linkType_; }

private:
    bool readHeader();
    // Reads exactly size bytes; false (and the partial count in `got`) at the end.
    bool readExactly(std::byte* data, size_t size, size_t* got);
    std::optional<CapturedPacket> decode(std::span<const std::byte> frame, int64_t timeMicros);
    void skip(const std::string& reason) { ++report_.skipped[reason]; }

    Source source_;
    PcapReadReport report_;
    bool headerRead_ = false, ended_ = false, swapped_ = false, nano_ = false;
    uint32_t linkType_ = 0;
    std::vector<std::byte> frame_;
};

}  // namespace tervalo::net
