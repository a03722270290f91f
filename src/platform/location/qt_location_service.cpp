/*
 * Turns position updates from Qt into the fix and status that the app polls. start() parses the
 * source setting and opens the system source, a file or device, or a TCP stream; each ends in a
 * position source whose signals watch() connects. A TCP stream gets its position source only once
 * connected, and a single-shot timer runs connectTcp() again after a loss. Failures that end in
 * failed() set the status, while a lost stream only schedules another try.
 */
#include "platform/location/qt_location_service.hpp"

#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>
#include <QTcpSocket>
#include <cmath>

#include "logging/logger.hpp"

namespace tervalo::platform {

namespace {
constexpr int ReconnectMs = 3000;
}

QtLocationService::QtLocationService(settings::StoredSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(ReconnectMs);
    connect(&reconnect_, &QTimer::timeout, this, [this] { connectTcp(); });
}

QtLocationService::~QtLocationService() { stop(); }

// A refusal by the source overrides the setting until the next start() clears it.
bool QtLocationService::enabledByUser() const {
    return settings_.getInt("locationEnabled") != 0 && !accessRefused_;
}

// Can be called again at any time: the old source is torn down first and the setting is read
// afresh. The last fix is kept.
void QtLocationService::start() {
    stop();
    status_ = location::LocationStatus::Initialising;
    accessRefused_ = false;
    std::string error;
    const std::optional<location::LocationSource> source =
        location::parseLocationSource(settings_.getString("locationSource"), &error);
    if (!source) {
        failed(QString::fromStdString(error));
        return;
    }
    // Kept as a member because each reconnect reads the host and port from it.
    source_ = *source;
    openSource(source_);
}

void QtLocationService::stop() {
    reconnect_.stop();
    // The NMEA source reads from device_ without owning it, so it must be gone before the device
    // is destroyed.
    if (position_) position_->stopUpdates();
    position_.reset();
    device_.reset();
}

void QtLocationService::openSource(const location::LocationSource& source) {
    using Kind = location::LocationSource::Kind;
    if (source.kind == Kind::System) {
        position_.reset(QGeoPositionInfoSource::createDefaultSource(nullptr));
        if (!position_) {
            failed("this system has no location source; set locationSource to an NMEA stream");
            return;
        }
        watch(position_.get());
        position_->startUpdates();
        return;
    }
    if (source.kind == Kind::NmeaTcp) {
        connectTcp();
        return;
    }
    // A file plays its sentences at their own pace; a serial device streams as it comes.
    auto file = std::make_unique<QFile>(QString::fromStdString(source.path));
    if (!file->open(QIODevice::ReadOnly)) {
        failed("cannot open " + file->fileName() + ": " + file->errorString());
        return;
    }
    auto nmea = std::make_unique<QNmeaPositionInfoSource>(
        source.kind == Kind::NmeaFile ? QNmeaPositionInfoSource::SimulationMode
                                      : QNmeaPositionInfoSource::RealTimeMode);
    nmea->setDevice(file.get());
    // The source keeps the raw pointer passed above; moving the file into device_ leaves that
    // pointer valid and keeps the file open as long as the source needs it.
    device_ = std::move(file);
    position_ = std::move(nmea);
    // Connected before the updates start, so that an early fix or error is not missed.
    watch(position_.get());
    position_->startUpdates();
}

// Serves both the first connection and each retry, so it first drops what the previous attempt
// left, again the position source before its socket.
void QtLocationService::connectTcp() {
    if (position_) position_->stopUpdates();
    position_.reset();
    device_.reset();
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* raw = socket.get();
    connect(raw, &QTcpSocket::connected, this, [this, raw] {
        // The flag is set only by a logged loss, so an ordinary first connection logs nothing
        // here.
        if (lossLogged_) logging::info("[UILog]mobileGPS NMEA stream connected again");
        lossLogged_ = false;
        auto nmea =
            std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::RealTimeMode);
        nmea->setDevice(raw);
        position_ = std::move(nmea);
        watch(position_.get());
        position_->startUpdates();
    });
    // Closed or never reached: try again later, saying so once per loss.
    const auto lost = [this, raw] {
        // One loss can raise both errorOccurred and disconnected; the running timer shows that the
        // first was already handled. The pointer comparison drops signals from a socket that has
        // since been replaced or released, and must come before raw is used.
        if (device_.get() != raw || reconnect_.isActive()) return;
        if (!lossLogged_) {
            logging::warning("[UILog]mobileGPS NMEA stream lost, connecting again: " +
                             raw->errorString().toStdString());
            lossLogged_ = true;
        }
        reconnect_.start();
    };
    // Queued, so the handler runs from the event loop, possibly after stop() or a retry has
    // destroyed the socket that raised the signal.
    connect(raw, &QTcpSocket::disconnected, this, lost, Qt::QueuedConnection);
    connect(raw, &QTcpSocket::errorOccurred, this, lost, Qt::QueuedConnection);
    // Stored before connecting, because the loss handler ignores a socket that is not the current
    // device_.
    device_ = std::move(socket);
    raw->connectToHost(QString::fromStdString(source_.host), static_cast<quint16>(source_.port));
}

void QtLocationService::watch(QGeoPositionInfoSource* source) {
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo& info) {
                const QGeoCoordinate c = info.coordinate();
                // An invalid update is dropped and the previous fix stays.
                if (!info.isValid() || !c.isValid()) return;
                // A fix without height (RMC only) is written at 0 m rather than not at all.
                const double altitude = std::isfinite(c.altitude()) ? c.altitude() : 0.0;
                fix_ = location::LocationFix{c.latitude(), c.longitude(), altitude};
                // A valid fix also brings the service back from Failed, so a passing source error
                // does not stick.
                status_ = location::LocationStatus::Running;
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) {
                if (error == QGeoPositionInfoSource::AccessError) accessRefused_ = true;
                // A time-out means only that no fix came in time; the source stays in use and the
                // status is unchanged.
                if (error == QGeoPositionInfoSource::UpdateTimeoutError) return;
                failed("location source error " + QString::number(static_cast<int>(error)));
            });
}

void QtLocationService::failed(const QString& why) {
    // Logs only on entering Failed, so a source that repeats its error gives one line until a fix
    // or a new start() changes the status.
    if (status_ != location::LocationStatus::Failed) {
        logging::error("[UILog]mobileGPS Service failed: " + why.toStdString());
    }
    status_ = location::LocationStatus::Failed;
}

}  // namespace tervalo::platform
