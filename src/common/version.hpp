#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

// A dotted version of two to four non-negative integer components. Comparison goes component
// by component from the left; a missing component is lower than a present one (1.2 < 1.2.0).
class Version {
public:
    static std::optional<Version> parse(std::string_view text);

    const std::vector<long long>& components() const { return components_; }
    std::string toString() const;

    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    friend bool operator==(const Version& a, const Version& b) = default;

private:
    std::vector<long long> components_;
};

}  // namespace tervalo
