#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/option_reader.hpp"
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
    int cameraMode = 0;  // the live view's camera at start: 0 third-person, 1 first-person
    // The live view's look at start, for pictures and demos: colour mode 0 to 3, eye-dome
    // lighting on or off, a height band (centre and half-height, scene y).
    std::optional<int> displayMode;
    std::optional<bool> edl;
    std::optional<std::pair<float, float>> heightBand;
    // A folder for the pictures of every look of the live view, taken at --screenshot-after.
    std::string viewSeries;
    std::string automation;  // a file of steps that drive the window (platform/ui/automation)
    bool help = false;
};

// Declares the options the app and the CLI share: the data folder, the scanner's address for
// this launch and the offset added to every port (a whole number from 0 to 65535).
void declareLinkOptions(OptionReader& reader, std::string& dataDir,
                        std::optional<std::string>& scanner, int& portOffset);

// Parses the command line; returns the error text of a bad one.
std::optional<std::string> parseAppOptions(const std::vector<std::string>& args, AppOptions& out);
std::string appUsage();

// The link's address and ports from the stored settings, the launch's scanner address and the
// port offset; returns the error text when a port leaves 1..65535 or the address is not IPv4.
std::optional<std::string> linkConfigFrom(const settings::StoredSettings& settings,
                                          const AppOptions& options, link::LinkConfig& out);

}  // namespace tervalo::app
