/*
 * Fills the file-name field of the save dialog from a QR code, read either by the camera or from a
 * picked picture. The scan button slides the panel in and starts the camera, and Update then hands
 * frames to the decoder, while a picked picture comes back through imageChosen. Both routes end in
 * accept followed by Stop, so a decoded text gets the same check and the camera is released either
 * way. IsScanning gates the work per frame, and interval with lastFrameMs_ spaces the attempts.
 */
#include "ui/qr_code_scan.hpp"

#include "logging/logger.hpp"
#include "ui/element_names.hpp"

namespace tervalo::ui {

namespace {
const Bilingual NoCamera{"No camera: pick a picture with a QR code from the gallery",
                         "没有相机：请从相册选择含二维码的图片"};
const Bilingual PointAtCode{"Point the camera at a QR code", "请将相机对准二维码"};
const Bilingual NoCodeInPicture{"No QR code in this picture", "这张图片中没有二维码"};
const Bilingual PictureUnreadable{"This picture cannot be read", "无法读取这张图片"};
}  // namespace

void QRCodeScan::addHandlers() {
    ElementModel& e = screen_.elements;
    e.at(el::qrcodescanvisualelement).top = 100;
    e.on(el::savefileinfotabscanbtn, ElementEvent::Click, [this] {
        slidePanel(true);
        Scanning();
    });
    e.on(el::qrcodescanselectfilebtn, ElementEvent::Click, [this] { PickImage(PickMaxSize); });
    e.on(el::qrcodescanquitbtn, ElementEvent::Click, [this] {
        Stop();
        // Stop returns before it closes the panel when no camera runs, so the quit button closes
        // it itself; after a running camera this only sets the same values again.
        slidePanel(false);
    });
    panels_.stopQRCodeScan = [this] { Stop(); };
}

// The flag in the shared PanelHooks changes together with the panel, so other screens can tell
// from it whether the panel is open.
void QRCodeScan::slidePanel(bool in) {
    panels_.qrCodeScanShown = in;
    screen_.elements.setTop(el::qrcodescanvisualelement, in ? 0 : 100);
    screen_.elements.setDisplay(el::qrcodescanvisualelement, in);
}

void QRCodeScan::Scanning() {
    // A press while the camera already runs changes nothing, so the wait between attempts does not
    // start over.
    if (camera && camera->running()) return;
    std::string why;
    if (!camera || !camera->start(&why)) {
        logging::warning("[QRCode] no camera: " +
                         (camera ? why : std::string("none on this phone")));
        screen_.elements.setText(el::qrcodescanstatuslabel, screen_.tr(NoCamera));
        screen_.elements.setDisplay(el::savefilenameqrview, false);
        IsScanning = false;
        return;
    }
    screen_.elements.setText(el::qrcodescanstatuslabel, screen_.tr(PointAtCode));
    screen_.elements.setDisplay(el::savefilenameqrview, true);
    IsScanning = true;
    interval = DecodeEvery;  // the first attempt on the first frame
    // With no earlier frame time the first Update adds nothing, so the pause since a previous scan
    // is not counted.
    lastFrameMs_.reset();
}

void QRCodeScan::Update() {
    if (!IsScanning || !camera) return;
    const int64_t now = screen_.clock.steadyMs();
    // Milliseconds to seconds: frames at 10000 and 10040 ms add 0.04.
    if (lastFrameMs_) interval += static_cast<double>(now - *lastFrameMs_) / 1000.0;
    lastFrameMs_ = now;
    // The view shows the newest picture; its number tells it when to fetch another.
    screen_.elements.setValue(
        el::savefilenameqrview,
        static_cast<float>(camera->frameCount() % 1000000));  // 0: no frame yet
    // The wait starts again only once a picture was tried: the first one is decoded at once.
    if (interval < DecodeEvery) return;
    if (ScanQRCode()) interval = 0;
}

// True means a picture went to the decoder, not that a code was found. A picture without a code
// therefore restarts the 3 s wait, while a missing or invalid frame leaves it expired and the next
// Update tries again.
bool QRCodeScan::ScanQRCode() {
    if (!camera || !camera->running() || !decoder) return false;
    const std::optional<peripherals::Frame> frame = camera->latest();
    if (!frame || !frame->valid()) return false;
    const std::optional<std::string> text = decoder->decode(*frame);
    if (!text) return true;
    logging::info("[QRCode]qrCode Scan：" + *text);
    accept(*text);
    Stop();
    return true;
}

void QRCodeScan::PickImage(int maxSize) {
    pickMaxSize_ = maxSize;
    if (!picker) {
        logging::warning("[QRCode] no gallery on this platform");
        return;
    }
    logging::info("[QRCode]Permission result: granted");
    picker->pick([this](const std::string& path) { imageChosen(path); });
}

void QRCodeScan::imageChosen(const std::string& path) {
    logging::info("[QRCode]PickImage Image path: " + path);
    if (path.empty() || !picker) return;
    const std::optional<peripherals::Frame> image = picker->load(path, pickMaxSize_);
    if (!image || !image->valid()) {
        logging::error("[QRCode] Couldn't load texture from " + path);
        screen_.elements.setText(el::qrcodescanstatuslabel, screen_.tr(PictureUnreadable));
        return;
    }
    // Without a decoder the result is empty, so the panel shows the same message as for a picture
    // without a code.
    const std::optional<std::string> text = decoder ? decoder->decode(*image) : std::nullopt;
    if (!text) {
        screen_.elements.setText(el::qrcodescanstatuslabel, screen_.tr(NoCodeInPicture));
        return;
    }
    logging::info("[QRCode]PickImage Scan result :" + *text);
    accept(*text);
    Stop();
}

// The decoded text is a name like a typed one: into the field, through the same check (its
// alert says what is wrong with it), and the panel closes.
void QRCodeScan::accept(const std::string& text) {
    str_ScanInfo = text;
    bool_Result = true;
    IsScanning = false;
    screen_.elements.setText(el::savefilenameinput, text);
    runControl_.checkSaveFileName(text);
    slidePanel(false);
}

void QRCodeScan::Stop() {
    IsScanning = false;
    screen_.elements.setDisplay(el::savefilenameqrview, false);
    screen_.elements.setValue(el::savefilenameqrview, 0);
    if (!camera || !camera->running()) return;
    camera->stop();
    slidePanel(false);
}

}  // namespace tervalo::ui
