/*
 * Words a georeference report as one line: a refusal with its reason, or the CRS name, its EPSG
 * code when non-zero, and the fit's residuals.
 */
#include "ui/georef_info.hpp"

#include <cstdio>

#include "ui/texts.hpp"

namespace tervalo::ui {

std::string georefInfoText(const std::optional<georef::FitReport>& report,
                           const ScreenContext& ctx) {
    if (!report || report->refusal == "no GNSS record") return ctx.tr(GeorefNoRecordText);
    if (!report->georeferenced) return ctx.tr(GeorefRefusedText, report->refusal);
    char residuals[128];
    // The second count is used plus rejected: 90 used and 10 rejected read "90/100 fixes".
    std::snprintf(residuals, sizeof residuals, ", RMS %.3f m, max %.3f m, %zu/%zu fixes",
                  report->rmsResidual, report->maxResidual, report->used,
                  report->used + report->rejected);
    std::string what = report->crsName;
    if (report->epsg) what += " (EPSG:" + std::to_string(report->epsg) + ")";
    return ctx.tr(GeorefFittedText, what + residuals);
}

}  // namespace tervalo::ui
