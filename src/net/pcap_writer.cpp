/*
 * Encodes captured packets as frames and appends them to a pcap file through libpcap. open()
 * prepares the two libpcap handles and gives them to the writer, write() encodes and dumps one
 * packet at a time, and close() flushes, checks the stream and releases the handles. The first
 * failure sticks: from then on write() and flush() return false without touching the file.
 */
#include "net/pcap_writer.hpp"

#include <pcap/pcap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/pcap_format.hpp"

namespace tervalo::net {

using namespace pcap;

struct PcapWriter::Handles {
    pcap_t* pcap = nullptr;
    pcap_dumper_t* dumper = nullptr;
    ~Handles() {
        // The dumper goes before the handle it was opened from; either may still be null when
        // open() gives up halfway.
        if (dumper) pcap_dump_close(dumper);
        if (pcap) pcap_close(pcap);
    }
};

PcapWriter::PcapWriter(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
PcapWriter::~PcapWriter() { close(); }

std::unique_ptr<PcapWriter> PcapWriter::open(const std::string& path, std::string* error) {
    auto handles = std::make_unique<Handles>();
    handles->pcap = pcap_open_dead(DLT_EN10MB, static_cast<int>(MaxRecord));
    if (!handles->pcap) {
        if (error) *error = "libpcap could not make a capture handle";
        return nullptr;
    }
    handles->dumper = pcap_dump_open(handles->pcap, path.c_str());
    if (!handles->dumper) {
        if (error) *error = pcap_geterr(handles->pcap);
        return nullptr;
    }
    return std::unique_ptr<PcapWriter>(new PcapWriter(std::move(handles)));
}

// Keeps the text of the first failure only. write() and flush() zero errno beforehand, so a stale
// code is not reported, and a failure that sets none reads as EIO.
void PcapWriter::fail() {
    if (!failed_) error_ = std::strerror(errno ? errno : EIO);
    failed_ = true;
}

bool PcapWriter::write(const CapturedPacket& packet) {
    if (!handles_ || failed_) return false;
    const std::vector<std::byte> frame = encodeFrame(packet);
    errno = 0;
    pcap_pkthdr header{};
    // Splits microseconds into seconds and the rest: 2500000 becomes 2 s and 500000 us.
    header.ts.tv_sec = static_cast<time_t>(packet.timeMicros / 1000000);
    header.ts.tv_usec = static_cast<suseconds_t>(packet.timeMicros % 1000000);
    header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
    pcap_dump(reinterpret_cast<u_char*>(handles_->dumper), &header,
              reinterpret_cast<const u_char*>(frame.data()));
    // pcap_dump returns nothing, so the stream's error flag is the only sign. Output is buffered,
    // so a full disk may show only at a later packet or flush.
    if (std::ferror(pcap_dump_file(handles_->dumper))) fail();
    return !failed_;
}

bool PcapWriter::flush() {
    if (!handles_ || failed_) return false;
    errno = 0;
    if (pcap_dump_flush(handles_->dumper) != 0) fail();
    return !failed_;
}

bool PcapWriter::close() {
    // A repeated call, such as the destructor's after an explicit close(), finds no handles and
    // just repeats the result.
    if (!handles_) return !failed_;
    flush();
    // pcap_dump_close reports nothing: the file is closed here to see a failure.
    std::FILE* file = pcap_dump_file(handles_->dumper);
    if (std::fflush(file) != 0 || std::ferror(file)) fail();
    handles_.reset();
    return !failed_;
}

}  // namespace tervalo::net
