#pragma once

#include <cstddef>
#include <string>

namespace tervalo {

// Decodes bytes as UTF-8 text, replacing every malformed sequence with U+FFFD, so that texts from
// the network can be logged and shown safely.
std::string decodeUtf8Lossy(const std::byte* data, size_t size);

}  // namespace tervalo
