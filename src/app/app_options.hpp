#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/link_config.hpp"
#include "settings/stored_settings.hpp"

namespace tervalo::app {

struct AppOptions {
    std::string dataDir;                                   // empty: the platform's folder
    std::optional<std::string> scanner;                    // for this launch only
    int portOffset = 0;                                    // added to every link port
    std::vector<std::pair<std::string, std::string>> set;  // stored settings preset at start
    std::string screenshot;
    double screenshotAfter = 10;
    std::optional<double> quitAfter;
    std::string automation;  // a file of steps that drive the window (platform/ui/automation)
    bool help = false;
};

// A non-negative decimal number, the whole text; nothing otherwise. Command lines share it.
std::optional<double> nonNegativeNumber(const std::string& text);

// Parses the command line; returns the error text of a bad one.
std::optional<std::string> parseAppOptions(const std::vector<std::string>& args, AppOptions& out);
std::string appUsage();

// The link's address and ports from the stored settings, the launch's scanner address and the
// port offset; returns the error text when a port leaves 1..65535 or the address is not IPv4.
std::optional<std::string> linkConfigFrom(const settings::StoredSettings& settings,
                                          const AppOptions& options, link::LinkConfig& out);

}  // namespace tervalo::app
