#pragma once

#include <charconv>
#include <string>

namespace tervalo {

// Float text as the log lines and marker names show numbers: the shortest text that reads back
// the same float.
inline std::string floatText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace tervalo
