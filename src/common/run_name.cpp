/*
 * Forms run names from a start time and tests names for use as one path part; runName inserts the
 * typed name unchecked, so the test is a separate step for the caller.
 */
#include "common/run_name.hpp"

namespace tervalo {

std::string recordStartTimeText(const LocalTime& start) {
    return "MT" + formatLocalTime(start, "yyyyMMdd-HHmmss");
}

std::string runName(const LocalTime& start, bool useCustomName, std::string_view customName) {
    std::string stamp = recordStartTimeText(start);
    if (!useCustomName) return stamp;
    return std::string(customName) + "_" + stamp;
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        // A NUL is refused because C file functions would end the path there.
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

}  // namespace tervalo
