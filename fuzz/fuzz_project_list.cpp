// The project list's reader on any bytes: it never faults, and a list it accepts, written and
// read again, is the same list and the same text.
#include <cstdlib>
#include <string_view>

#include "files/project_list_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo::files;
    const ProjectListRead first =
        readProjectListJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first.list) {
        if (first.error.empty()) std::abort();
        return 0;
    }
    const std::string text = writeProjectListJson(*first.list);
    const ProjectListRead again = readProjectListJson(text);
    if (!again.list || *again.list != *first.list) std::abort();
    if (writeProjectListJson(*again.list) != text) std::abort();
    return 0;
}
