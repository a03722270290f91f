#pragma once

#include <optional>
#include <string>

#include "peripherals/frame_source.hpp"

namespace tervalo::platform {

// QR codes read with ZXing-cpp, texts in UTF-8; codes turned by any angle are found too. Made
// once and shared by the camera and the gallery, so that a picked picture is decoded whether or
// not a camera ever started.
class ZxingQrDecoder final : public peripherals::QrDecoder {
public:
    std::optional<std::string> decode(const peripherals::Frame& frame) const override;
};

// A QR code of `text` as an RGBA picture of about `size` pixels on a side, with a quiet zone:
// for tests and the scan panel's picture.
peripherals::Frame qrCodePicture(const std::string& text, int size);

}  // namespace tervalo::platform
