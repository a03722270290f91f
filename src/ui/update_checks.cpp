// App and firmware update checks against the cloud service. Each check sends its request and
// is polled by the per-frame update, so the main thread never waits on the network.
#include "ui/update_checks.hpp"

#include <filesystem>

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"

namespace tervalo::ui {

namespace {
constexpr const char* DefaultCloudHost = "127.0.0.1";

std::string packagePath(const std::string& dataDir, const Version& v) {
    return dataDir + "/apk/Tervalo_" + v.toString() + ".apk";
}
}  // namespace

void UpdateChecks::loadVersions() {
    if (link_) applicationVersionNum = Version::parse(link_->appVersion);
    host_.gates.deviceFirmwareUpdateVersionNum =
        Version::parse(screen_.settings.getString("deviceFirmwareUpdateVersionNum"));
}

std::string UpdateChecks::cloudServiceBase() const {
    const std::string host = screen_.settings.hasKey("cloudHost")
                                 ? screen_.settings.getString("cloudHost")
                                 : DefaultCloudHost;
    return "http://" + host + ":8866";
}

void UpdateChecks::ApplicationVersionCheck() {
    if (!http_) {
        logging::error("[VersionCheckError] Error : no HTTP client");
        return;
    }
    if (appCheck_) return;  // one check at a time
    appCheck_ = http_->get(cloudServiceBase() + "/checkAppVersion/");
}

void UpdateChecks::deviceFirmwareVersionCheck() {
    if (!http_) {
        logging::error("[FirmwareVersionCheckError] Error : no HTTP client");
        return;
    }
    if (firmwareCheck_) return;
    firmwareCheck_ = http_->get(cloudServiceBase() + "/checkfirmwareversion/?machineName=orbisk");
}

void UpdateChecks::ApplicationUpdateDownload() {
    if (!http_ || !applicationUpdateVersionNum || appDownload_) return;
    std::error_code ec;
    std::filesystem::create_directories(appDataDir_ + "/apk", ec);
    appDownloadPath_ = packagePath(appDataDir_, *applicationUpdateVersionNum);
    appDownload_ = http_->get(cloudServiceBase() + "/download/Tervalo", appDownloadPath_);
}

void UpdateChecks::supervise() {
    // Each request is forgotten before its answer is handled, so a handler may send again.
    auto answered = [](std::unique_ptr<HttpRequest>& request) -> std::optional<HttpResult> {
        if (!request) return std::nullopt;
        auto r = request->poll();
        if (r) request.reset();
        return r;
    };
    if (auto r = answered(appCheck_)) appCheckAnswered(*r);
    if (auto r = answered(firmwareCheck_)) firmwareCheckAnswered(*r);
    if (auto r = answered(appDownload_)) downloadAnswered(*r);
}

void UpdateChecks::appCheckAnswered(const HttpResult& r) {
    if (!r.ok) {
        logging::error("[VersionCheckError] Error : " + r.error);
        return;
    }
    const auto v = Version::parse(r.body);
    if (!v) {
        logging::error("[VersionCheckError] Error : not a version: " + r.body);
        return;
    }
    applicationUpdateVersionNum = v;
    logging::info("[VersionCheckError] App Latest Version : " + v->toString());
    if (!applicationVersionNum && link_) applicationVersionNum = Version::parse(link_->appVersion);
    if (applicationVersionNum && *v > *applicationVersionNum) {
        screen_.elements.setText(el::applicationupdatetipLabel,
                                 "Tervalo " + v->toString() + " Now Available, Update Now?");
        screen_.elements.setDisplay(el::applicationupdatetip, true);
    }
}

void UpdateChecks::firmwareCheckAnswered(const HttpResult& r) {
    if (!r.ok) {
        logging::error("[FirmwareVersionCheckError] Error : " + r.error);
        return;
    }
    const auto v = Version::parse(r.body);
    if (!v) {
        logging::error("[FirmwareVersionCheckError] Error : not a version: " + r.body);
        return;
    }
    host_.gates.deviceFirmwareUpdateVersionNum = v;
    logging::info("[FirmwareVersionCheckLog] Firmware Latest Version : " + r.body);
    screen_.settings.setString("deviceFirmwareUpdateVersionNum", r.body);
}

// The old package goes; the app counts itself as updated until it restarts.
void UpdateChecks::downloadAnswered(const HttpResult& r) {
    if (!r.ok) {
        logging::error("[NewAppDownloadError] Error : " + r.error);
        return;
    }
    if (applicationVersionNum) {
        const std::string old = packagePath(appDataDir_, *applicationVersionNum);
        if (old != appDownloadPath_) {
            std::error_code ec;
            std::filesystem::remove(old, ec);
        }
    }
    applicationVersionNum = applicationUpdateVersionNum;
    logging::info("[UILog] app package downloaded : " + appDownloadPath_);
}

void UpdateChecks::addHandlers() {
    auto hide = [this] { screen_.elements.setDisplay(el::applicationupdatetip, false); };
    screen_.elements.on(el::closeapplicationupdatetip, ElementEvent::Click, hide);
    screen_.elements.on(el::applicationupdatetipno, ElementEvent::Click, hide);
    screen_.elements.on(el::applicationupdatetipyes, ElementEvent::Click, [this, hide] {
        if (applicationUpdateVersionNum) {
            std::error_code ec;
            if (!std::filesystem::exists(packagePath(appDataDir_, *applicationUpdateVersionNum),
                                         ec)) {
                ApplicationUpdateDownload();
            }
        }
        hide();
    });
}

}  // namespace tervalo::ui
