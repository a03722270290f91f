/*
 * Creates the data folder where needed and sets its permissions. It first walks up from the path
 * to collect the folders that do not exist, then creates them from the outside in.
 */
#include "common/data_folder.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace tervalo {

namespace fs = std::filesystem;

bool preparePrivateDataFolder(const std::string& path, bool tightenExisting, std::string* error) {
    const auto fail = [&](const std::string& what, const std::error_code& ec) {
        if (error) *error = what + " " + path + ": " + ec.message();
        return false;
    };
    std::error_code ec;
    // The folders that do not exist yet, innermost first: each is made owner-only.
    std::vector<fs::path> missing;
    for (fs::path p = fs::absolute(path, ec); !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
        missing.push_back(p);
        // The root is its own parent, so without this the walk would not end.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // False without an error means the folder has appeared meanwhile, which is accepted.
        if (!fs::create_directory(*it, ec) && ec) return fail("cannot create the data folder", ec);
        fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) return fail("cannot make the data folder private", ec);
    }
    if (!fs::is_directory(path, ec)) {
        // A plain file at the path leaves `ec` clear, so a fitting error is supplied.
        return fail("cannot create the data folder",
                    ec ? ec : std::make_error_code(std::errc::not_a_directory));
    }
    if (missing.empty() && tightenExisting) {
        // Removes only group and other bits: 0755 becomes 0700.
        fs::permissions(path, fs::perms::group_all | fs::perms::others_all,
                        fs::perm_options::remove, ec);
        if (ec) return fail("cannot make the data folder private", ec);
    }
    return true;
}

}  // namespace tervalo
