#pragma once

#include <QNetworkAccessManager>
#include <memory>

#include "settings/settings_store.hpp"
#include "ui/cloud_platform.hpp"
#include "ui/http_getter.hpp"

namespace tervalo::platform {

// The cloud service's HTTP requests on Qt Network. The manager works in the background of the
// thread that made it (its event loop must run: the app's, or the command line's frame loop);
// each request is polled once per frame and never blocks. Downloads go to a temporary file
// that takes its name only when the whole announced body arrived; uploads stream the file from
// disk. A request that sends or receives nothing for `stallSeconds` fails.
class QtHttpClient final : public ui::HttpGetter {
public:
    explicit QtHttpClient(int stallSeconds = 30);
    ~QtHttpClient() override;

    std::unique_ptr<ui::HttpRequest> get(const std::string& url,
                                         const std::string& downloadPath = {}) override;
    std::unique_ptr<ui::HttpRequest> postFile(const std::string& url, const std::string& partName,
                                              const std::string& fileName,
                                              const std::string& filePath) override;

private:
    QNetworkAccessManager manager_;
    int stallMs_;
};

// The desktop's stable per-device identifier: the machine's own (QSysInfo::machineUniqueId(),
// the system's machine id), or where the system has none, one made once and kept in the stored
// settings under "deviceIdentifier".
class QtDeviceIdentity final : public ui::DeviceIdentity {
public:
    explicit QtDeviceIdentity(settings::SettingsStore& store);
    std::string deviceId() const override { return id_; }

private:
    std::string id_;
};

}  // namespace tervalo::platform
