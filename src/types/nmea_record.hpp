#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

// The run's GNSS record ("/nmeaRecord/" + run name): text, a line for each sentence received
// while the run's poses come, "RECEIVED_MS,LABEL,LABEL_MS,SENTENCE\n": the phone's Unix time
// in milliseconds when the datagram arrived, the label of the last pose received before it and
// when that pose arrived (where between two poses the fix was taken; both may be empty, no
// pose known). A datagram of several sentences gives a line each. A file cut off inside a line
// (a crash while appending) holds only its whole lines; readers ignore the tail.
struct NmeaRecordLine {
    int64_t receivedMs = 0;
    std::optional<uint32_t> label;
    int64_t labelMs = 0;  // with a label
    std::string sentence;
};

// The last pose received: its label and when it came.
struct PoseStamp {
    uint32_t label = 0;
    int64_t receivedMs = 0;
};

namespace nmea_record_detail {
template <typename T>
bool parseInteger(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace nmea_record_detail

// The lines of one datagram: each sentence (split at CR and LF, empty ones left out) with its
// prefix. A byte outside printable ASCII becomes '?', so every line stays one line of text.
inline std::string nmeaRecordLines(int64_t receivedMs, std::optional<PoseStamp> pose,
                                   std::string_view datagram) {
    std::string out;
    std::string prefix = std::to_string(receivedMs) + ",";
    if (pose) {
        prefix += std::to_string(pose->label) + "," + std::to_string(pose->receivedMs) + ",";
    } else {
        prefix += ",,";
    }
    size_t start = 0;
    while (start < datagram.size()) {
        size_t end = datagram.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = datagram.size();
        if (end > start) {
            out += prefix;
            for (size_t i = start; i < end; ++i) {
                const auto c = static_cast<unsigned char>(datagram[i]);
                out.push_back(c < 0x20 || c > 0x7e ? '?' : static_cast<char>(c));
            }
            out.push_back('\n');
        }
        start = end + 1;
    }
    return out;
}

// One line without its line end; nothing when the prefix cannot be read.
inline std::optional<NmeaRecordLine> parseNmeaRecordLine(std::string_view line) {
    std::string_view field[3];
    for (std::string_view& f : field) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        f = line.substr(0, comma);
        line.remove_prefix(comma + 1);
    }
    NmeaRecordLine out;
    if (!nmea_record_detail::parseInteger(field[0], out.receivedMs)) return std::nullopt;
    if (field[1].empty() != field[2].empty()) return std::nullopt;
    if (!field[1].empty()) {
        uint32_t label = 0;
        if (!nmea_record_detail::parseInteger(field[1], label) ||
            !nmea_record_detail::parseInteger(field[2], out.labelMs)) {
            return std::nullopt;
        }
        out.label = label;
    }
    out.sentence = std::string(line);
    return out;
}

// Every whole line of a record file's text that can be read; `unreadable` (when given) counts
// the others. A last line without its line end was cut off and is not read.
inline std::vector<NmeaRecordLine> parseNmeaRecord(std::string_view text,
                                                   size_t* unreadable = nullptr) {
    std::vector<NmeaRecordLine> out;
    size_t bad = 0, start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        if (auto line = parseNmeaRecordLine(text.substr(start, end - start))) {
            out.push_back(std::move(*line));
        } else {
            ++bad;
        }
    }
    if (unreadable) *unreadable = bad;
    return out;
}

}  // namespace tervalo
