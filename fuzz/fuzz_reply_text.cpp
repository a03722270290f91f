// Replies from the command channel: any bytes decode to valid UTF-8 and are classified; device
// information and version texts parse or are refused without fault; the album list assembles
// from any split of the bytes; masking keeps the field count.
#include <cstdlib>

#include "common/utf8.hpp"
#include "common/version.hpp"
#include "link/replies.hpp"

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
    const link::ReplyKind kind = link::classifyReply(text);
    if (kind == link::ReplyKind::DeviceInfo) link::parseDeviceInfo(text);
    if (link::splitFields(link::maskPasswords(text)).size() != link::splitFields(text).size()) {
        std::abort();
    }
    // The first byte chooses where the text is cut into reads.
    link::AlbumListAssembler album;
    const size_t cut = size > 0 ? data[0] % (text.size() + 1) : 0;
    for (const std::string_view part :
         {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)}) {
        const auto step = album.feed(part);
        if (step.complete && album.remaining() != 0) std::abort();
    }
    return 0;
}
