// App and firmware update checks against the cloud service. Each check sends its request and
// is polled by the per-frame update, so the main thread never waits on the network.
#include "ui/update_checks.hpp"

#include <filesystem>

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/cloud_service.hpp"
#include "ui/element_names.hpp"

namespace tervalo::ui {

namespace {
// While the cloud host does not answer, the app check is sent again after this long.
constexpr int64_t AppCheckRetryMs = 60'000;

// The download, the removal of the old package and the "yes" handler all build the name here, so
// they agree on the file. A version that prints as 1.2.0 gives <dataDir>/apk/Tervalo_1.2.0.apk.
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
    return CloudService::fromSettings(screen_.settings).apiBase();
}

std::string UpdateChecks::scannerModel() const {
    if (!link_) return {};
    switch (link_->state().deviceObjModel) {
        case 1:
            return "orbisk";
        case 2:
            return "kestra";
        default:
            return {};
    }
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
    // The newest firmware of the bound scanner's own model: another model's is no measure.
    const std::string model = scannerModel();
    if (model.empty()) {
        logging::error(
            "[FirmwareVersionCheckError] Error : no scanner bound, its model is unknown");
        return;
    }
    firmwareAskedFor_ = model;
    firmwareCheck_ = http_->get(cloudServiceBase() +
                                "/checkfirmwareversion/?machineName=" + percentEncode(model));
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
    if (automatic_) startDueChecks();
}

void UpdateChecks::startDueChecks() {
    if (!http_) return;
    const int64_t now = screen_.clock.steadyMs();
    if (!hostAnswered_ && !appCheck_ && now >= nextAppCheckMs_) {
        nextAppCheckMs_ = now + AppCheckRetryMs;
        ApplicationVersionCheck();
    }
    if (!hostAnswered_ || firmwareCheck_) return;
    const std::string model = scannerModel();
    if (!model.empty() && model != firmwareAskedFor_) deviceFirmwareVersionCheck();
}

void UpdateChecks::appCheckAnswered(const HttpResult& r) {
    // Any HTTP answer, even an error status, says the host is there: no second try.
    if (r.status != 0) hostAnswered_ = true;
    if (!r.ok) {
        logging::error("[VersionCheckError] Error : " + r.error);
        return;
    }
    const auto v = Version::parse(trimmed(r.body));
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
    const std::string body(trimmed(r.body));
    const auto v = Version::parse(body);
    if (!v) {
        logging::error("[FirmwareVersionCheckError] Error : not a version: " + r.body);
        return;
    }
    host_.gates.deviceFirmwareUpdateVersionNum = v;
    logging::info("[FirmwareVersionCheckLog] Firmware Latest Version : " + body);
    screen_.settings.setString("deviceFirmwareUpdateVersionNum", body);
    // The bound scanner reported its firmware before this answer came: compare now, as the
    // command channel does at each report, so that the tip need not wait for the next one.
    if (link_ && scannerModel() == firmwareAskedFor_) {
        const std::optional<Version>& bound = link_->state().deviceFirmwareVersionNum;
        if (bound && *v > *bound) host_.firmwareNeedsUpdate();
    }
}

// The old package goes only once the new one is whole under its name (the HTTP client renames
// it there only after the announced length arrived); the app counts itself as updated until it
// restarts.
void UpdateChecks::downloadAnswered(const HttpResult& r) {
    std::error_code ec;
    if (r.ok && !std::filesystem::is_regular_file(appDownloadPath_, ec)) {
        logging::error("[NewAppDownloadError] Error : the package is missing: " + appDownloadPath_);
        return;
    }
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
