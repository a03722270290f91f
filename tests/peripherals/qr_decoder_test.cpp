/*
 * Checks that the ZXing-based decoder reads back what the project's own QR generator draws,
 * including UTF-8 text, a long text and turned pictures. A helper turns a picture by plain pixel
 * copying, and one table lists each picture with its expected text. Pictures without a code, or
 * without pixel data, must give no value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/qr/zxing_qr_decoder.hpp"

namespace tervalo::platform {
namespace {

using peripherals::Frame;

// The picture turned by `degrees` about its centre onto a white canvas of the diagonal's size.
Frame rotated(const Frame& in, double degrees) {
    // The diagonal is the widest the turned picture can get, so no corner is cut off: 300 x 300
    // gives ceil(424.26) = 425.
    const int side = static_cast<int>(std::ceil(std::hypot(in.width, in.height)));
    Frame out{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 255)};
    const double r = degrees * 3.141592653589793 / 180, c = std::cos(r), s = std::sin(r);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x - side / 2.0, dy = y - side / 2.0;
            // Works backwards, from each output pixel to the input pixel it shows, so the turned
            // picture has no holes. At 90 degrees, an output pixel 10 to the right of the centre
            // takes the input pixel 10 above it: a clockwise turn on screen.
            const int sx = static_cast<int>(std::lround(c * dx + s * dy + in.width / 2.0));
            const int sy = static_cast<int>(std::lround(-s * dx + c * dy + in.height / 2.0));
            // Pixels that fall outside the input stay white from the initial fill.
            if (sx < 0 || sy < 0 || sx >= in.width || sy >= in.height) continue;
            for (int k = 0; k < 4; ++k) {
                out.rgba[(static_cast<size_t>(y) * side + x) * 4 + k] =
                    in.rgba[(static_cast<size_t>(sy) * in.width + sx) * 4 + k];
            }
        }
    }
    return out;
}

TEST(ZxingQrDecoderTest, ReadsGeneratedCodes) {
    const ZxingQrDecoder decoder;
    const std::string longText(300, 'A');
    struct Case {
        const char* name;
        Frame frame;
        std::optional<std::string> want;
    };
    // The last case claims 64 x 64 pixels but has no bytes where 16384 are needed, so the decoder
    // must compare the sizes before it reads.
    const Case cases[] = {
        {"plain ASCII", qrCodePicture("Plot_12", 300), "Plot_12"},
        {"UTF-8 Chinese", qrCodePicture("样地_12", 300), "样地_12"},
        {"a long text", qrCodePicture(longText, 600), longText},
        {"turned 90 degrees", rotated(qrCodePicture("Plot_12", 300), 90), "Plot_12"},
        {"turned 30 degrees", rotated(qrCodePicture("Plot_12", 300), 30), "Plot_12"},
        {"no code", Frame{64, 64, std::vector<uint8_t>(64 * 64 * 4, 200)}, std::nullopt},
        {"not a picture", Frame{64, 64, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoder.decode(c.frame), c.want);
    }
}

}  // namespace
}  // namespace tervalo::platform
