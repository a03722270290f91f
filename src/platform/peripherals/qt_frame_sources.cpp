/*
 * Turns pictures from the camera, a still file or the file dialog into packed RGBA frames, and
 * turns frames back into images for the panel. Camera, still and picked pictures all go through
 * frameOf(), so size limit and pixel layout are the same whatever the origin. QrFrameProvider goes
 * the other way, asking the running source for its latest frame and passing it through imageOf().
 * A source has frames to give only between start() and stop().
 */
#include "platform/peripherals/qt_frame_sources.hpp"

#include <QFileDialog>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QVideoFrame>

#include "logging/logger.hpp"

namespace tervalo::platform {

peripherals::Frame frameOf(const QImage& image, int maxSide) {
    QImage scaled = image;
    // Only shrinks: with maxSide 1024, a 4000x3000 picture becomes 1024x768, while a 640x480 one
    // keeps its size.
    if (image.width() > maxSide || image.height() > maxSide) {
        scaled = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QImage rgba = scaled.convertToFormat(QImage::Format_RGBA8888);
    peripherals::Frame frame;
    frame.width = rgba.width();
    frame.height = rgba.height();
    frame.rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        // Copied row by row because a QImage may have spare bytes between its rows, while the
        // frame is packed at exactly width * 4 bytes per row.
        const uchar* line = rgba.constScanLine(y);
        std::copy(line, line + static_cast<size_t>(frame.width) * 4,
                  frame.rgba.begin() + static_cast<ptrdiff_t>(y) * frame.width * 4);
    }
    return frame;
}

QImage imageOf(const peripherals::Frame& frame) {
    if (!frame.valid()) return {};
    // This QImage only borrows the frame's bytes; copy() gives the result its own, so it may
    // outlive the frame.
    return QImage(frame.rgba.data(), frame.width, frame.height, frame.width * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

bool QtCameraFrames::start(std::string* why) {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        if (why) *why = "the system lists no camera";
        return false;
    }
    camera_ = std::make_unique<QCamera>(cameras.first());
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QImage image = frame.toImage();
        // A frame that cannot be converted leaves both the last good picture and the count as they
        // were.
        if (image.isNull()) return;
        latest_ = frameOf(image, MaxSide);
        // stop() does not reset the count, so frame numbers keep rising over a restart.
        ++frames_;
    });
    connect(camera_.get(), &QCamera::errorOccurred, this, [](QCamera::Error, const QString& text) {
        logging::error("[QRCode] camera failed: " + text.toStdString());
    });
    camera_->start();
    return true;
}

void QtCameraFrames::stop() {
    if (camera_) camera_->stop();
    // The session refers to the sink and the camera by plain pointer, so it goes before them.
    session_.reset();
    sink_.reset();
    camera_.reset();
    latest_.reset();
}

bool StillImageFrames::start(std::string* why) {
    const QImage image(path_);
    if (image.isNull()) {
        if (why) *why = "cannot read the picture " + path_.toStdString();
        return false;
    }
    frame_ = frameOf(image, QtCameraFrames::MaxSide);
    // The grey picture starts as a copy so that it has the same dimensions as the real one.
    grey_ = frame_;
    std::fill(grey_->rgba.begin(), grey_->rgba.end(), uint8_t{96});
    on_ = true;
    clock_.start();
    return true;
}

std::optional<peripherals::Frame> StillImageFrames::latest() const {
    if (!on_) return std::nullopt;
    return warmingUp() ? grey_ : frame_;
}

uint64_t StillImageFrames::frameCount() const {
    if (!on_) return 0;
    // The number changes only when the picture does: 1 at 1499 ms, 2 from 1500 ms on.
    return warmingUp() ? 1 : 2;
}

void QtImagePicker::pick(std::function<void(const std::string& path)> chosen) {
    auto* dialog =
        new QFileDialog(nullptr, "Picture with a QR code",
                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                        "Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [chosen](const QString& path) { chosen(path.toStdString()); });
    // Cancelling also reaches the caller, as an empty path.
    connect(dialog, &QFileDialog::rejected, this, [chosen] { chosen({}); });
    // open() returns at once; `chosen` runs later, from the event loop.
    dialog->open();
}

std::optional<peripherals::Frame> QtImagePicker::load(const std::string& path, int maxSide) const {
    const QImage image(QString::fromStdString(path));
    if (image.isNull()) return std::nullopt;
    return frameOf(image, maxSide);
}

QImage QrFrameProvider::requestImage(const QString&, QSize* size, const QSize& requested) {
    QImage image;
    // source_ is a reference to the owner's pointer, so a source switched later is picked up here.
    // The id is ignored: the newest frame is served whatever number was asked for.
    if (source_) {
        if (const std::optional<peripherals::Frame> frame = source_->latest())
            image = imageOf(*frame);
    }
    // Qt Quick takes a null image as a failed load, so a black pixel stands in until there is a
    // frame.
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_RGBA8888);
        image.fill(Qt::black);
    }
    // A request with a zero or unset side leaves the image unscaled. Otherwise the proportions
    // hold: 1024x768 asked for as 512x512 gives 512x384.
    if (requested.isValid() && !requested.isEmpty()) {
        image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size) *size = image.size();
    return image;
}

}  // namespace tervalo::platform
