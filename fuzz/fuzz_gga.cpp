// GNSS sentences: any text parses as GGA or is refused without fault; a position is given only
// with both coordinates.
#include <cstdlib>
#include <string_view>

#include "link/gga.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    const auto g = link::parseGga(std::string_view(reinterpret_cast<const char*>(data), size));
    if (g && g->latitudeDegrees.has_value() != g->longitudeDegrees.has_value()) std::abort();
    return 0;
}
