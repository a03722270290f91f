/*
 * Turns an imported tag file into names, and lists of texts into stored JSON and back. Import
 * checks size first, then encoding, then splits, so the splitter sees only bounded, well-formed
 * text. Failures come back as error text beside the result, and the history of paths is a small
 * queue that drops its oldest entry.
 */
#include "forest/tag_list.hpp"

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"

namespace tervalo::forest {

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length = 0;
        unsigned lowest = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, lowest = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, lowest = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, lowest = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before its missing bytes
        // would be read.
        if (i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
            code = (code << 6) | (d & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is refused as overlong.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

TagListRead parseTagList(std::string_view bytes) {
    TagListRead read;
    if (bytes.size() > MaxTagListBytes) {
        read.error = "larger than " + std::to_string(MaxTagListBytes / 1024) + " KB";
        return read;
    }
    // Left in, the mark would pass the UTF-8 check and become part of the first name.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (!isUtf8(bytes)) {
        read.error = "not UTF-8 text";
        return read;
    }
    std::string piece;
    auto endPiece = [&] {
        if (!piece.empty()) read.names.push_back(std::move(piece));
        piece.clear();
    };
    // Splitting by bytes cannot cut a character, as every byte of a multi-byte one is 0x80 or
    // above. "Oak, Ash,\r\nElm" gives "Oak", " Ash" and "Elm".
    for (const char c : bytes) {
        if (c == ',' || c == '\n') {
            endPiece();
        } else if (c != '\r') {
            piece += c;
        }
    }
    // The last name may have no comma or newline after it.
    endPiece();
    if (read.names.empty()) read.error = "no tag names";
    return read;
}

std::string stringListJson(const std::vector<std::string>& list) {
    std::string out = "{\"stringList\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, list[i]);
    }
    out += "]}";
    return out;
}

std::optional<std::vector<std::string>> parseStringListJson(std::string_view text,
                                                            std::string& error) {
    // Bad syntax, a missing key and an element that is not a string all throw, and a partly filled
    // list is discarded.
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        std::vector<std::string> out;
        for (const auto& v : j.at("stringList")) out.push_back(v.get<std::string>());
        return out;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

TagHistory::TagHistory(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) push(path);
}

void TagHistory::push(const std::string& path) {
    // Dropping before adding keeps the size within Capacity; six paths given to the constructor
    // leave the last four.
    if (paths_.size() == Capacity) paths_.pop_front();
    paths_.push_back(path);
}

}  // namespace tervalo::forest
