#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/captured_packet.hpp"

namespace tervalo::net {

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
