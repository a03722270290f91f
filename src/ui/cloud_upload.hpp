#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/alert_box.hpp"
#include "ui/cloud_platform.hpp"
#include "ui/http_getter.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::ui {

// The upload of a phone run to the cloud service: the existence check, then the point record
// file and the path record file at the same time, each streamed from disk; the progress panel
// while they run; the viewer link on the clipboard when the run is in the cloud. Everything
// runs across frames on the main thread: each request is sent and then polled once per frame.
// An upload ends only when every request it sent has ended, and a new one is refused until then.
class CloudUpload {
public:
    struct Platform {
        HttpGetter* const& http;
        Clipboard* const& clipboard;
        DeviceIdentity* const& identity;
    };

    CloudUpload(const ScreenContext& screen, AlertBox& alerts, Platform platform,
                const std::string& appDataDir, const std::string& chosenRun)
        : screen_(screen),
          alerts_(alerts),
          platform_(platform),
          appDataDir_(appDataDir),
          chosenRun_(chosenRun) {}

    // The three upload buttons (album, file-information panel, saved-run viewer side bar).
    void addHandlers();
    // An upload button: nothing while an upload runs; else the check for the run starts.
    void uploadButton(const std::string& runName);
    void CheckFile(const std::string& runName);
    // Both uploads of the run the check was for, at the same time.
    void uploadSelectFile1();
    void UploadFileData(const std::string& appDataDir, const std::string& runName);
    void UploadPosFileData(const std::string& appDataDir, const std::string& runName);
    // After the path: the run's GNSS sentences, when it has them; false when there is none.
    bool uploadNmeaRecord();
    // Every frame: the answers of the requests in flight, the progress panel, the end.
    void supervise();

    bool isUploading = false;
    bool isUploadComplete = false;
    int fileUploadProcess = 0;
    int posFileUploadProcess = 0;
    int uploadDotsCount = 0;
    // The viewer link of the last upload, or of the run the check found (empty until then).
    std::string lastLink;
    // How the last upload ended, and the error text of its last failure.
    enum class End { AlreadyThere, Uploaded, PathFailed, Failed };
    std::optional<End> lastEnd;
    std::string lastError;

private:
    void uploadingAlert();
    void failed(const std::string& tag, const std::string& error);
    void uploadCompeleteAlert();
    void uploadFailAlert();
    void uploadPathFailAlert();
    void copyLink();
    void checkAnswered(const HttpResult& r);
    void bothEnded();
    void showProgress();

    const ScreenContext screen_;
    AlertBox& alerts_;
    Platform platform_;
    const std::string& appDataDir_;
    const std::string& chosenRun_;
    std::string runName_, cloudName_;
    std::unique_ptr<HttpRequest> check_, points_, path_, nmea_;
    // Each upload's end, once it has ended: whether it succeeded.
    std::optional<bool> pointsOk_, pathOk_;
};

}  // namespace tervalo::ui
