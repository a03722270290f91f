/*
 * Copies well-formed UTF-8 through unchanged and puts a replacement character where decoding
 * fails, moving forward on every pass.
 */
#include "common/utf8.hpp"

namespace tervalo {

std::string decodeUtf8Lossy(const std::byte* data, size_t size) {
    static constexpr char Replacement[] = "\xEF\xBF\xBD";
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        size_t len = 0;
        unsigned minCode = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, minCode = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, minCode = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, minCode = 0x10000;
        }
        // A sequence cut off by the end of the input fails here, before its missing bytes are
        // read.
        bool ok = len != 0 && i + len <= size;
        // The mask keeps the lead byte's payload: for E2 82 AC it leaves 2, and the two following
        // bytes bring the code to 0x20AC.
        unsigned code = ok ? c & (0x7F >> len) : 0;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
        ok = ok && code >= minCode && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (ok) {
            out.append(reinterpret_cast<const char*>(s + i), len);
            i += len;
        } else {
            out += Replacement;
            // Only one byte is skipped, so in E2 41 the 'A' survives.
            ++i;
        }
    }
    return out;
}

}  // namespace tervalo
