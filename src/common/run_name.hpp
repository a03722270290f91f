#pragma once

#include <string>
#include <string_view>

#include "common/clock.hpp"

namespace tervalo {

// "MT" + the local start time as yyyyMMdd-HHmmss.
std::string recordStartTimeText(const LocalTime& start);

// The run name: the typed name + "_" + the start stamp when a custom name is used, else the
// stamp alone.
std::string runName(const LocalTime& start, bool useCustomName, std::string_view customName);

// A run name reaches file paths ("/record/" + name): it must be one plain file name.
bool isSafeFileName(std::string_view name);

}  // namespace tervalo
