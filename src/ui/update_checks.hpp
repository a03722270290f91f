#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/version.hpp"
#include "link/link_host.hpp"
#include "ui/http_getter.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// App and firmware update checks against the cloud service. Each check sends its request and
// is polled by the per-frame update, so the main thread never waits on the network.
class UpdateChecks {
public:
    UpdateChecks(const ScreenContext& screen, link::LinkHost& host,
                 link::PointCloudRenderer* const& link, HttpGetter* const& http,
                 const std::string& appDataDir)
        : screen_(screen), host_(host), link_(link), http_(http), appDataDir_(appDataDir) {}

    void addHandlers();
    // Start-up: the app's own version, and the newest firmware the last check found.
    void loadVersions();
    void ApplicationVersionCheck();
    void deviceFirmwareVersionCheck();
    void ApplicationUpdateDownload();
    // "http://" + the cloud host + ":" + the API port.
    std::string cloudServiceBase() const;
    // From now on the checks run by themselves: the app check at the next frame (again every
    // minute while the cloud host does not answer), the firmware check for each scanner model
    // the link binds to once the host has answered. Neither ever waits on the network.
    void runAfterStartUp() { automatic_ = true; }
    // Every frame: the answers of the requests in flight, and the checks that are due.
    void supervise();

    std::optional<Version> applicationVersionNum;
    std::optional<Version> applicationUpdateVersionNum;

private:
    void appCheckAnswered(const HttpResult& r);
    void firmwareCheckAnswered(const HttpResult& r);
    void downloadAnswered(const HttpResult& r);
    void startDueChecks();
    // "orbisk" or "kestra": the bound scanner's model; empty while it is not known.
    std::string scannerModel() const;

    const ScreenContext screen_;
    link::LinkHost& host_;
    link::PointCloudRenderer* const& link_;
    HttpGetter* const& http_;
    const std::string& appDataDir_;
    std::unique_ptr<HttpRequest> appCheck_, firmwareCheck_, appDownload_;
    std::string appDownloadPath_;
    bool automatic_ = false;
    bool hostAnswered_ = false;
    int64_t nextAppCheckMs_ = 0;
    std::string firmwareAskedFor_;  // the model the last firmware check asked for
};

}  // namespace tervalo::ui
