#pragma once

#include <memory>
#include <string>

#include "net/captured_packet.hpp"

namespace tervalo::net {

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

}  // namespace tervalo::net
