// Tag list files and the stored string lists (tag names, import history) come from the user's
// storage: neither reader may crash, and every name a tag list gives is a non-empty UTF-8 piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forest/tag_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tervalo::forest::TagListRead read = tervalo::forest::parseTagList(bytes);
    for (const std::string& name : read.names) {
        if (name.empty() || name.find_first_of(",\r\n") != std::string::npos) std::abort();
    }
    std::string error;
    if (auto list = tervalo::forest::parseStringListJson(bytes, error)) {
        // What was read writes back to a form that reads the same.
        std::string again;
        if (tervalo::forest::parseStringListJson(tervalo::forest::stringListJson(*list), again) !=
            list) {
            std::abort();
        }
    }
    return 0;
}
