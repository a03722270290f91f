#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/stored_settings.hpp"
#include "ui/http_getter.hpp"

namespace tervalo::ui {

// Where the cloud service answers: its API over plain HTTP (the host setting "cloudHost" and
// the port "cloudApiPort") and its web viewer ("cloudViewerScheme", "cloudViewerPort" on the
// same host). Read from the stored settings at each request, so a changed setting counts at once.
struct CloudService {
    std::string host;
    int apiPort = 8866;
    std::string viewerScheme = "https";
    int viewerPort = 443;

    static CloudService fromSettings(const settings::StoredSettings& settings);
    // "http://" + host + ":" + API port.
    std::string apiBase() const;
    // The web viewer's link of a cloud name; the port is left out when it is the scheme's own.
    std::string viewerLink(const std::string& cloudName) const;
};

// "ts_" + device identifier + "_" + run name: the same name in the check, the uploaded files'
// names and the viewer link.
std::string cloudName(const std::string& deviceId, const std::string& runName);

// Every byte but the unreserved ones (letters, digits, "-._~") as "%XX", for a query.
std::string percentEncode(std::string_view text);

// The text without the blanks (spaces, tabs, line ends) at either end.
std::string_view trimmed(std::string_view text);

// The existence check's answer. Only the service's two answers count: "notexist", or the
// stored run's size in bytes (digits); blanks around either are ignored. Anything else (an
// empty body, an error page, another word) is a failure, so that no link is handed out for a
// run that is not there.
enum class CheckAnswer { Absent, Present, Failed };
CheckAnswer checkAnswer(const HttpResult& result);

// How an upload ended once both of its requests have: the point file decides whether the run
// is in the cloud; a failed path file is told apart.
enum class UploadOutcome { Complete, PathFailed, Failed };
UploadOutcome uploadOutcome(bool pointsOk, bool pathOk);

// The progress title's dots: 0 to 3, a full cycle every two seconds of the steady clock.
int uploadDotsCount(int64_t steadyMs);
// "{0:F1} %{1}": the mean progress with one decimal, " %" and the dots.
std::string uploadTitle(double percent, int dots);

}  // namespace tervalo::ui
