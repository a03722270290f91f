// The defaults of the cloud's platform services, for front ends without them.
#include "ui/cloud_platform.hpp"

#include "logging/logger.hpp"
#include "ui/http_getter.hpp"

namespace tervalo::ui {

void Clipboard::setText(const std::string& text) {
    logging::info("[UILog] no clipboard; the text was : " + text);
}

namespace {
class RefusedRequest final : public HttpRequest {
public:
    std::optional<HttpResult> poll() override {
        return HttpResult{false, "", "this HTTP client sends no uploads", 0};
    }
    void abort() override {}
};
}  // namespace

std::unique_ptr<HttpRequest> HttpGetter::postFile(const std::string&, const std::string&,
                                                  const std::string&, const std::string&) {
    return std::make_unique<RefusedRequest>();
}

}  // namespace tervalo::ui
