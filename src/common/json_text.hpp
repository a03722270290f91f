/*
 * Builds a JSON string literal directly at the end of the caller's buffer, so a larger document
 * can be assembled piece by piece; what is already in the buffer stays untouched.
 */
#pragma once

#include <string>
#include <string_view>

namespace tervalo {

// Appends a JSON string literal of UTF-8 text: quotes, backslashes and control characters
// escaped, everything else as it is.
inline void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += Hex[(c >> 4) & 0xF];
                    out += Hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace tervalo
