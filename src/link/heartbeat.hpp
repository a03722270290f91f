#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "types/heartbeat_status.hpp"

namespace tervalo::link {

// What one heartbeat changed beyond the stored fields.
struct HeartbeatEvents {
    bool cardRemoved = false;    // the card status went from 1 to 0
    bool runInProgress = false;  // the save status says the scanner runs or saves a run
};

// Stores the seven "/"-separated fields of a heartbeat (empty fields dropped; more ignored;
// numbers with "." as decimal separator; a field with "M" is megabytes) into `status`, field by
// field. Returns the error of a heartbeat that cannot be read; the fields stored before the
// failing one keep their new values (the caller reads into a copy and keeps it only whole).
std::optional<std::string> applyHeartbeat(std::string_view text, HeartbeatStatus& status,
                                          HeartbeatEvents& events);

}  // namespace tervalo::link
