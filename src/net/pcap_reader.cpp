/*
 * Reads a capture one packet at a time from a source of bytes, either an open file or a block of
 * memory. The first next() checks the file header, which fixes the byte order, time unit and link
 * type for the records; each call then reads on until a record decodes into a UDP or TCP packet.
 * Unusable frames are skipped with a reason, while an oversized record length or the end of the
 * data stops the reading for good.
 */
#include "net/pcap_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "net/pcap_format.hpp"

namespace tervalo::net {

using namespace pcap;

std::string PcapReadReport::summary() const {
    std::string s = "read " + std::to_string(packets) + " packets";
    if (!error.empty()) s += "; " + error;
    if (!skipped.empty()) {
        s += "; skipped";
        const char* sep = " ";
        for (const auto& [reason, n] : skipped) {
            s += sep + std::to_string(n) + " " + reason;
            sep = ", ";
        }
    }
    if (cut) {
        s += "; the file ends inside a packet record (its last " + std::to_string(cutBytes) +
             " bytes are left out)";
    }
    return s;
}

PcapReader::PcapReader(Source source) : source_(std::move(source)) {}

PcapReader PcapReader::fromFile(const std::string& path) {
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!file) {
        const std::string reason = std::strerror(errno);
        PcapReader reader([](std::byte*, size_t) { return size_t{0}; });
        reader.report_.error = "cannot open " + path + ": " + reason;
        // Ended from the start, so next() does not try the header: the empty source would replace
        // this error with "the file is empty".
        reader.ended_ = true;
        return reader;
    }
    // The lambda holds a share of the file, which stays open as long as a copy of the lambda
    // lives.
    return PcapReader(
        [file](std::byte* data, size_t size) { return std::fread(data, 1, size, file.get()); });
}

PcapReader PcapReader::fromBytes(std::span<const std::byte> bytes) {
    // The offset is shared, so copies of the source continue from one position. The bytes
    // themselves are not copied and must outlive the reader.
    auto offset = std::make_shared<size_t>(0);
    return PcapReader([bytes, offset](std::byte* data, size_t size) {
        const size_t n = std::min(size, bytes.size() - *offset);
        if (n) std::memcpy(data, bytes.data() + *offset, n);
        *offset += n;
        return n;
    });
}

// Asks again after a short read, until the size is reached or the source gives 0, which counts as
// the end. A size of 0 succeeds without touching the source.
bool PcapReader::readExactly(std::byte* data, size_t size, size_t* got) {
    size_t done = 0;
    while (done < size) {
        const size_t n = source_(data + done, size - done);
        if (n == 0) break;
        done += n;
    }
    if (got) *got = done;
    return done == size;
}

bool PcapReader::readHeader() {
    headerRead_ = true;
    std::byte h[24];
    size_t got = 0;
    if (!readExactly(h, sizeof h, &got)) {
        report_.error = got == 0 ? "the file is empty"
                                 : "the file ends inside the capture's header (" +
                                       std::to_string(got) + " of 24 bytes)";
        return false;
    }
    // The magic is read as little-endian on any host, so its reversed forms mean a big-endian
    // file, whose other header fields need swapping too.
    const uint32_t magic = getLittle32(h);
    if (magic == 0xa1b2c3d4 || magic == 0xa1b23c4d) {
        swapped_ = false;
    } else if (magic == 0xd4c3b2a1 || magic == 0x4d3cb2a1) {
        swapped_ = true;
    } else {
        report_.error = "not a pcap capture (pcapng and other formats are not read)";
        return false;
    }
    const uint32_t native = swapped_ ? swap32(magic) : magic;
    nano_ = native == 0xa1b23c4d;
    auto field = [&](size_t at) {
        const uint32_t v = getLittle32(h + at);
        return swapped_ ? swap32(v) : v;
    };
    linkType_ = field(20) & 0x0fffffff;
    switch (linkType_) {
        case LinkNull:
        case LinkEthernet:
        case LinkRaw:
        case LinkLinuxCooked:
        case LinkIpv4:
        case LinkLinuxCooked2:
            return true;
        default:
            report_.error = "link type " + std::to_string(linkType_) +
                            " is not Ethernet, Linux cooked, raw IPv4 or loopback: no packet read";
            return false;
    }
}

std::optional<CapturedPacket> PcapReader::next() {
    if (ended_) return std::nullopt;
    if (!headerRead_ && !readHeader()) {
        ended_ = true;
        return std::nullopt;
    }
    while (true) {
        std::byte h[16];
        size_t got = 0;
        if (!readExactly(h, sizeof h, &got)) {
            // No byte at all is the normal end between two records; only a partial record header
            // counts as cut.
            if (got) report_.cut = true, report_.cutBytes = got;
            ended_ = true;
            return std::nullopt;
        }
        auto field = [&](size_t at) {
            const uint32_t v = getLittle32(h + at);
            return swapped_ ? swap32(v) : v;
        };
        const uint32_t seconds = field(0), fraction = field(4), included = field(8),
                       original = field(12);
        // Not the header's snapshot length: a damaged header must not size the buffer.
        if (included > MaxRecord) {
            report_.error = "a packet record claims " + std::to_string(included) +
                            " bytes: the file is damaged from there on";
            ended_ = true;
            return std::nullopt;
        }
        frame_.resize(included);
        if (!readExactly(frame_.data(), included, &got)) {
            report_.cut = true;
            // The record's header counts too: 40 of 100 frame bytes give 16 + 40 = 56.
            report_.cutBytes = sizeof h + got;
            ended_ = true;
            return std::nullopt;
        }
        if (included < original) {
            skip("cut short when captured");
            continue;
        }
        // Widened first, since the product would overflow 32 bits. Second 10 with fraction
        // 250000000 in a nanosecond file gives 10250000, as does fraction 250000 in a microsecond
        // one.
        const int64_t micros = int64_t{seconds} * 1000000 + (nano_ ? fraction / 1000 : fraction);
        if (auto packet = decode(frame_, micros)) {
            ++report_.packets;
            return packet;
        }
    }
}

// Walks from the link header to the IPv4 header to the transport one, checking each length before
// the bytes behind it are read. The payload is copied out, as the next record reuses the frame
// buffer.
std::optional<CapturedPacket> PcapReader::decode(std::span<const std::byte> f, int64_t micros) {
    size_t at = 0;
    auto ipv4 = [&](uint16_t etherType) {
        if (etherType == EtherTypeIpv4) return true;
        skip("not IPv4");
        return false;
    };
    switch (linkType_) {
        case LinkEthernet: {
            if (f.size() < EthernetHeader) return skip("short link headers"), std::nullopt;
            uint16_t type = get16(&f[12]);
            at = EthernetHeader;
            // One VLAN tag is stepped over: the real type is at 16 and the IP header starts at 18.
            // A second tag leaves a type that is not IPv4.
            if (type == EtherTypeVlan && f.size() >= at + 4) type = get16(&f[16]), at += 4;
            if (!ipv4(type)) return std::nullopt;
            break;
        }
        case LinkLinuxCooked:
            if (f.size() < 16) return skip("short link headers"), std::nullopt;
            if (!ipv4(get16(&f[14]))) return std::nullopt;
            at = 16;
            break;
        case LinkLinuxCooked2:
            if (f.size() < 20) return skip("short link headers"), std::nullopt;
            if (!ipv4(get16(&f[0]))) return std::nullopt;
            at = 20;
            break;
        case LinkNull: {
            if (f.size() < 4) return skip("short link headers"), std::nullopt;
            const uint32_t family = getLittle32(&f[0]);
            // The family is in the byte order of the capturing machine, so 2, IPv4, is accepted in
            // either.
            if (family != 2 && swap32(family) != 2) return skip("not IPv4"), std::nullopt;
            at = 4;
            break;
        }
        default:  // raw IP
            break;
    }
    const std::span<const std::byte> ip = f.subspan(at);
    if (ip.size() < Ipv4Header || (std::to_integer<unsigned>(ip[0]) >> 4) != 4) {
        return skip("not IPv4"), std::nullopt;
    }
    const size_t ihl = (std::to_integer<size_t>(ip[0]) & 0x0f) * 4;
    const size_t total = get16(&ip[2]);
    if (ihl < Ipv4Header || total < ihl || total > ip.size()) {
        return skip("damaged IPv4 headers"), std::nullopt;
    }
    // The mask covers the more-fragments bit and the offset but not do-not-fragment, so 0x4000
    // passes. A first fragment is skipped too, as its payload is incomplete.
    if ((get16(&ip[6]) & 0x3fff) != 0) return skip("IP fragments"), std::nullopt;
    const uint8_t protocol = std::to_integer<uint8_t>(ip[9]);
    // Cutting at the total length drops Ethernet padding: a total of 30 in a body of 46 bytes
    // leaves 10 after a 20-byte header.
    const std::span<const std::byte> t = ip.subspan(ihl, total - ihl);
    CapturedPacket p;
    p.timeMicros = micros;
    p.source.address = getAddress(&ip[12]);
    p.destination.address = getAddress(&ip[16]);
    size_t header = 0;
    if (protocol == ProtocolUdp) {
        if (t.size() < UdpHeader) return skip("damaged UDP headers"), std::nullopt;
        const size_t length = get16(&t[4]);
        if (length < UdpHeader || length > t.size()) {
            return skip("damaged UDP headers"), std::nullopt;
        }
        p.transport = Transport::Udp;
        p.payload.assign(t.begin() + UdpHeader, t.begin() + static_cast<ptrdiff_t>(length));
    } else if (protocol == ProtocolTcp) {
        if (t.size() < TcpHeader) return skip("damaged TCP headers"), std::nullopt;
        // Includes options: an upper half of 8 means 32 bytes, so the payload starts 12 bytes past
        // the fixed header.
        header = (std::to_integer<size_t>(t[12]) >> 4) * 4;
        if (header < TcpHeader || header > t.size()) {
            return skip("damaged TCP headers"), std::nullopt;
        }
        p.transport = Transport::Tcp;
        p.tcpSeq = get32(&t[4]);
        p.tcpAck = get32(&t[8]);
        p.tcpFlags = std::to_integer<uint8_t>(t[13]);
        p.payload.assign(t.begin() + static_cast<ptrdiff_t>(header), t.end());
    } else {
        return skip("neither UDP nor TCP"), std::nullopt;
    }
    // Both protocols keep the ports in their first four bytes, and both branches have checked that
    // these exist.
    p.source.port = get16(&t[0]);
    p.destination.port = get16(&t[2]);
    return p;
}

}  // namespace tervalo::net
