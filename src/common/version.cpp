/*
 * Turns dotted text into a list of numbers and back, and orders two such lists; parse gives either
 * a complete version or nothing.
 */
#include "common/version.hpp"

#include <charconv>

namespace tervalo {

std::optional<Version> Version::parse(std::string_view text) {
    Version v;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Empty parts reject "1..2", ".1" and "1.". Eighteen digits always fit in a long long, so
        // the length limit rules out overflow.
        if (part.empty() || part.size() > 18) return std::nullopt;
        long long value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character it cannot use, so the end check is what rejects
        // "1.2b". It also accepts a minus sign, hence the test for negatives.
        if (ec != std::errc() || end != part.data() + part.size() || value < 0) return std::nullopt;
        v.components_.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (v.components_.size() < 2 || v.components_.size() > 4) return std::nullopt;
    return v;
}

std::string Version::toString() const {
    std::string out;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i) out += '.';
        out += std::to_string(components_[i]);
    }
    return out;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    const size_t n = std::min(a.components_.size(), b.components_.size());
    for (size_t i = 0; i < n; ++i) {
        if (auto c = a.components_[i] <=> b.components_[i]; c != 0) return c;
    }
    // With an equal common prefix the longer list is the greater.
    return a.components_.size() <=> b.components_.size();
}

}  // namespace tervalo
