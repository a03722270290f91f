// Replies from the command channel: any bytes decode to valid UTF-8, and a version text taken
// from them parses or is refused without fault.
#include <cstdlib>

#include "common/utf8.hpp"
#include "common/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    const std::string text = decodeUtf8Lossy(reinterpret_cast<const std::byte*>(data), size);
    // Decoding valid UTF-8 again changes nothing.
    const std::string again =
        decodeUtf8Lossy(reinterpret_cast<const std::byte*>(text.data()), text.size());
    if (again != text) std::abort();
    if (const auto v = Version::parse(text)) {
        if (Version::parse(v->toString()) != v) std::abort();
    }
    return 0;
}
