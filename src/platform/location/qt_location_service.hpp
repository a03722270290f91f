#pragma once

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

#include "location/location_source.hpp"
#include "location/mobile_location.hpp"
#include "settings/stored_settings.hpp"

class QIODevice;

namespace tervalo::platform {

// The phone's position through Qt Positioning: the system's default source, or an NMEA stream
// read by QNmeaPositionInfoSource from a file, a serial device or a TCP socket, as the
// "locationSource" setting says. A lost TCP stream is connected again every few seconds, with
// one log line per loss. Whether the user allows location is the "locationEnabled" setting,
// and a source that refuses access counts as not allowed.
class QtLocationService final : public QObject, public location::LocationService {
    Q_OBJECT

public:
    explicit QtLocationService(settings::StoredSettings& settings, QObject* parent = nullptr);
    ~QtLocationService() override;

    void start() override;
    void stop() override;
    bool enabledByUser() const override;
    location::LocationStatus status() const override { return status_; }
    std::optional<location::LocationFix> lastFix() const override { return fix_; }

private:
    void openSource(const location::LocationSource& source);
    void watch(QGeoPositionInfoSource* source);
    void connectTcp();
    void failed(const QString& why);

    settings::StoredSettings& settings_;
    location::LocationSource source_;
    std::unique_ptr<QGeoPositionInfoSource> position_;
    std::unique_ptr<QIODevice> device_;
    QTimer reconnect_;
    location::LocationStatus status_ = location::LocationStatus::Initialising;
    std::optional<location::LocationFix> fix_;
    bool accessRefused_ = false;
    bool lossLogged_ = false;
};

}  // namespace tervalo::platform
