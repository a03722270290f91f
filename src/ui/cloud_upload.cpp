// The upload of a phone run to the cloud service, across frames on the main thread.
#include "ui/cloud_upload.hpp"

#include <filesystem>

#include "common/run_name.hpp"
#include "logging/logger.hpp"
#include "ui/album_elements.hpp"
#include "ui/cloud_service.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
// The alerts of an ended upload stay this long.
constexpr int AlertSeconds = 2;

// The answer once the request has ended; the request is released then, so a handler may send
// again.
std::optional<HttpResult> answered(std::unique_ptr<HttpRequest>& request) {
    // An empty slot counts as no answer, so supervise can ask about every request without knowing
    // which were sent. Since an ended request is released, each answer is delivered once.
    if (!request) return std::nullopt;
    auto r = request->poll();
    if (r) request.reset();
    return r;
}

// The request must not be null. The cast cuts off rather than rounds, so 0.996 shows as 99;
// supervise sets 100 itself once the answer is ok.
int percentOf(const std::unique_ptr<HttpRequest>& request) {
    return static_cast<int>(request->uploadProgress() * 100);
}
}  // namespace

void CloudUpload::addHandlers() {
    for (const char* button : {el::filealbumuploadbtn, el::filealbumfileinfouploadbtn,
                               el::filealbumviewersidebaruploadbtn}) {
        // chosenRun_ is a reference, so the run is read at the click, not when the handler is
        // added. The handler keeps this, so the object must stay where it is.
        screen_.elements.on(button, ElementEvent::Click, [this] { uploadButton(chosenRun_); });
    }
}

void CloudUpload::uploadButton(const std::string& runName) {
    if (isUploading) {
        logging::info("[UILog] an upload is running; " + runName + " waits for it to end");
        return;
    }
    // The counters are zeroed before CheckFile because it draws the progress bar at once and would
    // otherwise show the last upload's figures.
    fileUploadProcess = 0;
    posFileUploadProcess = 0;
    CheckFile(runName);
}

// Starts an upload from a clean state and sends the existence check; supervise picks up the answer
// in a later call. It does not test isUploading itself, so uploadButton's test has to come first.
// The panel goes up before the preconditions are tested, so a refusal ends along the same path as
// any other failure, and the next supervise frees the uploader.
void CloudUpload::CheckFile(const std::string& runName) {
    uploadingAlert();
    lastEnd.reset();
    lastError.clear();
    runName_ = runName;
    pointsOk_.reset();
    pathOk_.reset();
    const std::string id = platform_.identity ? platform_.identity->deviceId() : std::string();
    std::string problem;
    if (!platform_.http) problem = "no HTTP client";
    // A later test replaces an earlier problem, so with several faults only the last one is
    // reported.
    if (id.empty()) problem = "no device identifier";
    // The name reaches file paths here and the service's storage there.
    if (runName.empty() || !isSafeFileName(runName)) problem = "not a run name: " + runName;
    if (!problem.empty()) {
        failed("[UploadFileCheckFile]", problem);
        lastEnd = End::Failed;
        uploadFailAlert();
        return;
    }
    // Kept for the whole upload: the files and the viewer link use this same name.
    cloudName_ = cloudName(id, runName);
    const CloudService service = CloudService::fromSettings(screen_.settings);
    check_ = platform_.http->get(service.apiBase() +
                                 "/checkfile/?filename=" + percentEncode(cloudName_));
}

// Only Absent carries on to the uploads. The other two answers end the upload here, and Present
// still hands out the link, because the run can already be viewed.
void CloudUpload::checkAnswered(const HttpResult& r) {
    switch (checkAnswer(r)) {
        case CheckAnswer::Failed: {
            const std::string why =
                r.ok ? "not an answer of the service: \"" + std::string(trimmed(r.body)) + "\""
                     : r.error;
            failed("[UploadFileCheckFile]", why);
            lastEnd = End::Failed;
            uploadFailAlert();
            break;
        }
        case CheckAnswer::Absent:
            logging::info("[UploadFileCheckFile] Upload File is not exist in Cloud.");
            uploadSelectFile1();
            break;
        case CheckAnswer::Present:
            logging::info("[UploadFileCheckFile] Upload File is exist in Cloud.");
            lastEnd = End::AlreadyThere;
            copyLink();
            uploadCompeleteAlert();
            break;
    }
}

// A missing file settles its result at once without a request. If both are missing, the supervise
// call that got the check's answer also ends the upload.
void CloudUpload::uploadSelectFile1() {
    UploadFileData(appDataDir_, runName_);
    UploadPosFileData(appDataDir_, runName_);
}

void CloudUpload::UploadFileData(const std::string& appDataDir, const std::string& runName) {
    const std::string file = appDataDir + "/record/" + runName;
    // With an error code the file test returns false on a file system error instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        failed("[UploadFileDataError]", "no point record file " + file);
        pointsOk_ = false;
        return;
    }
    const CloudService service = CloudService::fromSettings(screen_.settings);
    points_ = platform_.http->postFile(service.apiBase() + "/upload/", "vidFile", cloudName_, file);
}

void CloudUpload::UploadPosFileData(const std::string& appDataDir, const std::string& runName) {
    const std::string file = appDataDir + "/pathRecord/" + runName;
    std::error_code ec;
    // A run without a path record file: the points go up alone, and the end says so.
    if (!std::filesystem::is_regular_file(file, ec)) {
        failed("[UploadFileDataError]", "no path record file " + file);
        pathOk_ = false;
        return;
    }
    const CloudService service = CloudService::fromSettings(screen_.settings);
    path_ =
        platform_.http->postFile(service.apiBase() + "/posUpload/", "posFile", cloudName_, file);
}

// Returning true leaves pathOk_ unset, which holds the upload open until the nmea_ request ends. A
// missing file is normal here, so nothing is logged as a failure.
bool CloudUpload::uploadNmeaRecord() {
    const std::string file = appDataDir_ + "/nmeaRecord/" + runName_;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const CloudService service = CloudService::fromSettings(screen_.settings);
    nmea_ =
        platform_.http->postFile(service.apiBase() + "/nmeaUpload/", "nmeaFile", cloudName_, file);
    return true;
}

// The order of the steps matters. The check comes first because its answer may fill points_ and
// path_, and progress is read before answered() releases a finished request. The path comes before
// nmea_, which its success may send.
void CloudUpload::supervise() {
    // The frame after an end: the upload is over, and the next may start.
    if (isUploadComplete) {
        isUploading = false;
        isUploadComplete = false;
    }
    if (auto r = answered(check_)) checkAnswered(*r);
    if (points_) fileUploadProcess = percentOf(points_);
    if (path_) posFileUploadProcess = percentOf(path_);
    if (auto r = answered(points_)) {
        if (!r->ok) failed("[UploadFileDataError]", r->error);
        if (r->ok) fileUploadProcess = 100;
        // Set on failure as well, and the other request is left to finish: a result only says that
        // this part has ended.
        pointsOk_ = r->ok;
    }
    if (auto r = answered(path_)) {
        if (!r->ok) failed("[UploadFileDataError]", r->error);
        if (r->ok) posFileUploadProcess = 100;
        // The path counts as up once its GNSS sentences are too (a run may have none).
        if (!r->ok || !uploadNmeaRecord()) pathOk_ = r->ok;
    }
    if (auto r = answered(nmea_)) {
        if (!r->ok) failed("[UploadFileDataError]", "NMEA record: " + r->error);
        // Failed sentences make the whole path count as failed, although the path file itself went
        // up.
        pathOk_ = r->ok;
    }
    // This tests whether both results are present, not whether they are true; a failed part holds
    // false and still counts as ended.
    if (pointsOk_ && pathOk_) bothEnded();
    if (isUploading && !isUploadComplete) showProgress();
}

// Both results must be present, as they are dereferenced without a test.
void CloudUpload::bothEnded() {
    switch (uploadOutcome(*pointsOk_, *pathOk_)) {
        case UploadOutcome::Complete:
            lastEnd = End::Uploaded;
            copyLink();
            uploadCompeleteAlert();
            break;
        case UploadOutcome::PathFailed:
            // The points are in the cloud and the viewer shows them; the path is not.
            lastEnd = End::PathFailed;
            copyLink();
            uploadPathFailAlert();
            break;
        case UploadOutcome::Failed:
            lastEnd = End::Failed;
            uploadFailAlert();
            break;
    }
    // Without this reset the next frame would find both results still set and end the upload a
    // second time.
    pointsOk_.reset();
    pathOk_.reset();
}

void CloudUpload::showProgress() {
    // The ui:: is needed because the member of the same name hides the function.
    uploadDotsCount = ui::uploadDotsCount(screen_.clock.steadyMs());
    // The path's sentences have no share in the mean. Points at 40 and path at 70 give 55, shown
    // as "55.0 %" and the dots.
    const double mean = (fileUploadProcess + posFileUploadProcess) * 0.5;
    screen_.elements.change(el::fileuploadprocessbar, [&](Element& e) {
        e.low = 0;
        e.high = 100;
        e.value = static_cast<float>(mean);
        e.text = uploadTitle(mean, uploadDotsCount);
    });
}

void CloudUpload::copyLink() {
    // The settings are read again here, so a viewer address changed during the upload counts.
    // lastLink is filled even when there is no clipboard.
    lastLink = CloudService::fromSettings(screen_.settings).viewerLink(cloudName_);
    if (platform_.clipboard) platform_.clipboard->setText(lastLink);
    logging::info("[UILog] viewer link : " + lastLink);
}

// Only records the error and does not end the upload. When both files fail, lastError keeps the
// later text.
void CloudUpload::failed(const std::string& tag, const std::string& error) {
    logging::error(tag + " Error : " + error);
    lastError = error;
}

void CloudUpload::uploadingAlert() {
    isUploading = true;
    screen_.elements.setDisplay(el::uploadprocess, true);
    showProgress();
}

void CloudUpload::uploadCompeleteAlert() {
    screen_.elements.setDisplay(el::uploadprocess, false);
    alerts_.show(UploadComplete, AlertSeconds);
    // isUploading stays true until the next supervise clears both flags, so a click before then is
    // still refused.
    isUploadComplete = true;
}

void CloudUpload::uploadFailAlert() {
    screen_.elements.setDisplay(el::uploadprocess, false);
    alerts_.show(UploadFail, AlertSeconds);
    isUploadComplete = true;
}

void CloudUpload::uploadPathFailAlert() {
    screen_.elements.setDisplay(el::uploadprocess, false);
    alerts_.show(UploadPathFail, AlertSeconds);
    isUploadComplete = true;
}

}  // namespace tervalo::ui
