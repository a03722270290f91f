#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "peripherals/frame_source.hpp"
#include "ui/navigation.hpp"
#include "ui/run_control.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::ui {

// Naming a run from a QR code, in the file-name dialog: the scan button slides the QR panel in
// and starts the camera; while it runs a picture is decoded every 3 s; the gallery button
// decodes a chosen picture instead. A decoded text goes into the name field and through the
// same check as a typed name, and the panel closes. Without a camera the panel says so and the
// gallery still works: the decoder does not depend on the camera.
class QRCodeScan {
public:
    // Seconds between two decoding attempts while the camera runs.
    static constexpr double DecodeEvery = 3.0;
    // The longest side of a picked picture, in pixels.
    static constexpr int PickMaxSize = 512;

    QRCodeScan(const ScreenContext& screen, RunControl& runControl, PanelHooks& panels)
        : screen_(screen), runControl_(runControl), panels_(panels) {}

    // Set when the scene is composed; none of them: the panel says there is no camera, and the
    // gallery does nothing.
    peripherals::FrameSource* camera = nullptr;
    const peripherals::QrDecoder* decoder = nullptr;
    peripherals::ImagePicker* picker = nullptr;

    bool bool_Result = false;
    std::string str_ScanInfo;
    bool IsScanning = false;
    double interval = DecodeEvery;

    void addHandlers();
    void Update();
    void Scanning();
    void Stop();
    void PickImage(int maxSize);
    // The gallery's answer: a path, or empty when cancelled (the panel stays as it was).
    void imageChosen(const std::string& path);

private:
    // Whether a picture was there to decode.
    bool ScanQRCode();
    void accept(const std::string& text);
    void slidePanel(bool in);

    const ScreenContext& screen_;
    RunControl& runControl_;
    PanelHooks& panels_;
    std::optional<int64_t> lastFrameMs_;
    int pickMaxSize_ = PickMaxSize;
};

}  // namespace tervalo::ui
