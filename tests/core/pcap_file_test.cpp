// Captures as pcap: what the writer puts in a file, and what the reader makes of whole, cut and
// foreign files.
#include "net/pcap_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.hpp"

namespace tervalo::net {
namespace {

// Copies the characters without a terminating zero, so the result does not depend on the lifetime
// of text.
std::vector<std::byte> bytes(const std::string& text) {
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}

// Dereferences the parse result unchecked, so the address must be a valid literal.
Endpoint at(const char* address, uint16_t port) { return *Endpoint::parse(address, port); }

// Leaves transport at the default of CapturedPacket, which the tests rely on being UDP.
CapturedPacket udp(int64_t time, uint16_t to, std::vector<std::byte> payload) {
    CapturedPacket p;
    p.timeMicros = time;
    p.source = at("127.0.0.2", 40000);
    p.destination = at("127.0.0.1", to);
    p.payload = std::move(payload);
    return p;
}

// fromApp picks the direction by swapping the two fixed endpoints. The acknowledgement number is a
// constant, enough to see that it survives a round trip.
CapturedPacket tcp(int64_t time, bool fromApp, uint8_t flags, uint32_t seq, std::string text) {
    CapturedPacket p;
    p.timeMicros = time;
    p.transport = Transport::Tcp;
    p.source = fromApp ? at("127.0.0.1", 51000) : at("127.0.0.2", 8001);
    p.destination = fromApp ? at("127.0.0.2", 8001) : at("127.0.0.1", 51000);
    p.tcpFlags = flags;
    p.tcpSeq = seq;
    p.tcpAck = 7;
    p.payload = bytes(text);
    return p;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stops at the first empty result, whether that is the end of the data, a cut or an error; the
// caller tells these apart by the reader's report.
std::vector<CapturedPacket> readAll(PcapReader& reader) {
    std::vector<CapturedPacket> packets;
    while (auto p = reader.next()) packets.push_back(std::move(*p));
    return packets;
}

// Writes the packets and returns the file's bytes.
std::string written(const std::vector<CapturedPacket>& packets, const std::string& name) {
    const support::TempDir dir("tervalo-pcap");
    const auto path = dir / name;
    std::string error;
    auto writer = PcapWriter::open(path.string(), &error);
    EXPECT_TRUE(writer) << error;
    // An ASSERT cannot be used in a function that returns a value, so a failed open is reported
    // above and left here before writer is dereferenced.
    if (!writer) return {};
    for (const auto& p : packets) EXPECT_TRUE(writer->write(p));
    // Closing comes before reading the file back, so that nothing the writer may still hold is
    // missing from the returned bytes.
    EXPECT_TRUE(writer->close());
    return readAll(path);
}

void expectSame(const CapturedPacket& a, const CapturedPacket& b) {
    EXPECT_EQ(a.timeMicros, b.timeMicros);
    EXPECT_EQ(a.transport, b.transport);
    EXPECT_EQ(a.source.address, b.source.address);
    EXPECT_EQ(a.source.port, b.source.port);
    EXPECT_EQ(a.destination.address, b.destination.address);
    EXPECT_EQ(a.destination.port, b.destination.port);
    // Compared as a bool so that a mismatch prints two sizes instead of up to 65507 bytes.
    EXPECT_TRUE(a.payload == b.payload) << a.payload.size() << " / " << b.payload.size();
    if (a.transport == Transport::Tcp) {
        EXPECT_EQ(a.tcpFlags, b.tcpFlags);
        EXPECT_EQ(a.tcpSeq, b.tcpSeq);
        EXPECT_EQ(a.tcpAck, b.tcpAck);
    }
}

std::vector<CapturedPacket> sample() {
    // The largest UDP payload IPv4 can carry: 65535 less 20 bytes of IP header and 8 of UDP
    // header. The pattern below wraps at 256, so index 37 holds 259 - 256 = 3, and shifted or lost
    // bytes show up.
    std::vector<std::byte> largest(65507);
    for (size_t i = 0; i < largest.size(); ++i) largest[i] = std::byte(i * 7);
    return {tcp(1706715912000001, true, TcpFlag::Syn, 0, ""),
            tcp(1706715912000100, true, TcpFlag::Psh | TcpFlag::Ack, 1, "127.0.0.1/0.2.4/1"),
            tcp(1706715912004000, false, TcpFlag::Psh | TcpFlag::Ack, 1, "OK"),
            udp(1706715912010000, 30021, bytes("5/1/45.5/59.6/12.3/1/PCDOK")),
            udp(1706715912020000, 8000, largest),
            udp(1706715912020500, 9002, {})};
}

TEST(PcapFile, WhatIsWrittenReadsBackAndPacketToolsOpenIt) {
    const std::vector<CapturedPacket> packets = sample();
    const std::string file = written(packets, "round.pcap");
    PcapReader reader = PcapReader::fromBytes(std::as_bytes(std::span(file.data(), file.size())));
    const std::vector<CapturedPacket> back = readAll(reader);
    // Fatal on purpose: the loop below indexes both vectors by the same count.
    ASSERT_EQ(back.size(), packets.size()) << reader.report().summary();
    for (size_t i = 0; i < packets.size(); ++i) expectSame(back[i], packets[i]);
    EXPECT_EQ(reader.linkType(), 1u);
    EXPECT_TRUE(reader.report().skipped.empty());
    EXPECT_FALSE(reader.report().cut);

    // tcpdump (a test peer from the setup script) checks every IPv4, UDP and TCP checksum.
    if (std::system("command -v tcpdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tcpdump";
    const support::TempDir dir("tervalo-pcap");
    const auto path = dir / "tcpdump.pcap";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // tcpdump opens it.
    std::ofstream(path, std::ios::binary) << file;
    // -nn keeps addresses and ports numeric, as the searches below expect, and -vvv makes tcpdump
    // print its checksum verdicts.
    const std::string command = "tcpdump -nn -vvv -r " + path.string() + " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    EXPECT_EQ(::pclose(p), 0);
    // Empty output would pass this check too; the two searches that follow make sure packets were
    // really printed.
    EXPECT_EQ(out.find("bad"), std::string::npos) << out;
    EXPECT_NE(out.find("127.0.0.2.40000 > 127.0.0.1.8000: [udp sum ok] UDP, length 65507"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("127.0.0.1.51000 > 127.0.0.2.8001: Flags [P.], cksum"), std::string::npos)
        << out;
}

// A capture cut at any byte (a crash, a full disk) gives back every packet before the cut.
TEST(PcapFile, AFileCutAtAnyByteReadsBackUpToItsLastWholePacket) {
    std::vector<CapturedPacket> packets = sample();
    packets[4].payload.resize(300);  // small enough to cut at every byte
    const std::string file = written(packets, "cut.pcap");
    // Where each record ends.
    std::vector<size_t> ends;
    // Walks the records by hand, independently of the reader: a 24-byte file header, then for each
    // record a 16-byte header, whose captured length is at offset 8, and the frame itself.
    for (size_t at = 24; at < file.size();) {
        uint32_t included;
        std::memcpy(&included, file.data() + at + 8, 4);
        at += 16 + included;
        ends.push_back(at);
    }
    ASSERT_EQ(ends.size(), packets.size());
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        PcapReader reader = PcapReader::fromBytes(std::as_bytes(std::span(file.data(), cut)));
        const std::vector<CapturedPacket> back = readAll(reader);
        // Counts the records that end at or before the cut. A cut exactly at ends[0] gives 1, one
        // byte earlier gives 0.
        const size_t whole =
            static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        ASSERT_EQ(back.size(), whole);
        for (size_t i = 0; i < whole; ++i) expectSame(back[i], packets[i]);
        // Byte 24 ends the file header, not a record, so it is missing from ends and is named
        // separately. A file cut there is a valid capture with no packets.
        const bool atBoundary = cut == 24 || std::find(ends.begin(), ends.end(), cut) != ends.end();
        // Without a whole file header nothing can be read, which is an error; past it, a cut
        // inside a record only sets the cut flag.
        if (cut < 24) {
            EXPECT_FALSE(reader.report().error.empty());
        } else {
            EXPECT_EQ(reader.report().cut, !atBoundary);
            EXPECT_EQ(reader.report().error, "");
        }
    }
}

// Headers and records built by hand: byte order, link types, frames that are no UDP or TCP.
std::string fileHeader(uint32_t magic, uint32_t linkType, bool bigEndian = false) {
    std::string h(24, '\0');
    auto put = [&](size_t at, uint32_t v) {
        if (bigEndian) v = __builtin_bswap32(v);
        std::memcpy(h.data() + at, &v, 4);
    };
    put(0, magic);
    put(4, 0x00040002);  // version 2.4
    put(16, 262144);
    put(20, linkType);
    return h;
}

// An original of 0 stands for the frame's own length. A larger value describes a frame that was
// longer on the wire than what was captured.
std::string record(uint32_t seconds, uint32_t fraction, const std::string& frame,
                   bool bigEndian = false, uint32_t original = 0) {
    std::string r(16, '\0');
    auto put = [&](size_t at, uint32_t v) {
        if (bigEndian) v = __builtin_bswap32(v);
        std::memcpy(r.data() + at, &v, 4);
    };
    put(0, seconds);
    put(4, fraction);
    put(8, static_cast<uint32_t>(frame.size()));
    put(12, original ? original : static_cast<uint32_t>(frame.size()));
    return r + frame;
}

// The IPv4 packet of an Ethernet frame written by the writer.
std::string ipv4Of(const CapturedPacket& p) {
    const std::vector<std::byte> f = encodeFrame(p);
    // Skips the 14-byte Ethernet header: two 6-byte addresses and the type.
    return std::string(reinterpret_cast<const char*>(f.data()) + 14, f.size() - 14);
}

std::string ethernet(uint16_t etherType, const std::string& rest) {
    // Twelve filler bytes take the place of both addresses. The type follows with its high byte
    // first, so 0x0800 becomes 08 00.
    std::string f(12, '\x02');
    f += static_cast<char>(etherType >> 8);
    f += static_cast<char>(etherType & 0xff);
    return f + rest;
}

TEST(PcapFile, ForeignAndDamagedInputIsSkippedAndSaidSo) {
    const CapturedPacket gga = udp(5000000, 9002, bytes("$GPGGA,1"));
    const std::string ip = ipv4Of(gga);
    std::string icmp = ip;
    // Byte 9 of the IPv4 header is the protocol, and 1 is ICMP. The header checksum is not
    // recomputed, yet the reason expected is still the protocol.
    icmp[9] = 1;
    std::string fragment = ip;
    fragment[6] = 0x20;  // more fragments follow
    // A Linux cooked header has 16 bytes, the last two being the protocol type. The explicit
    // length 2 keeps the zero byte, which would otherwise end the literal.
    const std::string sll = std::string(14, '\0') + std::string("\x08\x00", 2) + ip;
    struct Case {
        const char* name;
        std::string file;
        size_t packets;
        std::string error;    // part of the report's error, empty for none
        std::string skipped;  // the reason counted, empty for none
    } cases[] = {
        {"empty file", "", 0, "empty", ""},
        {"pcapng", std::string("\x0a\x0d\x0d\x0a", 4) + std::string(40, '\0'), 0, "not a pcap", ""},
        {"802.11 link type", fileHeader(0xa1b2c3d4, 105) + record(1, 0, ip), 0, "link type 105",
         ""},
        {"ARP frame", fileHeader(0xa1b2c3d4, 1) + record(1, 0, ethernet(0x0806, ip)), 0, "",
         "not IPv4"},
        {"ICMP", fileHeader(0xa1b2c3d4, 1) + record(1, 0, ethernet(0x0800, icmp)), 0, "",
         "neither UDP nor TCP"},
        {"IP fragment", fileHeader(0xa1b2c3d4, 1) + record(1, 0, ethernet(0x0800, fragment)), 0, "",
         "IP fragments"},
        {"snapped frame", fileHeader(0xa1b2c3d4, 1) + record(1, 0, ethernet(0x0800, ip), false, 99),
         0, "", "cut short when captured"},
        {"IPv4 length past the frame",
         fileHeader(0xa1b2c3d4, 1) + record(1, 0, ethernet(0x0800, ip.substr(0, 25))), 0, "",
         "damaged IPv4 headers"},
        {"record larger than any frame",
         fileHeader(0xa1b2c3d4, 1) + std::string("\1\0\0\0\0\0\0\0\xff\xff\xff\x7f\0\0\0\0", 16), 0,
         "damaged", ""},
        {"big-endian nanoseconds",
         fileHeader(0xa1b23c4d, 1, true) + record(5, 7000, ethernet(0x0800, ip), true), 1, "", ""},
        {"Linux cooked", fileHeader(0xa1b2c3d4, 113) + record(5, 7, sll), 1, "", ""},
        {"raw IPv4", fileHeader(0xa1b2c3d4, 101) + record(5, 7, ip), 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcapReader reader =
            PcapReader::fromBytes(std::as_bytes(std::span(c.file.data(), c.file.size())));
        const std::vector<CapturedPacket> back = readAll(reader);
        const PcapReadReport& report = reader.report();
        // Fatal, because back[0] is read below whenever a packet is expected.
        ASSERT_EQ(back.size(), c.packets) << report.summary();
        if (c.error.empty()) {
            EXPECT_EQ(report.error, "");
        } else {
            EXPECT_NE(report.error.find(c.error), std::string::npos) << report.error;
            EXPECT_NE(report.summary().find(report.error), std::string::npos);
        }
        if (!c.skipped.empty()) {
            // The reason must match a key of skipped exactly, while the error above needs only to
            // contain the expected part.
            EXPECT_EQ(report.skipped.count(c.skipped), 1u) << report.summary();
            EXPECT_NE(report.summary().find("skipped 1 " + c.skipped), std::string::npos)
                << report.summary();
        }
        if (c.packets) {
            EXPECT_EQ(back[0].payload, gga.payload);
            EXPECT_EQ(back[0].destination.port, 9002);
            // The time comes from the record header, not from gga. Both fractions give the same
            // result: 7 microseconds directly, or 7000 nanoseconds divided by 1000, added to 5
            // seconds.
            EXPECT_EQ(back[0].timeMicros, 5000007);
        }
    }
}

}  // namespace
}  // namespace tervalo::net
