#pragma once

#include <string>

namespace tervalo {

// Makes the app data folder ready for use and private to the user: its logs hold positions,
// network names and the caster's user. A folder this creates gets owner-only permissions (and so
// does every folder on the way that it creates); an existing folder is tightened to owner-only
// when `tightenExisting` is set (the platform's own location, which only the app uses), and is
// otherwise left as the user made it. Returns false with the reason in `error`.
bool preparePrivateDataFolder(const std::string& path, bool tightenExisting, std::string* error);

}  // namespace tervalo
