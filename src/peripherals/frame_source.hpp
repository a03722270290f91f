#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tervalo::peripherals {

// An image as the QR decoder takes it: 32-bit RGBA pixels, row by row from the top.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    bool valid() const {
        return width > 0 && height > 0 &&
               rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    }
};

// Where the scan panel's pictures come from: the phone's camera, or a test's frames.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Starts the pictures; false with the reason when there is no camera to start.
    virtual bool start(std::string* why) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // The newest picture; nothing before the first one.
    virtual std::optional<Frame> latest() const = 0;
    // Grows with each new picture, for the view that shows them.
    virtual uint64_t frameCount() const = 0;
};

// A QR decoder: the text of a code in the picture, nothing when it holds none.
class QrDecoder {
public:
    virtual ~QrDecoder() = default;
    virtual std::optional<std::string> decode(const Frame& frame) const = 0;
};

// The gallery: asks the user for one picture (images only); `chosen` hears its path later, or
// an empty one when the user cancelled. Loads a picture scaled so that neither side exceeds
// `maxSide`.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual void pick(std::function<void(const std::string& path)> chosen) = 0;
    virtual std::optional<Frame> load(const std::string& path, int maxSide) const = 0;
};

}  // namespace tervalo::peripherals
