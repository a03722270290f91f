#pragma once

#include <QCamera>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaCaptureSession>
#include <QObject>
#include <QQuickImageProvider>
#include <QVideoSink>
#include <memory>
#include <optional>

#include "peripherals/frame_source.hpp"

namespace tervalo::platform {

// A picture in the decoder's form (RGBA, at most `maxSide` on its longer side) and back.
peripherals::Frame frameOf(const QImage& image, int maxSide);
QImage imageOf(const peripherals::Frame& frame);

// The phone's camera through Qt Multimedia: the first camera the system lists, its frames from a
// QVideoSink. No camera listed: start() says so.
class QtCameraFrames final : public QObject, public peripherals::FrameSource {
    Q_OBJECT

public:
    // The longest side kept of a camera frame, enough for a code held in front of it.
    static constexpr int MaxSide = 1024;

    bool start(std::string* why) override;
    void stop() override;
    bool running() const override { return camera_ && camera_->isActive(); }
    std::optional<peripherals::Frame> latest() const override { return latest_; }
    uint64_t frameCount() const override { return frames_; }

private:
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    std::optional<peripherals::Frame> latest_;
    uint64_t frames_ = 0;
};

// A still picture played as the camera: for a desktop without a camera, for demonstrations and
// the scan panel's screenshot. Like a camera being pointed at a label, it shows a plain grey
// picture for its first WarmUpMs, then the picture.
class StillImageFrames final : public peripherals::FrameSource {
public:
    static constexpr int WarmUpMs = 1500;

    explicit StillImageFrames(QString path) : path_(std::move(path)) {}
    bool start(std::string* why) override;
    void stop() override { on_ = false; }
    bool running() const override { return on_; }
    std::optional<peripherals::Frame> latest() const override;
    uint64_t frameCount() const override;

private:
    bool warmingUp() const { return clock_.elapsed() < WarmUpMs; }

    QString path_;
    bool on_ = false;
    QElapsedTimer clock_;
    std::optional<peripherals::Frame> frame_, grey_;
};

// The gallery on the desktop: Qt's file dialog for images only; pictures loaded with QImage.
class QtImagePicker final : public QObject, public peripherals::ImagePicker {
    Q_OBJECT

public:
    void pick(std::function<void(const std::string& path)> chosen) override;
    std::optional<peripherals::Frame> load(const std::string& path, int maxSide) const override;
};

// The scan panel's view of the running source: "image://qrframe/N", N the frame's number.
class QrFrameProvider final : public QQuickImageProvider {
public:
    explicit QrFrameProvider(peripherals::FrameSource* const& source)
        : QQuickImageProvider(QQuickImageProvider::Image), source_(source) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;

private:
    peripherals::FrameSource* const& source_;
};

}  // namespace tervalo::platform
