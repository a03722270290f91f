/*
 * Reads the text of a QR code out of an RGBA frame, and draws a text as such a frame. The two
 * functions share no state, and the output of qrCodePicture() has the layout decode() expects.
 */
#include "platform/qr/zxing_qr_decoder.hpp"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace tervalo::platform {

std::optional<std::string> ZxingQrDecoder::decode(const peripherals::Frame& frame) const {
    if (!frame.valid()) return std::nullopt;
    // The view does not copy the pixels, so the frame must stay alive until ReadBarcode() returns.
    // RGBX steps four bytes per pixel and ignores the alpha.
    const ZXing::ImageView image(frame.rgba.data(), frame.width, frame.height,
                                 ZXing::ImageFormat::RGBX);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

peripherals::Frame qrCodePicture(const std::string& text, int size) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setMargin(4)
                                      .setEncoding(ZXing::CharacterSet::UTF8)
                                      .encode(text, size, size);
    peripherals::Frame frame;
    // The dimensions come from the matrix, not from `size`, since the writer may return a larger
    // one when the code does not fit.
    frame.width = bits.width();
    frame.height = bits.height();
    frame.rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t v = bits.get(x, y) ? 0 : 255;
            // Four bytes per pixel, rows packed: in a frame 100 wide, x = 3, y = 2 starts at byte
            // (200 + 3) * 4 = 812.
            uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return frame;
}

}  // namespace tervalo::platform
