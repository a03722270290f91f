#pragma once

#include <optional>
#include <string>

#include "georef/map_fit.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::ui {

// The saved-run viewer's line on the georeference: the CRS and the fit's residuals, or why the
// run is not georeferenced (nothing read: no GNSS record).
std::string georefInfoText(const std::optional<georef::FitReport>& report,
                           const ScreenContext& ctx);

}  // namespace tervalo::ui
