/*
 * Turns CapturedPacket values into pcap records and back. For writing, encodeFrame builds a
 * complete Ethernet frame and PcapWriter passes it to libpcap's dumper; after a first failure it
 * refuses further packets. For reading, PcapReader parses the format itself: next() reads the file
 * header once, then record after record, and decode() peels off the link, IPv4 and UDP or TCP
 * headers. A frame that cannot be used is counted in the report and reading goes on, while damage
 * to the record structure ends it for good.
 */
#include "net/pcap_file.hpp"

#include <arpa/inet.h>
#include <pcap/pcap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tervalo::net {

namespace {

constexpr uint16_t EtherTypeIpv4 = 0x0800, EtherTypeVlan = 0x8100;
constexpr uint8_t ProtocolTcp = 6, ProtocolUdp = 17;
constexpr size_t EthernetHeader = 14, Ipv4Header = 20, UdpHeader = 8, TcpHeader = 20;
// Link types of the pcap format (the file's header names one).
constexpr uint32_t LinkNull = 0, LinkEthernet = 1, LinkRaw = 101, LinkLinuxCooked = 113,
                   LinkIpv4 = 228, LinkLinuxCooked2 = 276;
// No record of a sound capture is larger; a larger length means the file is damaged there.
constexpr uint32_t MaxRecord = 262144;

void put16(std::byte* p, uint16_t v) {
    p[0] = std::byte(v >> 8);
    p[1] = std::byte(v & 0xff);
}
void put32(std::byte* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v >> 16));
    put16(p + 2, static_cast<uint16_t>(v & 0xffff));
}
uint16_t get16(const std::byte* p) {
    return static_cast<uint16_t>((std::to_integer<unsigned>(p[0]) << 8) |
                                 std::to_integer<unsigned>(p[1]));
}
uint32_t get32(const std::byte* p) { return (uint32_t{get16(p)} << 16) | get16(p + 2); }
uint32_t getLittle32(const std::byte* p) {
    return std::to_integer<uint32_t>(p[0]) | std::to_integer<uint32_t>(p[1]) << 8 |
           std::to_integer<uint32_t>(p[2]) << 16 | std::to_integer<uint32_t>(p[3]) << 24;
}
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// The ones' complement sum of the Internet checksum, folded at the end by finish().
uint32_t sum(const std::byte* p, size_t n, uint32_t acc = 0) {
    // Passing an earlier result as acc chains blocks, which works as long as the earlier blocks
    // have an even length. 32 bits are enough for a full segment: at most 32768 words of 65535 add
    // up to about 2.1 billion.
    for (; n > 1; p += 2, n -= 2) acc += get16(p);
    if (n) acc += std::to_integer<uint32_t>(p[0]) << 8;
    return acc;
}
// Folding needs a loop because adding the carry can carry again: 0x1ffff gives 0xffff + 1 =
// 0x10000, then 0x0001, and the result is 0xfffe.
uint16_t finish(uint32_t acc) {
    while (acc >> 16) acc = (acc & 0xffff) + (acc >> 16);
    return static_cast<uint16_t>(~acc & 0xffff);
}

// Address bytes in the order they travel (Endpoint holds network order already).
void putAddress(std::byte* p, uint32_t networkOrder) { std::memcpy(p, &networkOrder, 4); }
uint32_t getAddress(const std::byte* p) {
    uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}

void putMac(std::byte* p, uint32_t address) {
    p[0] = std::byte{0x02};
    p[1] = std::byte{0x00};
    putAddress(p + 2, address);
}

}  // namespace

// Fills one zeroed buffer from front to back. Fields not written here stay zero, among them both
// checksum fields, which must be zero while the sums over them are taken.
std::vector<std::byte> encodeFrame(const CapturedPacket& packet) {
    const bool tcp = packet.transport == Transport::Tcp;
    const size_t transportHeader = tcp ? TcpHeader : UdpHeader;
    // A payload too large for one IPv4 packet is cut to what fits: the frame stays well-formed.
    const size_t payload =
        std::min(packet.payload.size(), size_t{65535} - Ipv4Header - transportHeader);
    // At most 65535 because of the cut above, so it fits the 16-bit length field: a UDP payload of
    // 70000 bytes becomes 65507, and 20 + 8 + 65507 = 65535.
    const size_t ipLength = Ipv4Header + transportHeader + payload;
    std::vector<std::byte> f(EthernetHeader + ipLength);
    std::byte* eth = f.data();
    putMac(eth, packet.destination.address);
    putMac(eth + 6, packet.source.address);
    put16(eth + 12, EtherTypeIpv4);

    std::byte* ip = eth + EthernetHeader;
    ip[0] = std::byte{0x45};
    put16(ip + 2, static_cast<uint16_t>(ipLength));
    put16(ip + 6, 0x4000);  // do not fragment
    ip[8] = std::byte{64};
    ip[9] = std::byte{tcp ? ProtocolTcp : ProtocolUdp};
    putAddress(ip + 12, packet.source.address);
    putAddress(ip + 16, packet.destination.address);
    // Comes after the other header fields because the sum covers them; changing one of them later
    // would make the checksum wrong.
    put16(ip + 10, finish(sum(ip, Ipv4Header)));

    std::byte* t = ip + Ipv4Header;
    put16(t, packet.source.port);
    put16(t + 2, packet.destination.port);
    const size_t segment = transportHeader + payload;
    if (tcp) {
        put32(t + 4, packet.tcpSeq);
        put32(t + 8, packet.tcpAck);
        // The header length is stored in 32-bit words in the high four bits: 20 / 4 = 5 gives
        // 0x50, which decode() turns back into 20.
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
    // The pseudo-header sum seeds the sum over header and payload, so ports, flags, lengths and
    // payload bytes must be in place by now.
    uint16_t check = finish(sum(t, segment, acc));
    if (!tcp && check == 0) check = 0xffff;  // 0 would mean "no checksum" for UDP
    put16(t + (tcp ? 16 : 6), check);
    return f;
}

// ---- Writer

struct PcapWriter::Handles {
    pcap_t* pcap = nullptr;
    pcap_dumper_t* dumper = nullptr;
    ~Handles() {
        if (dumper) pcap_dump_close(dumper);
        if (pcap) pcap_close(pcap);
    }
};

PcapWriter::PcapWriter(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
PcapWriter::~PcapWriter() { close(); }

std::unique_ptr<PcapWriter> PcapWriter::open(const std::string& path, std::string* error) {
    auto handles = std::make_unique<Handles>();
    // A dead handle captures nothing; it supplies the link type and snapshot length for the file
    // header. MaxRecord lies above the largest frame encodeFrame makes, 14 + 65535 bytes.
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

// Keeps the text of the first failure. The callers clear errno beforehand so that no stale error
// is reported; EIO stands in when just the stream's error flag is set.
void PcapWriter::fail() {
    if (!failed_) error_ = std::strerror(errno ? errno : EIO);
    failed_ = true;
}

bool PcapWriter::write(const CapturedPacket& packet) {
    if (!handles_ || failed_) return false;
    const std::vector<std::byte> frame = encodeFrame(packet);
    errno = 0;
    pcap_pkthdr header{};
    header.ts.tv_sec = static_cast<time_t>(packet.timeMicros / 1000000);
    header.ts.tv_usec = static_cast<suseconds_t>(packet.timeMicros % 1000000);
    header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
    pcap_dump(reinterpret_cast<u_char*>(handles_->dumper), &header,
              reinterpret_cast<const u_char*>(frame.data()));
    // pcap_dump returns nothing, so the stream's error flag is asked. The stream is buffered, so a
    // full disk may show up some packets later or at flush().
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
    // A second close, such as the destructor's after an explicit one, just repeats the outcome.
    if (!handles_) return !failed_;
    flush();
    // pcap_dump_close reports nothing: the file is closed here to see a failure.
    std::FILE* file = pcap_dump_file(handles_->dumper);
    if (std::fflush(file) != 0 || std::ferror(file)) fail();
    handles_.reset();
    return !failed_;
}

// ---- Reader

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
    // Shared ownership lets the source lambda be copied, as std::function requires, with the
    // copies using one open file. The deleter also runs for a null pointer after a failed fopen,
    // hence its check.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!file) {
        const std::string reason = std::strerror(errno);
        PcapReader reader([](std::byte*, size_t) { return size_t{0}; });
        reader.report_.error = "cannot open " + path + ": " + reason;
        // Without this, next() would call readHeader() on the empty source and replace the message
        // with "the file is empty".
        reader.ended_ = true;
        return reader;
    }
    return PcapReader(
        [file](std::byte* data, size_t size) { return std::fread(data, 1, size, file.get()); });
}

PcapReader PcapReader::fromBytes(std::span<const std::byte> bytes) {
    auto offset = std::make_shared<size_t>(0);
    return PcapReader([bytes, offset](std::byte* data, size_t size) {
        const size_t n = std::min(size, bytes.size() - *offset);
        if (n) std::memcpy(data, bytes.data() + *offset, n);
        *offset += n;
        return n;
    });
}

// Asks again after a short read; a return of 0 ends the attempt. A size of 0 succeeds without
// asking the source, as for an empty record.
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
    // Reading the magic as little-endian reveals the file's byte order: a big-endian file starting
    // with a1 b2 c3 d4 reads as 0xd4c3b2a1, so its other fields need a swap too. This holds on
    // hosts of either byte order.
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
    // A round either ends the reading or consumes one whole record, so after a skipped packet the
    // next round starts at the following record header.
    while (true) {
        std::byte h[16];
        size_t got = 0;
        if (!readExactly(h, sizeof h, &got)) {
            // got is 0 when the file stops exactly between two records, which is a normal end; 1
            // to 15 bytes are a record header cut off.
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
            report_.cutBytes = sizeof h + got;
            ended_ = true;
            return std::nullopt;
        }
        if (included < original) {
            skip("cut short when captured");
            continue;
        }
        // Widened before multiplying, since seconds times 1000000 soon exceeds 32 bits. In
        // nanosecond files a fraction of 999999999 becomes 999999.
        const int64_t micros = int64_t{seconds} * 1000000 + (nano_ ? fraction / 1000 : fraction);
        if (auto packet = decode(frame_, micros)) {
            ++report_.packets;
            return packet;
        }
    }
}

// The view narrows step by step: at passes the link header, ip is the rest, t the transport
// segment. Lengths taken from the packet are checked against the view before they slice it. In the
// returns with a comma, skip() counts the reason first, then nothing is returned.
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
            // A VLAN tag moves the real type from byte 12 to byte 16 and the IP header from 14 to
            // 18. One tag is unwrapped; with a second one the type is again 0x8100 and the frame
            // counts as not IPv4.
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
            // The family is in the byte order of the capturing host, which need not be the file's,
            // so 2 (AF_INET) is accepted in both orders.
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
    // total may be smaller than ip, because short Ethernet frames are padded. With 46 bytes after
    // the link header and a total of 29, the last 17 stay out of t.
    if (ihl < Ipv4Header || total < ihl || total > ip.size()) {
        return skip("damaged IPv4 headers"), std::nullopt;
    }
    // The mask covers the more-fragments bit and the 13-bit offset, so first and later fragments
    // are both caught. The do-not-fragment bit 0x4000 that encodeFrame sets lies outside it.
    if ((get16(&ip[6]) & 0x3fff) != 0) return skip("IP fragments"), std::nullopt;
    const uint8_t protocol = std::to_integer<uint8_t>(ip[9]);
    const std::span<const std::byte> t = ip.subspan(ihl, total - ihl);
    CapturedPacket p;
    p.timeMicros = micros;
    p.source.address = getAddress(&ip[12]);
    p.destination.address = getAddress(&ip[16]);
    size_t header = 0;
    if (protocol == ProtocolUdp) {
        if (t.size() < UdpHeader) return skip("damaged UDP headers"), std::nullopt;
        const size_t length = get16(&t[4]);
        // The UDP length includes the header: 8 is a valid empty datagram, and bytes of t beyond
        // length are not payload.
        if (length < UdpHeader || length > t.size()) {
            return skip("damaged UDP headers"), std::nullopt;
        }
        p.transport = Transport::Udp;
        p.payload.assign(t.begin() + UdpHeader, t.begin() + static_cast<ptrdiff_t>(length));
    } else if (protocol == ProtocolTcp) {
        if (t.size() < TcpHeader) return skip("damaged TCP headers"), std::nullopt;
        // The high four bits times 4: a byte of 0x80 means 32 bytes, 12 of them options, which
        // stay out of the payload.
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
    p.source.port = get16(&t[0]);
    p.destination.port = get16(&t[2]);
    return p;
}

}  // namespace tervalo::net
