// App and firmware update checks against the cloud service. Each check sends its request and
// is polled by the per-frame update, so the main thread never waits on the network.
#include <filesystem>

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {
constexpr const char* DefaultCloudHost = "127.0.0.1";
}  // namespace

// The result has no trailing slash, so callers append a path that starts with one. The setting is
// read on each call, so a changed host applies from the next request on, not to one already under
// way.
std::string UI::cloudServiceBase() const {
    const std::string host =
        settings_.hasKey("cloudHost") ? settings_.getString("cloudHost") : DefaultCloudHost;
    return "http://" + host + ":8866";
}

// Only starts the request. The handle in appCheck_ doubles as the busy flag: superviseUpdates()
// polls it, reads the answer and resets it, after which a new check can start.
void UI::ApplicationVersionCheck() {
    if (!http) {
        logging::error("[VersionCheckError] Error : no HTTP client");
        return;
    }
    if (appCheck_) return;  // one check at a time
    appCheck_ = http->get(cloudServiceBase() + "/checkAppVersion/");
}

// Works like the app check but with its own handle, so both checks can be under way at once.
void UI::deviceFirmwareVersionCheck() {
    if (!http) {
        logging::error("[FirmwareVersionCheckError] Error : no HTTP client");
        return;
    }
    if (firmwareCheck_) return;
    firmwareCheck_ = http->get(cloudServiceBase() + "/checkfirmwareversion/?machineName=orbisk");
}

namespace {
// The download, the removal of the old package and the "yes" handler all build the name here, so
// they agree on the file. A version that prints as 1.2.0 gives <dataDir>/apk/Tervalo_1.2.0.apk.
std::string packagePath(const std::string& dataDir, const Version& v) {
    return dataDir + "/apk/Tervalo_" + v.toString() + ".apk";
}
}  // namespace

void UI::ApplicationUpdateDownload() {
    // A version must first have come from a completed app check, because it names the target file.
    if (!http || !applicationUpdateVersionNum || appDownload_) return;
    // Passing an error code selects the overload that reports failure without throwing.
    std::error_code ec;
    std::filesystem::create_directories(appDataDir_ + "/apk", ec);
    appDownloadPath_ = packagePath(appDataDir_, *applicationUpdateVersionNum);
    appDownload_ = http->get(cloudServiceBase() + "/download/Tervalo", appDownloadPath_);
}

// Three independent steps, one per handle. An empty poll means the request is still running and
// leaves the handle for the next call.
void UI::superviseUpdates() {
    if (appCheck_) {
        if (auto r = appCheck_->poll()) {
            appCheck_.reset();
            if (!r->ok) {
                logging::error("[VersionCheckError] Error : " + r->error);
            } else if (const auto v = Version::parse(r->body)) {
                applicationUpdateVersionNum = v;
                logging::info("[VersionCheckError] App Latest Version : " + v->toString());
                // The running version is filled in once, on the first successful check that finds
                // a renderer. If it stays unknown, no tip is shown.
                if (!applicationVersionNum && pointCloud) {
                    applicationVersionNum = Version::parse(pointCloud->appVersion);
                }
                if (applicationVersionNum && *v > *applicationVersionNum) {
                    elements.setText("applicationupdatetipLabel",
                                     "Tervalo " + v->toString() + " Now Available, Update Now?");
                    elements.setDisplay("applicationupdatetip", true);
                }
            } else {
                logging::error("[VersionCheckError] Error : not a version: " + r->body);
            }
        }
    }
    if (firmwareCheck_) {
        if (auto r = firmwareCheck_->poll()) {
            firmwareCheck_.reset();
            if (!r->ok) {
                logging::error("[FirmwareVersionCheckError] Error : " + r->error);
            } else if (const auto v = Version::parse(r->body)) {
                deviceFirmwareUpdateVersionNum = v;
                logging::info("[FirmwareVersionCheckLog] Firmware Latest Version : " + r->body);
                // Stores the text as received, not the parsed version printed again.
                settings_.setString("deviceFirmwareUpdateVersionNum", r->body);
            } else {
                logging::error("[FirmwareVersionCheckError] Error : not a version: " + r->body);
            }
        }
    }
    if (appDownload_) {
        if (auto r = appDownload_->poll()) {
            appDownload_.reset();
            if (!r->ok) {
                logging::error("[NewAppDownloadError] Error : " + r->error);
            } else {
                // The old package goes; the app counts itself as updated until it restarts.
                if (applicationVersionNum) {
                    const std::string old = packagePath(appDataDir_, *applicationVersionNum);
                    // When the version just fetched is also the current one, both paths are equal,
                    // and removing the old package would delete the new download.
                    if (old != appDownloadPath_) {
                        std::error_code ec;
                        std::filesystem::remove(old, ec);
                    }
                }
                // A later check that reports the same version then finds nothing newer and leaves
                // the tip hidden: after going from 1.0 to 1.1, 1.1 > 1.1 is false.
                applicationVersionNum = applicationUpdateVersionNum;
                logging::info("[UILog] app package downloaded : " + appDownloadPath_);
            }
        }
    }
}

void UI::addUpdateTipHandlers() {
    auto hide = [this] { elements.setDisplay("applicationupdatetip", false); };
    elements.on("closeapplicationupdatetip", ElementEvent::Click, hide);
    elements.on("applicationupdatetipno", ElementEvent::Click, hide);
    elements.on("applicationupdatetipyes", ElementEvent::Click, [this, hide] {
        if (applicationUpdateVersionNum) {
            std::error_code ec;
            // A package already at that path is not fetched again; the tip just closes. If the
            // lookup itself fails, exists() returns false and the download is tried.
            if (!std::filesystem::exists(packagePath(appDataDir_, *applicationUpdateVersionNum),
                                         ec)) {
                ApplicationUpdateDownload();
            }
        }
        hide();
    });
}

}  // namespace tervalo::ui
